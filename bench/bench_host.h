// The benchmark's hosts: one text through the exports with plain malloc callbacks, with free
// lists kept warm from run to run, or with the host kit's buffer-offering loop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using BenchDictionary = std::unordered_map<std::string_view, std::string>;

enum class HostKind {
    kPlainMalloc,    // malloc, realloc, free, calloc and nothing else, as most engines' allocators are
    kWarmFreeLists,  // size-class free lists that outlive the run; counts live and peak bytes
    kOfferedBuffers, // plain malloc for working memory; the two message buffers offered back with
                     // every call and event records on a free list (host_kit::OfferingHost)
};

struct PipelineRun {
    double seconds = 0;       // stdOpen to stdClose
    double firstMessage = 0;  // the first stdGetMessage call of the text, to its first message
    long messages = 0;
    long events = 0;
    size_t outputBytes = 0;
    size_t peak = 0;  // peak live bytes of the module's allocations (warm host only; else 0)
};

// One text: stdOpen, the read mode, stdGetMessage until -5 with the host releasing buffers and
// events, stdClose. The reader serves the text in 8 KB pieces. firstOnly: stdClose right after
// the first message, which abandons the text. asked: when given, every word the module looks up
// in the dictionary, in order (for timing the host's dictionary apart).
PipelineRun RunPipeline(const std::string &text, const char *readMode, const BenchDictionary *dictionary,
                        HostKind host, bool firstOnly = false, std::vector<std::string> *asked = nullptr);

// The host's dictionary callback alone, called with the words a run asked, in the same order,
// through a pointer as the module calls it: the seconds of the best of `rounds`, less the best of
// the same loop calling a callback that does nothing (the call itself is the module's).
double TimeLookups(const std::vector<std::string> &asked, const BenchDictionary &dictionary, int rounds);
