// ChunkSummary: what the scanner knows of a chunk it hands over, for the later stages' fast paths.
#pragma once

// Made by the scanner with the chunk, passed on whole by retrieval. Each field claims something
// of the chunk only in a build with the fast paths: the reference build's summary claims nothing,
// so that every stage after the scanner takes its general path there.
struct ChunkSummary {
    bool onlyWordMarkers = false;  // behind its MK_CHUNK marker only word markers, in position order
    bool mayHoldSpellOn = true;    // an MK_SPELL marker of value 1 may be among its markers
};
