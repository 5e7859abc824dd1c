"""The kinds, statuses, errors and sentinel that quilla60 and its extension share."""

import enum


class EventKind(enum.IntEnum):
    """The kind of an output event, named as tppcat's JSON names it (kindName).

    The values are the module's kind numbers, which are also the event mask's bits."""

    header = 1
    word = 2
    bookmark = 8
    prosody = 16
    pause = 32
    wait = 128
    unknown = 0


class Status(enum.IntEnum):
    """The module's status codes."""

    OK = 0
    OPEN = -1
    NO_INPUT = -2
    INVALID = -3
    HANDLE = -4
    END = -5
    TABLE = -6
    BUSY = -7
    BUFFER = -8


class Error(Exception):
    """The module refused a call; .status is the module's Status."""

    def __init__(self, message, status):
        super().__init__(message)
        try:
            self.status = Status(status)
        except ValueError:
            self.status = status


class InputError(ValueError):
    """The input layer ended a text early (an SSML document that is not well-formed, ...): the
    messages of what came before were delivered; the message says the line, column and fault."""


class SpeechError(RuntimeError):
    """speak() could not speak: espeak-ng is missing (the message names the Debian package to
    install, libespeak-ng1 or espeak-ng-data), failed, or this build of the package has no speech."""


class _NoText:
    """What Instance.get_message() answers when the reader has no text now."""

    _instance = None

    def __new__(cls):
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self):
        return "quilla60.NO_TEXT"

    def __bool__(self):
        return False

    def __reduce__(self):
        return (_NoText, ())


NO_TEXT = _NoText()

#: The event mask the module starts with: every kind but word events.
DEFAULT_EVENT_MASK = 0xFFF9
#: Every kind of event.
ALL_EVENTS = 0xFFFF
