// Drives one instance through the exports and checks that every answer is one it may give.
#include "tools/tppcat/session.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unordered_set>

#include "tools/tppcat/tool_error.h"

namespace {

// For answers that break the module's contract. Open and Command report a plain refusal with
// kExitLibrary instead, so the two cases end in different exit codes.
[[noreturn]] void ModuleFault(const std::string &what) { throw ToolError(kExitModule, what); }

}  // namespace

// Takes any number, so Open can pass a bad handle straight in: 65 gives "65 (not a status of the
// module)".
std::string DescribeStatus(int32_t status) {
    std::string code = std::to_string(status) + " ";
    switch (status) {
        case TPP_OK: return code + "(success)";
        case TPP_E_OPEN: return code + "(no instance could be opened)";
        case TPP_E_NO_INPUT: return code + "(no input text now)";
        case TPP_E_INVALID: return code + "(request not valid now, malformed, or a failure inside the pipeline)";
        case TPP_E_HANDLE: return code + "(handle not open)";
        case TPP_E_END: return code + "(end of the text)";
        case TPP_E_TABLE: return code + "(no complete callback table)";
        case TPP_E_BUSY: return code + "(a text is in progress)";
        case TPP_E_BUFFER: return code + "(message buffer too small or not obtainable)";
        default: return code + "(not a status of the module)";
    }
}

// Both arguments are kept as references and used up to the destructor, so they must outlive the
// session.
Session::Session(const ModuleExports &module, Host &host)
    : module_(module), host_(host), offering_(module.getMessage) {
    offering_.ReleaseBuffersThrough(host_);
}

// Close sets handle_ to 0, so an instance is not closed twice. The status is ignored here because
// a destructor must not throw, least of all while a ToolError is already unwinding.
Session::~Session() {
    if (handle_ > 0) module_.close(handle_);
}

// Called right after an export returns and before its status is judged, so that a fault noted by
// the host is reported ahead of a status it may have led to. Only the first fault is named.
void Session::CheckHostFaults() const {
    if (!host_.Faults().empty()) ModuleFault(host_.Faults().front());
}

void Session::Open(const SessionSettings &settings) {
    int32_t bufferCount = 0;
    int32_t handle = module_.open(&bufferCount, host_.callbacks, host_.userData, TPP_TABLE_SIZE, nullptr, nullptr);
    CheckHostFaults();
    // A refused open leaves handle_ at 0, so the destructor has nothing to close.
    if (handle < 1 || handle > 64) throw ToolError(kExitLibrary, "stdOpen returned " + DescribeStatus(handle));
    // Stored before the remaining checks: if the buffer count is wrong or a command fails, the
    // destructor still closes the instance.
    handle_ = handle;
    if (bufferCount != 2)
        ModuleFault("stdOpen gave a buffer count of " + std::to_string(bufferCount) + " instead of 2");
    if (!settings.readMode.empty()) Command({"set", "readmode", settings.readMode});
    // The module reads the mask as a signed decimal number.
    if (settings.setMask) Command({"Ms", std::to_string(static_cast<int32_t>(settings.mask))});
}

void Session::Command(const std::vector<std::string> &words) {
    std::vector<const char *> argv;
    std::string line;
    for (const std::string &word : words) {
        // These pointers refer to the strings in words and stay valid for the call because words
        // is not changed.
        argv.push_back(word.c_str());
        line += (line.empty() ? "" : " ") + word;
    }
    char answer[64] = {0};
    int32_t status = module_.command(handle_, static_cast<int32_t>(argv.size()), argv.data(), sizeof answer, answer);
    CheckHostFaults();
    if (status != TPP_OK)
        throw ToolError(kExitLibrary, "stdCommand \"" + line + "\" returned " + DescribeStatus(status));
}

