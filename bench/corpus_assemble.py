#!/usr/bin/python3
"""Puts the benchmark's corpus together from its three parts, already in Windows-1252:

  NOVELS     Jane Austen's six novels, hard-wrapped lines ending in LF
  WHALE      Moby-Dick as a plain-text book, hard-wrapped lines ending in CR LF
  ADDRESSES  the State of the Union addresses in date order, one line each, an empty line
             between two

english.txt (at most TOTAL bytes, 10,000,000 unless given): the novels, Moby-Dick, then as many
of the latest addresses as still fit, in date order. No text is repeated.
english-1m.txt: the same three parts, each cut to its share of 1,000,000 bytes (at a line end,
or for the one-line addresses at a sentence end), so that a short run sees the same mix of
texts and line ends as a long one.
Prints what the files hold and their SHA-256 (the corpus maker keeps it as MANIFEST.txt).

Usage: corpus_assemble.py NOVELS WHALE ADDRESSES ADDRESS_NAMES OUTDIR [TOTAL]
ADDRESS_NAMES: the addresses' file names, one a line, in the order of ADDRESSES.
"""
import hashlib
import os
import sys

SMALL_TOTAL = 1_000_000
# A cut ends at the last line end before the budget when that is at most this far back.
LINE_END_REACH = 4096


def read(path):
    with open(path, "rb") as part_file:
        return part_file.read()


def cut(part, budget):
    """The start of part, at most budget bytes, ending at a line end, or at a sentence end with a
    line end added where the last line end lies too far back (a one-line address)."""
    if len(part) <= budget:
        return part
    start = part[:budget]
    line_end = start.rfind(b"\n")
    if line_end >= 0 and budget - (line_end + 1) < LINE_END_REACH:
        return start[:line_end + 1]
    sentence_end = start[:-1].rfind(b". ")
    return start[:sentence_end + 1] + b"\n"


def latest_that_fit(addresses, room):
    """The latest addresses whose total, with a line end between two, fits in room; in date
    order. Stops at the first that does not fit, so that the addresses taken are consecutive."""
    taken = []
    for address in reversed(addresses):
        need = len(address) + (1 if taken else 0)
        if need > room:
            break
        taken.append(address)
        room -= need
    return taken[::-1]


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit("usage: corpus_assemble.py NOVELS WHALE ADDRESSES ADDRESS_NAMES OUTDIR [TOTAL]")
    novels, whale, all_addresses = (read(path) for path in sys.argv[1:4])
    names = read(sys.argv[4]).decode().split()
    outdir = sys.argv[5]
    total = int(sys.argv[6]) if len(sys.argv) == 7 else 10_000_000

    addresses = [a.rstrip(b"\n") + b"\n" for a in all_addresses.split(b"\n\n") if a.strip()]
    if len(addresses) != len(names):
        sys.exit("corpus_assemble: %d addresses but %d names" % (len(addresses), len(names)))

    # An empty line between the novels and Moby-Dick, a CR LF one before the addresses.
    books = novels + b"\n" + whale + b"\r\n"
    taken = latest_that_fit(addresses, total - len(books))
    speeches = b"\n".join(taken)
    big = books + speeches

    parts = (novels, whale, speeches)
    endings = (b"\n", b"\r\n", b"")
    small = b"".join(cut(part, len(part) * (SMALL_TOTAL - 3) // len(big)) + ending
                     for part, ending in zip(parts, endings))

    os.makedirs(outdir, exist_ok=True)
    files = (("english.txt", big), ("english-1m.txt", small))
    for name, data in files:
        # Written beside the target and renamed, so that a failed run leaves no half file.
        path = os.path.join(outdir, name)
        with open(path + ".part", "wb") as out:
            out.write(data)
        os.replace(path + ".part", path)

    first = names[len(addresses) - len(taken)]
    print("english.txt     %d bytes, no text repeated" % len(big))
    print("  novels        %d bytes, Jane Austen's six (LF line ends)" % len(novels))
    print("  Moby-Dick     %d bytes (CR LF line ends)" % len(whale))
    print("  addresses     %d bytes: the latest %d of %d (one line each, LF), %s to %s"
          % (len(speeches), len(taken), len(addresses), first, names[-1]))
    print("english-1m.txt  %d bytes, each part cut to its share" % len(small))
    print("english.txt has %d line ends, %d of them CR LF, and %d bytes of 0x80 or above"
          % (big.count(b"\n"), big.count(b"\r\n"), sum(byte >= 0x80 for byte in big)))
    for name, data in files:
        print("sha256 %s  %s" % (hashlib.sha256(data).hexdigest(), name))


if __name__ == "__main__":
    main()
