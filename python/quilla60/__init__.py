"""QUILLA60 from Python: a British English text preprocessor for speech.

The module reads text, finds its sentences and its control tags, and cuts it into messages
that a speech engine speaks one at a time, each with its output events (word starts,
prosody changes, pauses, bookmarks)::

    import quilla60
    for message in quilla60.read("Dr. Smith left. He said yes."):
        print(message.text)

read() reads one whole text; speak() reads it and speaks it with espeak-ng, giving the
samples and the time of every word; Instance feeds a text piece by piece as it comes, with its
commands (read mode, event mask, reset). Events carry their place in the caller's text:
text[event.source] is the word an event stands for.

Text given as str goes through the input layer, which writes any character the module's
Windows-1252 lacks as its transliteration, and reads SSML documents when ssml=True; bytes are
read as they are (Windows-1252 with the module's control tags), or as an SSML document.
"""

from . import _quilla60
from ._quilla60 import Event, InBand, Message, version
from ._speech import Bookmark, Pause, Speech, Word
from ._speech import speak as _speak
from ._types import ALL_EVENTS, DEFAULT_EVENT_MASK, NO_TEXT, Error, EventKind, InputError, SpeechError, Status

__all__ = [
    "ALL_EVENTS", "DEFAULT_EVENT_MASK", "NO_TEXT", "READ_MODES", "Bookmark", "Error", "Event", "EventKind", "InBand",
    "InputError", "Instance", "Message", "Pause", "Speech", "SpeechError", "Status", "Word", "read", "speak", "version",
]

#: The read modes, from the smallest message to the largest.
READ_MODES = ("spell", "word", "sentence", "terminator")


def _event_mask(mask):
    """An event mask from an int, or from a collection of EventKind members or their names."""
    if mask is None or isinstance(mask, int):
        return mask
    if isinstance(mask, (str, bytes)):
        raise TypeError("event_mask must be an int or a collection of event kinds, not %s" % type(mask).__name__)
    try:
        kinds = list(mask)
    except TypeError:
        raise TypeError("event_mask must be an int or a collection of event kinds, not %s"
                        % type(mask).__name__) from None
    bits = 0
    for kind in kinds:
        if isinstance(kind, str):
            try:
                kind = EventKind[kind]
            except KeyError:
                raise ValueError("no event kind named %r" % kind) from None
        elif not isinstance(kind, EventKind):
            raise TypeError("event kinds are EventKind members or their names, not %s" % type(kind).__name__)
        bits |= int(kind)
    return bits


def _read_mode(mode):
    if not isinstance(mode, str):
        raise TypeError("read_mode must be a str, not %s" % type(mode).__name__)
    if mode not in READ_MODES:
        raise ValueError("read_mode must be one of %s, not %r" % (", ".join(READ_MODES), mode))
    return mode


def _check_ssml(ssml):
    if not isinstance(ssml, bool):
        raise TypeError("ssml must be True or False, not %s" % type(ssml).__name__)
    return ssml


class Instance(_quilla60._Instance):
    """One instance of the module, for a host that feeds text as it comes.

    reader is the text: a str or bytes (the whole text), an iterable of str or bytes pieces
    (None as a piece means "no text now"), or a callable that returns the next piece, None for
    "no text now", or an empty piece at the end of the text. A str goes through the input layer
    (any character; SSML with ssml=True); bytes are read as they are (or as SSML).

    Iterating gives the messages until the end of the text, or until the reader has no text
    now; then .waiting is True and iterating again goes on when it has. Once a text has ended,
    iterating again starts the next text from the reader.

    The instance holds one of the module's 64 instances until close() (or the end of a with
    block); quilla60.Error with status OPEN when all are in use.
    """

    def __init__(self, reader=None, *, read_mode="sentence", event_mask=None, user_dictionary=None, ssml=False,
                 _ahead=1):
        super().__init__(reader, _read_mode(read_mode), _event_mask(event_mask), user_dictionary, _check_ssml(ssml),
                         _ahead)

    def __iter__(self):
        return self

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def read(self, text):
        """Starts a new text (str or bytes, or a reader) and returns the instance to iterate."""
        self.reader = text
        return self

    @property
    def read_mode(self):
        """The read mode: "spell", "word", "sentence" (the default) or "terminator".

        It sets how messages are cut; "terminator" cuts as "sentence" does. Line ends end
        sentences only where the text itself selects the terminator mode (ESC M3)."""
        return _quilla60._Instance.read_mode.fget(self)

    @read_mode.setter
    def read_mode(self, mode):
        _quilla60._Instance.read_mode.fset(self, _read_mode(mode))

    @property
    def event_mask(self):
        """The kinds of events made, as a mask of EventKind bits (the header is always made).

        Set it to an int or to a collection of EventKind members or names."""
        return _quilla60._Instance.event_mask.fget(self)

    @event_mask.setter
    def event_mask(self, mask):
        mask = _event_mask(mask)
        if mask is None:
            mask = DEFAULT_EVENT_MASK
        _quilla60._Instance.event_mask.fset(self, mask)

    def __repr__(self):
        state = "closed" if self.closed else "handle %d" % self.handle
        return "<quilla60.Instance %s>" % state


def read(text, *, read_mode="sentence", event_mask=None, user_dictionary=None, ssml=False):
    """Reads one whole text and returns an iterator of its messages.

    text is a str (any Unicode text, through the input layer) or bytes (Windows-1252 as the
    module reads it, with its control tags); with ssml=True either is an SSML document, and
    quilla60.InputError follows the last message of a document that is not well-formed.
    read_mode is "spell", "word", "sentence" or "terminator" (how messages are cut; line ends end
    sentences only after ESC M3 in the text); event_mask an int or a collection of EventKind members or names (None: every kind but word
    events); user_dictionary a dict of words and their replacements, or a callable that takes a
    word and answers its replacement or None.
    """
    if not isinstance(text, (str, bytes, bytearray, memoryview)):
        raise TypeError("text must be str or bytes, not %s" % type(text).__name__)
    # Nobody can change the settings between its messages, so several come from each call.
    instance = Instance(text, read_mode=read_mode, event_mask=event_mask, user_dictionary=user_dictionary,
                        ssml=ssml, _ahead=32)
    return _messages(instance)


def _messages(instance):
    with instance:
        yield from instance


def speak(text, *, read_mode="sentence", user_dictionary=None, ssml=False):
    """Reads one whole text and speaks its messages with espeak-ng's British English voice.

    Returns a Speech: .samples (16-bit mono, an array('h'); .pcm the same as bytes) at
    .sample_rate, .wav() a WAV file's bytes and .save(path) the file, .words with each word's
    .text, .source (text[word.source] is the word) and .start and .end in milliseconds,
    .bookmarks with their .time, .pauses with their silence, and .messages as read() gives them
    (every event kind made). Times never go backwards; a text without words gives no samples,
    or the silence of its pauses.

    text, read_mode, user_dictionary and ssml are as for read(). The GIL is released while
    espeak-ng speaks; one text is spoken at a time in a process. quilla60.SpeechError when
    espeak-ng is not installed (its message names the Debian package, libespeak-ng1 or
    espeak-ng-data) or fails; QUILLA60_ESPEAK_LIBRARY and QUILLA60_ESPEAK_DATA name another
    library file or data folder.
    """
    if not isinstance(text, (str, bytes, bytearray, memoryview)):
        raise TypeError("text must be str or bytes, not %s" % type(text).__name__)
    return _speak(text, _read_mode(read_mode), user_dictionary, _check_ssml(ssml))