// Checks the record first, then copies text, counts and events into a Message of its own, and
// frees the events last. The copies are needed because the module gets the same buffers back with
// the next call.
Message Session::TakeMessage(const MessageBuffers &record, OutputEvent *events, size_t number, int heldBefore) {
    const MessageSlot &textSlot = record.slots[0], &countSlot = record.slots[1];
    if (textSlot.size != countSlot.size)
        ModuleFault("message " + std::to_string(number) + ": buffer 0 holds " + std::to_string(textSlot.size) +
                    " bytes but buffer 1 " + std::to_string(countSlot.size));
    // A negative size has to be caught before the cast to size_t below, which would turn it into a
    // huge length.
    if (textSlot.size < 0 || textSlot.size > TPP_MESSAGE_BUFFER_SIZE)
        ModuleFault("message " + std::to_string(number) + " has a length of " + std::to_string(textSlot.size) +
                    " bytes, beyond its 1280-byte buffer");
    for (const MessageSlot *slot : {&textSlot, &countSlot}) {
        // Ownership is tested before anything is read through the pointer. A null buffer passes
        // here and is a fault only when the message has a length.
        if (slot->data && !host_.OwnsBlock(slot->data))
            ModuleFault("message " + std::to_string(number) + ": a buffer that the host never allocated");
        if (textSlot.size > 0 && !slot->data)
            ModuleFault("message " + std::to_string(number) + " has a length but no buffer");
        // An empty message may keep buffers that the record held before the call, but not add any:
        // going from 0 held to 2 is a fault, staying at 2 is not.
        if (textSlot.size == 0 && slot->data && offering_.BuffersHeld() > heldBefore)
            ModuleFault("message " + std::to_string(number) + " is empty but its buffers were not released");
    }

    Message message;
    message.number = number;
    size_t length = static_cast<size_t>(textSlot.size);
    if (length > 0) {
        message.text.assign(static_cast<const char *>(textSlot.data), length);
        const auto *counts = static_cast<const uint8_t *>(countSlot.data);
        message.counts.assign(counts, counts + length);
    }
    std::unordered_set<const OutputEvent *> seen;
    for (OutputEvent *event = events; event; event = event->next) {
        // Ownership comes before any field is read, including next, so a pointer the host does not
        // know is not followed.
        if (!host_.OwnsEvent(event))
            ModuleFault("message " + std::to_string(number) + ": the event list holds a record that newEvent did not hand out");
        // Meeting a record again means the list leads back into itself, and without this test the
        // loop would not end.
        if (!seen.insert(event).second)
            ModuleFault("message " + std::to_string(number) + ": the event list runs in a circle");
        DeliveredEvent delivered;
        delivered.kind = event->kind;
        delivered.srcStart = delivered.moduleSrcStart = event->srcStart;
        delivered.srcLen = delivered.moduleSrcLen = event->srcLen;
        delivered.outStart = event->outStart;
        delivered.outLen = event->outLen;
        delivered.value = static_cast<uint32_t>(event->value);
        message.events.push_back(delivered);
    }
    // Freeing waits for a second pass, when the whole list is known to be the host's and free of
    // circles, so each record is freed exactly once. The next pointer is read before its record
    // goes.
    for (OutputEvent *event = events; event;) {
        OutputEvent *next = event->next;
        host_.FreeEvent(event);
        event = next;
    }
    return message;
}

// Replaces the module's source positions with places in the original input. An event that the
// layer cannot map keeps the module's position and mapped stays false.
void Session::MapEvents(Message &message) {
    int32_t lowest = INT32_MAX;
    for (DeliveredEvent &event : message.events) {
        event.moduleSrcStart = event.srcStart;
        event.moduleSrcLen = event.srcLen;
        // Taken before srcStart is overwritten below, because ForgetBefore works with the module's
        // positions and not with input offsets.
        lowest = std::min(lowest, event.srcStart);
        InputPlace place = layer_->Map(event.kind, event.srcStart, event.srcLen, static_cast<int32_t>(event.value));
        if (!place.mapped) continue;
        event.mapped = true;
        // Input offsets have 64 bits but the event fields only 32, so larger values stop at
        // INT32_MAX instead of wrapping.
        event.srcStart = static_cast<int32_t>(std::min<uint64_t>(place.offset, INT32_MAX));
        event.srcLen = static_cast<int32_t>(std::min<uint64_t>(place.length, INT32_MAX));
        event.line = place.line;
        event.column = place.column;
        event.mark = place.mark;
    }
    // A later message's events never stand before the message ahead of this one.
    if (lowest != INT32_MAX) {
        // Forgetting runs one message behind. If the lowest positions of two messages are 100 and
        // 180, the first call forgets what lies before 0 and stores 100, the second forgets what
        // lies before 100 and stores 180. A message without events changes nothing.
        layer_->ForgetBefore(forgetAfterNext_);
        forgetAfterNext_ = lowest;
    }
}

