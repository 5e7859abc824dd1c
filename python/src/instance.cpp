// The module's exports called for one instance under the process-wide lock.
#include "python/src/instance.h"

#include <cstring>

#include "python/src/checked.h"
#include "python/src/module_access.h"

namespace quilla60_py {

using host_kit::Through;

namespace {

// A status without wording of its own falls to the default, so the message Refused builds from it
// names the number twice.
std::string StatusText(int32_t status) {
    switch (status) {
        case TPP_E_OPEN: return "no instance could be opened (all 64 are in use, or no memory)";
        case TPP_E_NO_INPUT: return "no input now";
        case TPP_E_INVALID: return "request not valid now, or a failure inside the module";
        case TPP_E_HANDLE: return "no such instance";
        case TPP_E_END: return "end of the text";
        case TPP_E_TABLE: return "no complete callback table";
        case TPP_E_BUSY: return "a text is in progress";
        case TPP_E_BUFFER: return "a message buffer could not be had";
        default: return "status " + std::to_string(status);
    }
}

// Throws a plain C++ struct and touches no Python object, which lets the constructor call it while
// its ModuleCall is still in scope. The translator registered in BindInstance makes the Python
// exception later.
[[noreturn]] void Refused(const std::string &call, int32_t status) {
    throw ModuleError{status, call + " refused: " + StatusText(status) + " (status " + std::to_string(status) + ")"};
}

const char *const kReadModes[] = {"spell", "word", "sentence", "terminator"};

// The comparison is exact, so "Word" is refused. Both callers run it before the mode is put into a
// command, and the constructor runs it before anything else is set up.
void CheckReadMode(const std::string &mode) {
    for (const char *known : kReadModes)
        if (mode == known) return;
    throw py::value_error("read_mode must be 'spell', 'word', 'sentence' or 'terminator', not '" + mode + "'");
}

uint32_t MaskFrom(py::handle mask) {
    // In Python bool is a subclass of int, so PyLong_Check alone would let True through as mask 1.
    if (PyBool_Check(mask.ptr()) || !PyLong_Check(mask.ptr()))
        throw py::type_error(std::string("event_mask must be an int, not ") + Py_TYPE(mask.ptr())->tp_name);
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(mask.ptr(), &overflow);
    // For an int beyond 64 bits the conversion answers -1 and sets overflow without raising, so
    // both are tested. 0xFFFFFFFF passes; 0x100000000 and -1 do not.
    if (overflow != 0 || value < 0 || value > 0xFFFFFFFFLL)
        throw py::value_error("event_mask must lie in 0 .. 0xFFFFFFFF");
    return static_cast<uint32_t>(value);
}

}  // namespace

// table_ is built with this object's address, so the instance has to stay where it was
// constructed. The arguments are checked and the feed and dictionary built first; the module is
// opened last, so a bad argument raises before there is a handle to give back.
Instance::Instance(py::object reader, const std::string &readMode, py::object eventMask, py::object dictionary,
                   bool ssml, int ahead)
    : table_(this), feed_(std::make_unique<TextFeed>()), ssml_(ssml),
      ahead_limit_(ahead < 1 ? 1 : ahead > 256 ? 256 : ahead) {
    // ahead has been clamped to 1 .. 256 by now: 0 becomes 1 and 1000 becomes 256. The lower bound
    // matters to GetMessage, whose fetch loop must run at least once.
    CheckReadMode(readMode);
    uint32_t mask = eventMask.is_none() ? 0xfff9u : MaskFrom(eventMask);
    feed_->SetReader(reader, ssml_);
    if (!dictionary.is_none()) dictionary_ = std::make_unique<UserDictionary>(dictionary);
    // The moves leave reader and dictionary empty, so they have to follow the feed and
    // UserDictionary that are built from them. eventMask is not moved because it is tested again
    // below.
    readerObject_ = std::move(reader);
    dictionaryObject_ = std::move(dictionary);
    const host_kit::ModuleExports &module = Module();
    // Has to come after dictionary_ is set, which decides whether a lookup callback is entered,
    // and before open, which receives the table.
    FillTable();
    {
        ModuleCall call;
        int32_t bufferCount = 0;
        int32_t handle = module.open(&bufferCount, table_.callbacks, table_.userData, TPP_TABLE_SIZE, nullptr, nullptr);
        // open answers one number for two purposes: a positive one is the handle, zero or less is
        // a status.
        if (handle <= 0) Refused("opening an instance", handle);
        handle_ = handle;
    }
    // C++ runs no destructor for an object whose constructor throws, so a refused setting must
    // close the new handle here, or the instance would stay open in the module.
    try {
        SetReadMode(readMode);
        // Without a given mask no Ms command is sent, and the field simply holds 0xfff9. With one,
        // SetEventMask writes the same value again once the module accepts it.
        eventMask_ = mask;
        if (!eventMask.is_none()) SetEventMask(eventMask);
    } catch (...) {
        Close();
        throw;
    }
}

Instance::~Instance() {
    if (handle_ <= 0) return;
    // At interpreter exit another thread may hold the lock and wait for the GIL: leave the
    // instance to the process's end then.
    if (_Py_IsFinalizing()) return;
    // An exception leaving a destructor would end the process, so whatever Close throws is
    // dropped.
    try {
        Close();
    } catch (...) {
    }
}

// Fills the table from the current state of dictionary_, so it must run again whenever that
// pointer changes. SetDictionary relies on this both for the change and for undoing it.
void Instance::FillTable() {
    table_.SetReader(Through<&Instance::Read>);
    table_.SetAllocate(Through<&Instance::Allocate>);
    table_.SetReallocate(Through<&Instance::Reallocate>);
    table_.SetFree(Through<&Instance::Free>);
    table_.SetNewEvent(Through<&Instance::NewEvent>);
    table_.SetEventCompanion();
    // Cleared first because the table is reused: after a dictionary is removed, a leftover entry
    // would lead to Lookup, which dereferences dictionary_ without a test.
    table_.callbacks[TPP_USER_DICTIONARY] = nullptr;
    if (dictionary_) table_.SetUserDictionary(Through<&Instance::Lookup>);
}

void Instance::CheckOpen() const {
    if (handle_ <= 0) throw py::value_error("the instance is closed");
}

// Sends one command as a list of words and answers the module's raw status, leaving the caller to
// judge it. The words are borrowed pointers and must stay alive until the call returns, as
// mode.c_str() and number.c_str() do in the setters. Without out, the module gets a null buffer of
// length 0.
int32_t Instance::Command(std::initializer_list<const char *> words, char *out, int32_t outLength) {
    CheckOpen();
    // Takes the lock itself, so it must not be used where a ModuleCall is already held; Reset and
    // SetReader call the module directly for their reset.
    ModuleCall call;
    CheckOpen();  // again under the lock: another thread may have closed it
    return Module().command(handle_, static_cast<int32_t>(words.size()), const_cast<const char **>(words.begin()),
                            outLength, out);
}

// One stdGetMessage under the lock already held; a message goes to the back of ahead_.
int32_t Instance::FetchOne() {
    // Set up afresh for each fetch because the size in a slot works both ways: it goes in as the
    // capacity and is read back below as the length of the text.
    MessageBuffers buffers{};
    buffers.count = 2;
    buffers.slots[0] = {TPP_MESSAGE_BUFFER_SIZE, text_};
    buffers.slots[1] = {TPP_MESSAGE_BUFFER_SIZE, counts_};
    OutputEvent *events = nullptr;
    int32_t status = Module().getMessage(handle_, &buffers, &events);
    if (status == TPP_OK) {
        MessageData &data = ahead_.emplace_back();
        // A zero or negative size becomes an empty text, and one above the buffer is cut to it, so
        // the assigns below stay inside text_ and counts_.
        size_t length = buffers.slots[0].size > 0 ? static_cast<size_t>(buffers.slots[0].size) : 0;
        if (length > TPP_MESSAGE_BUFFER_SIZE) length = TPP_MESSAGE_BUFFER_SIZE;
        data.raw.assign(text_, length);
        // Buffer 1 runs parallel to the text, one byte for each position, so it is cut to the
        // text's length rather than to a size of its own.
        data.counts.assign(counts_, length);
        data.hasSource = feed_->TextUnits() != Units::Unknown;
        // The events are copied by value because their records go back to the free list below,
        // where NewEvent clears and reuses them.
        for (OutputEvent *event = events; event; event = event->next) {
            EventData copy;
            copy.kind = event->kind;
            copy.srcStart = event->srcStart;
            copy.srcLen = event->srcLen;
            copy.outStart = event->outStart;
            copy.outLen = event->outLen;
            copy.value = static_cast<uint32_t>(event->value);
            // Fills sourceStart and sourceStop, the place in the caller's text. It has to run
            // before ForgetBefore, which may discard the mapping it needs.
            feed_->Span(copy.srcStart, copy.srcLen, copy.sourceStart, copy.sourceStop);
            // A bookmark's value is the number under which the feed keeps its name, so the name is
            // resolved now, while the feed still belongs to this text.
            if (copy.kind == TPP_EVENT_BOOKMARK) copy.name = feed_->BookmarkName(static_cast<int32_t>(copy.value));
            data.events.push_back(std::move(copy));
        }
        // Every later message starts at or after this one's header: the map may forget before it.
        if (events && events->kind == TPP_EVENT_HEADER) feed_->ForgetBefore(events->srcStart);
    }
    // Done whatever the status, so records that came with another answer are reused too. A null
    // list is fine: ReturnEvents then does nothing.
    memory_.ReturnEvents(events);
    if (status == TPP_E_END) feed_->TextEnded();
    return status;
}

// Hands out one queued result for each call. With ahead 4 and a text of two messages, the first
// call fetches both and keeps the end in deferred_. The second call gives the second message, the
// third gives None without asking the module, and a fourth asks it again.
py::object Instance::GetMessage() {
    CheckOpen();
    std::unique_ptr<py::error_already_set> readerError, dictionaryError;
    std::optional<MessageData> taken;
    int32_t status = TPP_OK;
    std::string inputError;
    {
        // Everything that touches the instance's state happens under the lock: another thread
        // may take messages from the same instance between this lock and the GIL.
        ModuleCall call;
        CheckOpen();  // again under the lock: another thread may have closed it
        // The module is asked again only after the queue and the kept answer are both used up, so
        // results are handed out in the order the module gave them.
        if (ahead_.empty() && !deferred_) {
            // Up to `ahead` messages in one call, ending at the first other answer, which is
            // kept for when they are taken.
            for (int i = 0; i < ahead_limit_; ++i) {
                int32_t answer = FetchOne();
                // Collected after each single fetch, so that an exception raised in a callback
                // stops the loop at the message during which it happened.
                readerError = feed_->TakeError();
                if (dictionary_) dictionaryError = dictionary_->TakeError();
                if (answer != TPP_OK) {
                    deferred_ = answer;
                    break;
                }
                // Reached after a successful fetch, so that message is already in ahead_ although
                // the error is raised first.
                if (readerError || dictionaryError) break;
            }
        }
        if (readerError || dictionaryError) {
            // What was delivered before the error stays in ahead_ and comes next; a "no input
            // now" that only the error caused is dropped, an end of text is kept.
            if (deferred_ && *deferred_ == TPP_E_NO_INPUT) deferred_.reset();
        } else if (!ahead_.empty()) {
            taken = std::move(ahead_.front());
            ahead_.pop_front();
        } else {
            // deferred_ is set here: with no error and an empty queue, either it was kept from
            // before or the loop, which runs at least once, ended on an answer other than TPP_OK.
            status = *deferred_;
            deferred_.reset();
            if (status == TPP_E_END) inputError = feed_->TakeInputError();
        }
    }
    // Raised after the block, so the lock is released before a Python exception starts to travel.
    // waiting_ keeps its former value in this case.
    if (readerError || dictionaryError) RaisePending(std::move(readerError), std::move(dictionaryError));
    waiting_ = !taken && status == TPP_E_NO_INPUT;
    if (taken) return py::cast(Message(std::move(*taken)));
    switch (status) {
        case TPP_E_NO_INPUT: return py::module_::import("quilla60._types").attr("NO_TEXT");
        case TPP_E_END:
            // The layer ended the text early: what was read before the fault has been delivered.
            if (!inputError.empty()) {
                py::object type = py::module_::import("quilla60._types").attr("InputError");
                PyErr_SetObject(type.ptr(), py::str(inputError).ptr());
                throw py::error_already_set();
            }
            return py::none();
        default: Refused("getting a message", status);
    }
}

void Instance::RaisePending(std::unique_ptr<py::error_already_set> readerError,
                            std::unique_ptr<py::error_already_set> dictionaryError) {
    // When both callbacks failed, the reader's exception is raised and the dictionary's is
    // dropped. The caller makes sure that at least one is set.
    if (readerError) throw py::error_already_set(*readerError);
    throw py::error_already_set(*dictionaryError);
}

py::object Instance::Next() {
    py::object message = GetMessage();
    // NO_TEXT and None both end the iteration; waiting_ tells them apart afterwards, and a loop
    // can be started again once the reader has more text.
    if (!py::isinstance<Message>(message)) throw py::stop_iteration();
    return message;
}

void Instance::SetReader(py::object reader) {
    CheckOpen();
    // The new feed is prepared completely before the lock, so if its SetReader throws, the text in
    // progress is untouched.
    auto feed = std::make_unique<TextFeed>();
    feed->SetReader(reader, ssml_);
    {
        ModuleCall call;
        CheckOpen();  // again under the lock: another thread may have closed it
        // Swapped rather than assigned: the old feed lives on in the local variable and is
        // destroyed at the end of the function, after the lock is released.
        std::swap(feed, feed_);
        ahead_.clear();
        deferred_.reset();
        // What the module still holds of the old text is dropped; the new text starts afresh.
        const char *words[] = {"reset"};
        Module().command(handle_, 1, words, 0, nullptr);
        // The positions the module reports count from the reset, so the feed's map has to start
        // from zero at the same moment, or spans would point to the wrong text.
        feed_->PositionsRestart();
    }
    waiting_ = false;
    readerObject_ = std::move(reader);
}

py::object Instance::Reader() const { return readerObject_; }

std::string Instance::ReadMode() {
    // The longest name in kReadModes, "terminator", takes 11 bytes with its NUL, so 16 are enough.
    char name[16] = {0};
    int32_t status = Command({"get", "readmode"}, name, sizeof name);
    if (status != TPP_OK) Refused("get readmode", status);
    return name;
}

void Instance::SetReadMode(const std::string &mode) {
    CheckReadMode(mode);
    int32_t status = Command({"set", "readmode", mode.c_str()});
    if (status != TPP_OK) Refused("set readmode " + mode, status);
}

void Instance::SetEventMask(py::object mask) {
    uint32_t value = MaskFrom(mask);
    // The command gets the mask as a signed decimal of the same 32 bits: 0xfff9 is sent as "65529"
    // and 0xFFFFFFFF as "-1".
    std::string number = std::to_string(static_cast<int32_t>(value));
    int32_t status = Command({"Ms", number.c_str()});
    if (status != TPP_OK) Refused("Ms " + number, status);
    // Stored after the module accepted it, so a refused mask leaves the property at the value in
    // force.
    eventMask_ = value;
}

void Instance::SetDictionary(py::object dictionary) {
    CheckOpen();
    std::unique_ptr<UserDictionary> next;
    if (!dictionary.is_none()) next = std::make_unique<UserDictionary>(dictionary);
    int32_t status;
    {
        ModuleCall call;
        CheckOpen();  // again under the lock: another thread may have closed it
        // Must come before FillTable, which looks at dictionary_. Whichever dictionary loses ends
        // up in next and is destroyed after the lock is released, so the module cannot be looking
        // up a word in it.
        std::swap(next, dictionary_);
        FillTable();
        status = Module().setResources(handle_, table_.callbacks, table_.userData, TPP_TABLE_SIZE);
        if (status != TPP_OK) {
            std::swap(next, dictionary_);  // the module keeps the table it had
            FillTable();
        }
    }
    if (status != TPP_OK) Refused("changing the user dictionary", status);
    // Reached on success alone, so after a refusal the property still shows the dictionary that is
    // in use.
    dictionaryObject_ = std::move(dictionary);
}

py::object Instance::Dictionary() const { return dictionaryObject_; }

void Instance::Reset() {
    CheckOpen();
    int32_t status;
    {
        ModuleCall call;
        CheckOpen();  // again under the lock: another thread may have closed it
        const char *words[] = {"reset"};
        status = Module().command(handle_, 1, words, 0, nullptr);
        // The feed stays, unlike in SetReader, so its positions restart only if the module really
        // did reset; otherwise the two would count from different points.
        if (status == TPP_OK) feed_->PositionsRestart();
        // Messages fetched ahead belong to the dropped text, so they go too, even when the module
        // refuses the reset.
        ahead_.clear();
        deferred_.reset();
    }
    waiting_ = false;
    if (status != TPP_OK) Refused("reset", status);
}

// May be called again at any time, as the constructor's failure path, the destructor and Python
// all use it. Setting handle_ to 0 is what marks the instance closed: CheckOpen then raises, while
// plain properties such as event_mask and reader can still be read.
void Instance::Close() {
    if (handle_ <= 0) return;
    ModuleCall call;
    if (handle_ <= 0) return;  // another thread closed it while this one waited
    Module().close(handle_);
    handle_ = 0;
}

py::tuple Instance::Memory() const { return py::make_tuple(memory_.LiveBytes(), memory_.PeakBytes()); }

void BindInstance(py::module_ &module) {
    // Catches ModuleError alone. Any other exception leaves the lambda again, which is how
    // pybind11 passes it on to the next translator.
    py::register_exception_translator([](std::exception_ptr pointer) {
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const ModuleError &error) {
            py::object type = py::module_::import("quilla60._types").attr("Error");
            // The Python class is called with the text and the number, so the exception object is
            // made by quilla60._types and not here.
            py::object instance = type(error.what, error.status);
            PyErr_SetObject(type.ptr(), instance.ptr());
        }
    });

