// The layer test host: a pull reader over a string and the module behind the layer.
#include "input/tests/layer_host.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/host/module.h"

// The source calls back with this as its user pointer, so the host must keep its address until the
// destructor closes the source.
LayerHost::LayerHost(std::string input, const tppin_options *options, std::vector<size_t> pieces, bool stall)
    : input_(std::move(input)), pieces_(std::move(pieces)), stall_(stall) {
    source_ = tppin_open_pull(options, &LayerHost::Pull, this);
}

LayerHost::~LayerHost() { tppin_close(source_); }

int32_t TPP_CDECL LayerHost::Pull(void *user, void *buffer, size_t capacity, size_t *count) {
    auto &host = *static_cast<LayerHost *>(user);
    // The end is tested before the stall flag, so no "no text now" follows the last piece.
    if (host.position_ >= host.input_.size()) return TPP_READ_END;
    if (host.stallNext_) {
        host.stallNext_ = false;
        return TPP_READ_NO_INPUT;
    }
    size_t n = host.input_.size() - host.position_;
    if (!host.pieces_.empty()) {
        // piece_ counts on across calls and the remainder cycles the sizes: {3, 5} serves 3, 5, 3
        // bytes and so on.
        size_t piece = host.pieces_[host.piece_++ % host.pieces_.size()];
        if (n > piece) n = piece;
    }
    // Bytes beyond the capacity stay for the next call, which takes the next size.
    if (n > capacity) n = capacity;
    std::memcpy(buffer, host.input_.data() + host.position_, n);
    host.position_ += n;
    *count = n;
    host.stallNext_ = host.stall_;
    return TPP_OK;
}

int32_t TPP_CDECL LayerHost::ReadForModule(void *user, char *buffer, int32_t *count) {
    auto &host = *static_cast<LayerHost *>(user);
    int32_t status = tppin_read_text(host.source_, buffer, count);
    // Kept byte for byte, so the positions in word events can index handedOut_ directly.
    if (status >= 0) host.handedOut_.append(buffer, static_cast<size_t>(*count));
    return status;
}

// Pull does not rewind position_, so a host is good for one Read or one Convert.
std::vector<HostMessage> LayerHost::Read() {
    TestHost host;
    host.SetReader(&LayerHost::ReadForModule);
    host.userData[TPP_READ_TEXT] = this;
    int32_t handle = host.Open();
    EXPECT_GT(handle, 0);
    // EXPECT_GT records the failure but goes on, so the function leaves before using a bad handle.
    if (handle <= 0) return {};
    const char *argv[] = {"Ms", "65535"};
    Module().command(handle, 2, argv, 0, nullptr);
    // Every piece may be a "no text now": a long word read a byte at a time stalls once a byte.
    std::vector<HostMessage> messages = host.ReadAll(handle, 100000, 1 << 24);
    Module().close(handle);
    return messages;
}

std::string LayerHost::Convert(int32_t capacity) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(capacity));
    for (int stalls = 0; stalls < 100000;) {
        // count carries the capacity in and the number of bytes out, so it is set anew each round.
        int32_t count = capacity;
        int32_t status = tppin_read_text(source_, buffer.data(), &count);
        if (status == TPP_READ_END) break;
        if (status == TPP_READ_NO_INPUT) {
            // Only stalls are counted against the limit: a source that keeps answering "no text
            // now" ends the loop, while a long text does not.
            ++stalls;
            continue;
        }
        out.append(buffer.data(), static_cast<size_t>(count));
    }
    return out;
}

std::string LayerHost::InputOf(int32_t start, int32_t length) const {
    tppin_span span{};
    // A failed lookup becomes text that shows up in the comparison's output.
    if (tppin_map_span(source_, start, length, &span) != TPPIN_OK) return "<not found>";
    return input_.substr(span.offset, span.length);
}

tppin_counts LayerHost::Counts() const {
    tppin_counts counts{};
    tppin_get_counts(source_, &counts);
    return counts;
}

std::vector<OutputEvent> EventsOfKind(const std::vector<HostMessage> &messages, int32_t kind) {
    std::vector<OutputEvent> events;
    for (const HostMessage &message : messages)
        for (const OutputEvent &event : message.events)
            if (event.kind == kind) events.push_back(event);
    return events;
}

std::string DescribeAll(const std::vector<HostMessage> &messages) {
    std::string all;
    for (const HostMessage &message : messages) all += Describe(message) + "\n";
    return all;
}