void Session::RunText(const std::string &bytes, const std::function<void(const Message &)> &deliver) {
    // The text is set before the new layer is made, since the layer pulls its bytes from the host
    // through PullFromText. The host in turn is given the layer's reader data, so text passes from
    // host to layer and back before the module gets it.
    host_.SetText(bytes);
    layer_.reset();
    host_.SetLayer(nullptr);
    forgetAfterNext_ = 0;
    if (useLayer_) {
        layer_.reset(new InputLayer(input_, &Host::PullFromText, &host_));
        host_.SetLayer(static_cast<tppin_source *>(layer_->ReaderData()));
    }
    ++stats_.texts;
    stats_.inputBytes += bytes.size();
    // Spelled text can yield a message per character of its expansion; beyond this the module
    // would be looping.
    const size_t messageLimit = 64 * bytes.size() + 1000;
    size_t delivered = 0;
    for (;;) {
        // Noted before the call because both an empty message and a "no input" answer are judged
        // by whether the number of held buffers grew.
        int heldBefore = offering_.BuffersHeld();
        auto start = std::chrono::steady_clock::now();
        host_kit::OfferedMessage offered = offering_.Next(handle_);
        // The clock covers only the call itself; checking, mapping and delivering are not counted.
        stats_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int32_t status = offered.status;
        const MessageBuffers &record = offering_.Record();
        CheckHostFaults();
        bool readerWaited = host_.TakeNoTextAnswer();

        if (status == TPP_OK) {
            Message message = TakeMessage(record, offered.events, delivered + 1, heldBefore);
            if (layer_) MapEvents(message);
            // TakeMessage has freed the events of this message, so those still alive were taken by
            // the module but not delivered. They are counted and freed here, so that they are not
            // counted again with the next message.
            if (host_.LiveEvents() > 0) {
                stats_.undeliveredEvents += host_.LiveEvents();
                host_.FreeAllEvents();
            }
            ++delivered;
            ++stats_.messages;
            stats_.events += message.events.size();
            deliver(message);
            // A text of 10 bytes may yield 1640 messages; number 1641 is still delivered before
            // the fault is raised.
            if (delivered > messageLimit)
                ModuleFault("stdGetMessage keeps delivering messages: " + std::to_string(delivered) +
                            " for a text of " + std::to_string(bytes.size()) + " bytes");
            continue;
        }
        // Not the end of the text: the loop asks again, provided the reader did report a wait and
        // no additional buffers are held.
        if (status == TPP_E_NO_INPUT) {
            if (!readerWaited)
                ModuleFault("stdGetMessage returned " + DescribeStatus(status) +
                            " although the reader never answered \"no text now\" nor served only Ctrl-Z bytes");
            if (offering_.BuffersHeld() > heldBefore)
                ModuleFault("stdGetMessage returned " + DescribeStatus(status) + " without releasing its buffers");
            continue;
        }
        // The end, or a status no answer of this host can cause: buffers left in the record are
        // the host's, offered again with the next text or released at Close.
        host_.FreeAllEvents();
        // This is the sole normal way out of the loop; any status not handled above ends in a
        // ModuleFault.
        if (status == TPP_E_END) {
            host_.SetLayer(nullptr);  // the layer stays for ReportInput and DescribeInput
            return;
        }
        ModuleFault("stdGetMessage returned " + DescribeStatus(status) + " after " + std::to_string(delivered) +
                    (delivered == 1 ? " message" : " messages"));
    }
}

void Session::Close() {
    if (handle_ <= 0) return;
    int32_t status = module_.close(handle_);
    // Cleared before the checks, so that a throw from one of them does not make the destructor
    // close the instance again.
    handle_ = 0;
    CheckHostFaults();
    if (status != TPP_OK) ModuleFault("stdClose returned " + DescribeStatus(status));
    // The offered buffers belong to the host by now and must go before the blocks are counted, or
    // they would be reported as left behind by the module.
    offering_.Release();
    CheckHostFaults();
    if (host_.LiveBlocks() > 0)
        ModuleFault("the module left " + std::to_string(host_.LiveBlocks()) + (host_.LiveBlocks() == 1 ? " block (" : " blocks (") +
                    std::to_string(host_.LiveBytes()) + " bytes) allocated after stdClose");
}
