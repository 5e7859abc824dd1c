// Random texts drawn from a list of pieces (words, punctuation, blanks, tags): the generator that
// the differential test and tpp_trace share, each with its own list of pieces.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

// How a text is drawn: how many pieces it takes (a fixed count, and a random part below spread
// when spread is not 0), and how often a seed favours one piece (one seed in favourOneIn), which
// is then taken a third of the time, so that long runs of one kind occur.
struct RandomTextShape {
    size_t pieces;
    size_t spread;
    unsigned favourOneIn;
};

// Pieces picked at random, each followed by a space a third of the time. mt19937 is the same on
// every machine, so a seed names the same text everywhere and from one version to the next.
inline std::string RandomText(const std::vector<std::string> &pieces, unsigned seed, RandomTextShape shape) {
    std::mt19937 random(seed);
    size_t favoured = random() % shape.favourOneIn == 0 ? random() % pieces.size() : pieces.size();
    size_t count = shape.spread ? shape.pieces + random() % shape.spread : shape.pieces;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        size_t pick = random() % pieces.size();
        if (favoured < pieces.size() && random() % 3 == 0) pick = favoured;
        text += pieces[pick];
        if (random() % 3 == 0) text += ' ';
    }
    return text;
}
