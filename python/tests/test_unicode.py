"""A str through the input layer: any character, SSML, and text[event.source] in code points."""

import pytest

import quilla60

WORDS = ["word"]


def word_sources(text, **settings):
    return [text[e.source] for m in quilla60.read(text, event_mask=WORDS, **settings) for e in m.events
            if e.kind == quilla60.EventKind.word]


@pytest.mark.parametrize("text, words", [
    ("Plain ASCII words here.", ["Plain", "ASCII", "words", "here."]),
    ("Café crème brûlée.", ["Café", "crème", "brûlée."]),
    ("Ελληνικά και русский текст.", ["Ελληνικά", "και", "русский", "текст."]),
    ("An emoji 🎉 then more 🎉🎉 words.", ["An", "emoji", "then", "more", "words."]),
    ("Fine ﬁne ligature.", ["Fine", "ﬁne", "ligature."]),
    ("“Quoted” — dashes – too.", ["“Quoted”", "—", "dashes", "–", "too."]),
])
def test_word_events_point_at_the_words_of_the_str(text, words):
    assert word_sources(text) == words


def test_transliteration_reaches_the_module():
    assert [m.text for m in quilla60.read("Ελληνικά “quotes” → ok.")] == ['Elleniká "quotes" -> ok.']


def test_positions_across_pieces_of_a_reader():
    text = "Zoë met Ελένη at the café. Then 東京 was next. The end."
    whole = word_sources(text)
    # Pieces cut anywhere, even between the two halves of a character in UTF-8 terms.
    for size in (1, 2, 5, 11):
        pieces = [text[i:i + size] for i in range(0, len(text), size)]
        with quilla60.Instance(pieces, event_mask=WORDS) as instance:
            got = [text[e.source] for m in instance for e in m.events if e.kind == quilla60.EventKind.word]
        assert got == whole


def test_headers_cover_their_sentence():
    text = "Première phrase ici. Deuxième phrase là."
    spans = [text[m.header.source] for m in quilla60.read(text)]
    assert [span.strip() for span in spans] == ["Première phrase ici.", "Deuxième phrase là."]


SSML = ('<speak>Hello <break time="500ms"/><mark name="here"/>wörld. '
        '<prosody rate="fast">Quick</prosody> one.</speak>')


def test_ssml_elements_become_events_with_their_markup():
    messages = list(quilla60.read(SSML, ssml=True, event_mask=quilla60.ALL_EVENTS))
    assert [m.text for m in messages] == ["Hello wörld.", "Quick one."]
    events = [e for m in messages for e in m.events]
    pause = [e for e in events if e.kind == quilla60.EventKind.pause][0]
    assert SSML[pause.source].startswith('<break time="500ms"/>') and pause.value == 500
    mark = [e for e in events if e.kind == quilla60.EventKind.bookmark][0]
    assert mark.name == "here" and SSML[mark.source] == '<mark name="here"/>'
    rates = [e for e in events if e.kind == quilla60.EventKind.prosody]
    assert SSML[rates[0].source] == '<prosody rate="fast">' and SSML[rates[-1].source] == "</prosody>"
    words = [SSML[e.source] for e in events if e.kind == quilla60.EventKind.word]
    assert words == ["Hello", "wörld.", "Quick", "one."]


def test_ssml_off_reads_markup_as_text():
    messages = list(quilla60.read("<speak>Hi.</speak>"))
    assert "speak" in messages[0].text


def test_ssml_as_bytes_counts_bytes():
    data = SSML.encode("utf-8")
    messages = list(quilla60.read(data, ssml=True, event_mask=WORDS))
    words = [data[e.source] for m in messages for e in m.events if e.kind == quilla60.EventKind.word]
    assert words == [b"Hello", "wörld.".encode(), b"Quick", b"one."]


def test_malformed_ssml_gives_the_messages_before_it_then_input_error():
    text = "<speak>First sentence. Second sentence. <unclosed>Third"
    got = []
    with pytest.raises(quilla60.InputError) as error:
        for message in quilla60.read(text, ssml=True):
            got.append(message.text)
    assert isinstance(error.value, ValueError) and "line 1" in str(error.value)
    assert got[:2] == ["First sentence.", "Second sentence."]


def test_instance_reads_ssml_pieces():
    pieces = [SSML[i:i + 9] for i in range(0, len(SSML), 9)]
    with quilla60.Instance(pieces, ssml=True, event_mask=quilla60.ALL_EVENTS) as instance:
        assert instance.ssml
        got = [m.text for m in instance]
    assert got == [m.text for m in quilla60.read(SSML, ssml=True)]


@pytest.mark.parametrize("text", [
    "Plain words. And more.",
    "Café £5, «quoted» €3.\r\nNext line.\nLast.",
    "Old\rline ends\r\rand a DEL\x7f too.",
    "Tags \x1bR5fast \x1b\\MRK=3\\here.",
    "A tab\there and a form\x0cfeed. Ctrl-Z \x1a inside.",
    "Euro € and a C1 \x81 control. Emoji 🎉 here.",
    "Non-breaking\u00a0space and \u2019curly\u2019 quotes.",
])
def test_a_whole_str_reads_as_its_pieces_do(text):
    # A whole str that the layer would pass unchanged goes straight to the module; pieces always
    # go through the layer: both must give the same messages, events and sources.
    from conftest import signature
    whole = signature(quilla60.read(text, event_mask=quilla60.ALL_EVENTS))
    for size in (1, 4, 13):
        pieces = [text[i:i + size] for i in range(0, len(text), size)]
        with quilla60.Instance(pieces, event_mask=quilla60.ALL_EVENTS) as instance:
            assert signature(instance) == whole
