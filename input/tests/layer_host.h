// A test host that puts the input layer between a text and the module, as a host engine would.
#pragma once

#include <string>
#include <vector>

#include "quilla60_input.h"
#include "tests/host/test_host.h"

// The module reading `input` through a source of the layer, served by a pull reader in pieces
// (cycled; empty: all at once), with one "no text now" before every piece after the first when
// stall is set.
class LayerHost {
public:
    explicit LayerHost(std::string input, const tppin_options *options = nullptr, std::vector<size_t> pieces = {},
                       bool stall = false);
    ~LayerHost();
    LayerHost(const LayerHost &) = delete;
    LayerHost &operator=(const LayerHost &) = delete;

    // Every message of the text, word events included.
    std::vector<HostMessage> Read();
    // Only the layer: everything it hands the module, read in pieces of `capacity` bytes.
    std::string Convert(int32_t capacity = 8192);

    tppin_source *Source() const { return source_; }
    // The bytes the layer handed the module while Read ran.
    const std::string &HandedOut() const { return handedOut_; }
    const std::string &Input() const { return input_; }
    // The input bytes of the module span [start, start + length).
    std::string InputOf(int32_t start, int32_t length) const;
    int32_t Error() const { return tppin_error(source_, nullptr); }
    tppin_counts Counts() const;

private:
    static int32_t TPP_CDECL Pull(void *user, void *buffer, size_t capacity, size_t *count);
    static int32_t TPP_CDECL ReadForModule(void *user, char *buffer, int32_t *count);

    std::string input_;
    std::vector<size_t> pieces_;
    bool stall_;
    size_t position_ = 0, piece_ = 0;
    bool stallNext_ = false;
    tppin_source *source_;
    std::string handedOut_;
};

// A message's events of one kind.
std::vector<OutputEvent> EventsOfKind(const std::vector<HostMessage> &messages, int32_t kind);
// The whole run in one line per message, for comparisons.
std::string DescribeAll(const std::vector<HostMessage> &messages);
