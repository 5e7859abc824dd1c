# Type hints of the quilla60 package.
import array
import enum
import os
from typing import Callable, Iterable, Iterator, Mapping, Optional, Union

Text = Union[str, bytes, bytearray, memoryview]
Piece = Union[str, bytes, None]
Reader = Union[Text, Iterable[Piece], Callable[[], Piece], None]
Dictionary = Union[Mapping[Union[str, bytes], Union[str, bytes]], Callable[[str], Union[str, bytes, None]]]
EventMask = Union[int, Iterable[Union["EventKind", str]], None]

READ_MODES: tuple[str, str, str, str]
DEFAULT_EVENT_MASK: int
ALL_EVENTS: int

class EventKind(enum.IntEnum):
    header = 1
    word = 2
    bookmark = 8
    prosody = 16
    pause = 32
    wait = 128
    unknown = 0

class Status(enum.IntEnum):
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
    status: Union[Status, int]
    def __init__(self, message: str, status: int) -> None: ...

class InputError(ValueError): ...

class SpeechError(RuntimeError): ...

class _NoText:
    def __bool__(self) -> bool: ...

NO_TEXT: _NoText

class Event:
    @property
    def kind(self) -> EventKind: ...
    @property
    def code(self) -> int: ...
    @property
    def value(self) -> int: ...
    @property
    def setting(self) -> dict: ...
    @property
    def description(self) -> str: ...
    @property
    def position(self) -> int: ...
    @property
    def src_start(self) -> int: ...
    @property
    def src_len(self) -> int: ...
    @property
    def out_start(self) -> int: ...
    @property
    def out_len(self) -> int: ...
    @property
    def source(self) -> Optional[slice]: ...
    @property
    def name(self) -> Optional[str]: ...

class InBand:
    @property
    def position(self) -> int: ...
    @property
    def raw(self) -> bytes: ...
    @property
    def text(self) -> str: ...
    @property
    def meaning(self) -> str: ...

class Message:
    @property
    def text(self) -> str: ...
    @property
    def raw(self) -> bytes: ...
    @property
    def counts(self) -> bytes: ...
    @property
    def in_band(self) -> list[InBand]: ...
    @property
    def events(self) -> list[Event]: ...
    @property
    def header(self) -> Optional[Event]: ...

class Instance(Iterator[Message]):
    def __init__(self, reader: Reader = None, *, read_mode: str = "sentence", event_mask: EventMask = None,
                 user_dictionary: Optional[Dictionary] = None, ssml: bool = False) -> None: ...
    def __iter__(self) -> "Instance": ...
    def __next__(self) -> Message: ...
    def __enter__(self) -> "Instance": ...
    def __exit__(self, *exc: object) -> bool: ...
    def get_message(self) -> Union[Message, _NoText, None]: ...
    def read(self, text: Reader) -> "Instance": ...
    def reset(self) -> None: ...
    def close(self) -> None: ...
    reader: Reader
    read_mode: str
    event_mask: int
    user_dictionary: Optional[Dictionary]
    @property
    def waiting(self) -> bool: ...
    @property
    def closed(self) -> bool: ...
    @property
    def ssml(self) -> bool: ...
    @property
    def handle(self) -> int: ...

def read(text: Text, *, read_mode: str = "sentence", event_mask: EventMask = None,
         user_dictionary: Optional[Dictionary] = None, ssml: bool = False) -> Iterator[Message]: ...
def version() -> str: ...

class Word:
    text: str
    source: Optional[slice]
    start: float
    end: float
    message: int
    event: Event

class Bookmark:
    value: int
    name: Optional[str]
    source: Optional[slice]
    time: float
    message: int
    event: Event

class Pause:
    ms: int
    source: Optional[slice]
    start: float
    end: float
    message: int
    event: Event

class Speech:
    sample_rate: int
    messages: list[Message]
    words: list[Word]
    bookmarks: list[Bookmark]
    pauses: list[Pause]
    @property
    def pcm(self) -> bytes: ...
    @property
    def samples(self) -> array.array[int]: ...
    @property
    def duration(self) -> float: ...
    def wav(self) -> bytes: ...
    def save(self, path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> None: ...
    def __len__(self) -> int: ...

def speak(text: Text, *, read_mode: str = "sentence", user_dictionary: Optional[Dictionary] = None,
          ssml: bool = False) -> Speech: ...
