"""Shared fixtures of the quilla60 package's tests."""

import threading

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


def in_threads(count, work):
    """work(number) run on count threads at once; the list of what each returned. An exception
    in a thread is raised here, in the calling thread."""
    results, errors = {}, []

    def worker(number):
        try:
            results[number] = work(number)
        except BaseException as error:  # reported below, in the calling thread
            errors.append(error)

    threads = [threading.Thread(target=worker, args=(n,)) for n in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return [results[n] for n in range(count)]
