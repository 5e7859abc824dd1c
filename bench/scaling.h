// The benchmark's scaling over threads: instances reading on 1, 2, 4 and 8 threads at once.
#pragma once

#include <string>

// Prints a table: each thread count with every thread reading the text through its own
// instance at the same time, the aggregate MB/s (best of `rounds`) and its ratio to one thread,
// with the machine's core count and load.
void PrintThreadScaling(const std::string &text, int rounds);
