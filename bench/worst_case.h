// The worst-case table: adversarial texts against prose served the same way, time per byte.
#pragma once

#include <string>

// Prints the table for every shape whose name holds `only` (all when empty); prose is the 1 MB
// corpus text. quick: one timed run of each text instead of the best of three.
void PrintWorstCaseTable(const std::string &prose, bool quick, const std::string &only);
