"""Shared fixtures of the quilla60 package's tests."""

import pytest

import quilla60


@pytest.fixture
def all_events():
    return quilla60.ALL_EVENTS


def texts(messages):
    return [message.text for message in messages]


def signature(messages):
    """What a run gave, comparable across runs: raw text, counts and every event field."""
    return [(m.raw, m.counts, [(e.code, e.value, e.src_start, e.src_len, e.out_start, e.out_len, e.source)
                               for e in m.events]) for m in messages]
