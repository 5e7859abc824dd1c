// Output events: builds one message's event list from its markers through the host's newEvent.
#include "output/events.h"

#include "core/fast_paths.h"

namespace {

// Header word bytes: 0 the message type, 1 its detail, 2 the speaker gender, 3 the speaker number.
uint32_t WithByte(uint32_t word, int byte, uint32_t value) {
    int shift = 8 * byte;
    return (word & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
}

// The header word that a chunk marker starts: a text message, detail 1.
constexpr uint32_t kChunkHeader = 0x0101;

uint32_t Digit(uint32_t value) { return 0x30 + value; }

uint32_t HexDigit(uint32_t value) { return static_cast<uint8_t>("0123456789abcdef"[value & 0xF]); }

// The engine numbers the voice characters differently from the CHR tag's name order.
uint32_t EngineCharacter(uint32_t tagValue) {
    // NORMAL CALM COMPUTER EXCITED LOUD MONOTONE NOPROSODY SINGING WHISPER
    static const uint8_t kEngineCode[] = {0, 1, 5, 6, 8, 2, 4, 7, 3};
    return tagValue < sizeof kEngineCode ? kEngineCode[tagValue] : tagValue;
}

// Prosody word: the setting in the low half, its value in the high half.
constexpr uint32_t ProsodyWord(uint32_t setting, uint32_t value) { return value << 16 | setting; }

OutputEvent *NewRecord(EventList &list) {
    if (!list.newEvent) return nullptr;
    return list.newEvent(list.newEventData);
}

// Links a record behind the tail; its own next stays as newEvent gave it (null).
void Link(EventList &list, OutputEvent *event) {
    if (list.tail)
        list.tail->next = event;
    else
        list.head = event;
    list.tail = event;
    ++list.count;
}

void TakePositions(OutputEvent *event, const Marker &marker) {
    event->outStart = marker.outStart;
    event->outLen = marker.outLen;
}

// The header goes first, standing where the marker (the finishing one or the chunk's) stands.
OutputResult FinishWithHeader(EventList &list, const Marker &at, uint32_t header) {
    if (PrependHeader(list, at.srcStart, at.srcLen, header) != kOutputDone) return kOutputFailed;
    TakePositions(list.head, at);
    return kOutputDone;
}

// The header with a speaker marker's value: its gender (1 or 2, in the value's high half) and
// its number.
uint32_t WithSpeaker(uint32_t header, uint32_t value) {
    uint32_t gender = value >> 16;
    if (gender == 1 || gender == 2) header = WithByte(header, 2, gender);
    return WithByte(header, 3, value);
}

// A mode switch, beep, tone, articulation or reset is a message of its own and ends the
// conversion: its header goes first, with its type and detail.
OutputResult FinishOwnMessage(EventList &list, const Marker &m, uint32_t header) {
    switch (m.kind) {
        case MK_MODE:
            return FinishWithHeader(list, m, WithByte(header, 0, TPP_MESSAGE_MODE));
        case MK_BEEP:
            header = WithByte(header, 0, TPP_MESSAGE_BEEP);
            return FinishWithHeader(list, m, WithByte(header, 1, Digit(m.value)));
        case MK_TONE:
            header = WithByte(header, 0, TPP_MESSAGE_TONE);
            return FinishWithHeader(list, m, WithByte(header, 1, HexDigit(m.value)));
        case MK_ART:
            return FinishWithHeader(list, m, WithByte(header, 0, TPP_MESSAGE_ARTICULATION));
        default:  // MK_RST
            header = WithByte(header, 0, TPP_MESSAGE_RESET);
            return FinishWithHeader(list, m, WithByte(header, 1, 0));
    }
}

// Appends the event of kind for marker m with its value and m's positions, all fields written at
// once: the conversion's commonest step, one for every positional event.
inline OutputResult AppendMarkerRecord(EventList &list, int32_t kind, const Marker &m, uint32_t value) {
    OutputEvent *event = NewRecord(list);
    if (!event) return kOutputFailed;
    event->kind = kind;
    event->srcStart = m.srcStart;
    event->srcLen = m.srcLen;
    event->value = static_cast<int32_t>(value);
    TakePositions(event, m);
    Link(list, event);
    return kOutputDone;
}

}  // namespace

EventList MakeEventList(const ResourceTable &table, uint32_t mask) {
    EventList list{};
    list.mask = mask;
    list.newEvent = Callback<TppNewEventFn>(table, TPP_NEW_EVENT);
    list.newEventData = table.userData[TPP_NEW_EVENT];
    list.eventCompanion = table.callbacks[TPP_EVENT_COMPANION];
    list.eventCompanionData = table.userData[TPP_EVENT_COMPANION];
    return list;
}

OutputResult AppendEvent(EventList &list, int32_t kind, int32_t srcStart, int32_t srcLen, uint32_t value) {
    if (kind != TPP_EVENT_HEADER && (list.mask & static_cast<uint32_t>(kind)) == 0) return kOutputMasked;
    OutputEvent *event = NewRecord(list);
    if (!event) return kOutputFailed;
    bool wholeValue = kind == TPP_EVENT_BOOKMARK || kind == TPP_EVENT_PAUSE;
    event->kind = kind;
    event->srcStart = srcStart;
    event->srcLen = srcLen;
    event->value = static_cast<int32_t>(wholeValue ? value : value & 0xFFFF);
    Link(list, event);
    return kOutputDone;
}

OutputResult AppendProsodyEvent(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t word) {
    if ((list.mask & TPP_EVENT_PROSODY) == 0) return kOutputMasked;
    OutputEvent *event = NewRecord(list);
    if (!event) return kOutputFailed;
    event->kind = TPP_EVENT_PROSODY;
    event->srcStart = srcStart;
    event->srcLen = srcLen;
    event->value = static_cast<int32_t>(word);
    Link(list, event);
    return kOutputDone;
}

OutputResult PrependHeader(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t header) {
    OutputEvent *event = NewRecord(list);
    if (!event) return kOutputFailed;
    event->kind = TPP_EVENT_HEADER;
    event->srcStart = srcStart;
    event->srcLen = srcLen;
    event->value = static_cast<int32_t>(header);
    if (list.head)
        event->next = list.head;
    else
        list.tail = event;
    list.head = event;
    ++list.count;
    return kOutputDone;
}

OutputResult ConvertMarkers(Marker *first, EventList &list) {
    uint32_t header = 0;
    const Marker *chunk = nullptr;
    // Masked out by default: word markers then make nothing, and are passed over before the switch.
    bool wordEvents = !kFastPaths || (list.mask & TPP_EVENT_WORD) != 0;
    for (const Marker *marker = first; marker; marker = marker->next) {
        if (!wordEvents && marker->kind == MK_WORD) continue;
        const Marker &m = *marker;
        // The positional event a marker makes (a word while wordEvents, a bookmark, pause, wait
        // or prosody setting), appended unless the mask leaves it out, as AppendEvent and
        // AppendProsodyEvent append them; the other kinds change the header or end the list.
        int32_t kind;
        uint32_t value;
        switch (m.kind) {
            case MK_WORD:
                kind = TPP_EVENT_WORD;
                value = Digit(m.value) & 0xFFFF;
                break;
            case MK_VOL:
                kind = TPP_EVENT_PROSODY;
                value = ProsodyWord(0x01, m.value);
                break;
            case MK_PIT:
                kind = TPP_EVENT_PROSODY;
                value = ProsodyWord(0x02, Digit(m.value));
                break;
            case MK_RATE:
                kind = TPP_EVENT_PROSODY;
                value = ProsodyWord(0x04, Digit(m.value));
                break;
            case MK_S:
                kind = TPP_EVENT_PROSODY;
                value = ProsodyWord(0x08, Digit(m.value));
                break;
            case MK_CHR:
                kind = TPP_EVENT_PROSODY;
                value = ProsodyWord(0x10, EngineCharacter(m.value));
                break;
            case MK_MRK:
                kind = TPP_EVENT_BOOKMARK;
                value = m.value;
                break;
            case MK_PAU:
                kind = TPP_EVENT_PAUSE;
                value = m.value;
                break;
            case MK_WAIT:
                kind = TPP_EVENT_WAIT;
                value = Digit(m.value) & 0xFFFF;
                break;
            case MK_CHUNK:
                header = kChunkHeader;
                chunk = marker;
                continue;
            case MK_SPK:
                header = WithSpeaker(header, m.value);
                continue;
            case MK_MODE:
            case MK_BEEP:
            case MK_TONE:
            case MK_ART:
            case MK_RST:
                return FinishOwnMessage(list, m, header);
            default:
                continue;
        }
        if ((list.mask & static_cast<uint32_t>(kind)) == 0) continue;
        // No record: deliver what was made, without a header.
        if (AppendMarkerRecord(list, kind, m, value) == kOutputFailed) return kOutputFailed;
    }
    // Without a chunk marker (an ended text's leftovers) only the positional events go out.
    if (!chunk) return kOutputFailed;
    return FinishWithHeader(list, *chunk, header);
}

OutputResult ConvertMarkers(Marker *first, EventList &list, const MarkerSummary &summary) {
    // Markers of these kinds make no event and leave the header as it is (word markers, while
    // their events are masked out): a chain of its chunk marker and such markers makes the
    // chunk's header alone, without a walk.
    constexpr uint32_t kQuietKinds = KindBit(MK_WORD) | KindBit(MK_SPELLMODE) | KindBit(MK_QUOTE) | KindBit(MK_POS) |
                                     KindBit(MK_READMODE) | KindBit(MK_P) | KindBit(MK_SPELL) | KindBit(MK_PRON);
    bool quiet = (list.mask & TPP_EVENT_WORD) == 0 && (summary.kinds & ~(kQuietKinds | KindBit(MK_CHUNK))) == 0;
    if (kFastPaths && quiet && first && first->kind == MK_CHUNK && summary.chunkMarkers == 1)
        return FinishWithHeader(list, *first, kChunkHeader);
    return ConvertMarkers(first, list);
}
