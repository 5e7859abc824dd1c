// The dense-text table: tagged and sentence-dense texts against prose, per token of the flex
// floor and per byte, through the buffer-offering host and the plain malloc host.
#pragma once

#include <string>

// A tag after every fifth word: rate, pitch, bookmarks and pauses, short and long forms.
std::string WithTags(const std::string &text);
// As an SSML document becomes through the input layer: every sentence opens with a sentence tag
// (ESC E) and a prosody tag (a long rate tag).
std::string WithSentenceTags(const std::string &text);

// Prints the table for every text whose name holds `only` (all when empty); prose is the 1 MB
// corpus text. quick: a tenth of a second of rounds for each text instead of a second. once: each
// text once through the buffer-offering host and nothing else (for callgrind; no ratios).
void PrintDenseTextTable(const std::string &prose, bool quick, bool once, const std::string &only);