    py::class_<Instance>(module, "_Instance")
        .def(py::init<py::object, const std::string &, py::object, py::object, bool, int>(), py::arg("reader"),
             py::arg("read_mode"), py::arg("event_mask"), py::arg("user_dictionary"), py::arg("ssml") = false,
             py::arg("ahead") = 1)
        .def_property_readonly("ssml", Checked(&Instance::Ssml), "Whether the texts are read as SSML documents.")
        .def("get_message", Checked(&Instance::GetMessage),
             "The next message; NO_TEXT when the reader has no text now (ask again later); None at the end "
             "of the text.")
        .def("__next__", Checked(&Instance::Next))
        .def_property_readonly("waiting", Checked(&Instance::Waiting),
                               "Whether the last call found the reader without text for now.")
        .def_property("reader", Checked(&Instance::Reader), Checked(&Instance::SetReader),
                      "The reader; setting it drops what is left of the text in progress and starts a new one.")
        .def_property("read_mode", Checked(&Instance::ReadMode), Checked(&Instance::SetReadMode))
        .def_property("event_mask", Checked(&Instance::EventMask), Checked(&Instance::SetEventMask))
        .def_property("user_dictionary", Checked(&Instance::Dictionary), Checked(&Instance::SetDictionary),
                      "A dict or callable, or None; the module refuses a change while a text is in progress "
                      "(quilla60.Error, status BUSY).")
        .def("reset", Checked(&Instance::Reset),
             "Drops what the module holds of the text in progress; reading goes on with the reader's next "
             "piece, in the modes of the last message's end.")
        .def("close", Checked(&Instance::Close), "Closes the instance; closing twice does nothing.")
        .def_property_readonly("closed", Checked(&Instance::Closed), "Whether the instance is closed.")
        .def_property_readonly("handle", Checked(&Instance::Handle), "The module's handle, 1 to 64; 0 once closed.")
        .def("_memory", Checked(&Instance::Memory), "(live, peak) bytes of working memory the module holds.");

    module.def(
        "version",
        [] {
            const host_kit::ModuleExports &module = Module();
            const char *banner;
            {
                ModuleCall call;
                banner = module.vers();
            }
            return std::string(banner ? banner : "");
        },
        "The module's version banner.");
    module.def("_library_path", [] { return ModulePath(); }, "Where the module library was loaded from.");
}

}  // namespace quilla60_py
