"""quilla60.speak: a text read by the module and spoken by espeak-ng, with each word's times."""

import array
import os

from . import _quilla60
from ._types import EventKind, SpeechError


class Word:
    """A word of the spoken text and where it lies in the audio.

    .text is the word as the caller wrote it (text[word.source]); .source its slice of the
    caller's text (None where the input layer no longer knows it); .start and .end are
    milliseconds from the start of the audio; .message the index of its message in
    Speech.messages and .event its Event there."""

    __slots__ = ("text", "source", "start", "end", "message", "event")

    def __init__(self, text, source, start, end, message, event):
        self.text, self.source, self.start, self.end, self.message, self.event = \
            text, source, start, end, message, event

    def __repr__(self):
        return "<Word %r %.0f-%.0f ms>" % (self.text, self.start, self.end)


class Bookmark:
    """A bookmark and its time: .value (the number of the tag), .name (an SSML mark's name, or
    None), .source, .time in ms (the word after it starts no earlier), .message and .event."""

    __slots__ = ("value", "name", "source", "time", "message", "event")

    def __init__(self, value, name, source, time, message, event):
        self.value, self.name, self.source, self.time, self.message, self.event = \
            value, name, source, time, message, event

    def __repr__(self):
        return "<Bookmark %s at %.0f ms>" % (self.name if self.name is not None else self.value, self.time)


class Pause:
    """A pause and its silence: .ms (the pause asked for), .source, .start and .end in ms."""

    __slots__ = ("ms", "source", "start", "end", "message", "event")

    def __init__(self, ms, source, start, end, message, event):
        self.ms, self.source, self.start, self.end, self.message, self.event = ms, source, start, end, message, event

    def __repr__(self):
        return "<Pause %d ms at %.0f-%.0f ms>" % (self.ms, self.start, self.end)


class Speech:
    """The audio of a spoken text: 16-bit mono samples at .sample_rate, with the times of its
    words, bookmarks and pauses, and the module's messages that were spoken."""

    def __init__(self, pcm, sample_rate, messages, words, bookmarks, pauses):
        self._pcm = pcm
        self._samples = None
        self.sample_rate = sample_rate
        self.messages = messages
        self.words = words
        self.bookmarks = bookmarks
        self.pauses = pauses

    @property
    def pcm(self):
        """The samples as bytes: 16-bit signed, in the machine's byte order."""
        return self._pcm

    @property
    def samples(self):
        """The samples as an array('h')."""
        if self._samples is None:
            self._samples = array.array("h")
            self._samples.frombytes(self._pcm)
        return self._samples

    @property
    def duration(self):
        """The length of the audio in milliseconds."""
        return len(self._pcm) // 2 * 1000.0 / self.sample_rate

    def wav(self):
        """The audio as a whole WAV file's bytes (16-bit PCM, mono)."""
        return _quilla60._wav_bytes(self._pcm, self.sample_rate)

    def save(self, path):
        """Writes the audio as a WAV file; path is replaced only once the file is complete."""
        _quilla60._save_wav(os.fsdecode(os.fspath(path)), self._pcm, self.sample_rate)

    def __len__(self):
        return len(self._pcm) // 2

    def __repr__(self):
        return "<Speech %.0f ms, %d words>" % (self.duration, len(self.words))


def _spelled(text, source):
    """What a slice of the caller's text says, as a str."""
    if source is None:
        return None
    piece = text[source]
    return piece if isinstance(piece, str) else bytes(piece).decode("cp1252", "replace")


def _message_word(message, event):
    """The word as the message has it: from its position to the next space or control byte."""
    text = message.text
    end = start = min(max(event.position, 0), len(text))
    while end < len(text) and not text[end].isspace() and ord(text[end]) >= 0x20:
        end += 1
    return text[start:end]


def _timed(text, messages, times):
    words, bookmarks, pauses = [], [], []
    for number, (message, message_times) in enumerate(zip(messages, times)):
        for event, (start, end) in zip(message.events, message_times):
            if event.kind == EventKind.word:
                said = _spelled(text, event.source)
                words.append(Word(said if said is not None else _message_word(message, event), event.source,
                                  start, end, number, event))
            elif event.kind == EventKind.bookmark:
                bookmarks.append(Bookmark(event.value, event.name, event.source, start, number, event))
            elif event.kind == EventKind.pause and start >= 0:
                pauses.append(Pause(event.value, event.source, start, end, number, event))
    return words, bookmarks, pauses


def speak(text, read_mode, user_dictionary, ssml):
    if not hasattr(_quilla60, "_speak"):
        # The arguments are checked as they would be with speech (TypeError, ValueError) first.
        _quilla60._Instance(text, read_mode, None, user_dictionary, ssml).close()
        raise SpeechError("this quilla60 was built without speech: espeak-ng's headers were missing when it was "
                          "built (install the Debian package libespeak-ng-dev and build it again)")
    if isinstance(text, (bytearray, memoryview)):
        text = bytes(text)
    pcm, rate, messages, times = _quilla60._speak(text, read_mode, user_dictionary, ssml)
    words, bookmarks, pauses = _timed(text, messages, times)
    return Speech(pcm, rate, messages, words, bookmarks, pauses)
