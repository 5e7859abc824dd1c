#!/usr/bin/python3
"""Prints character vectors stored in an R package's lazy-load data base (data/Rdata.rdx and
data/Rdata.rdb), without R: the corpus maker takes its novels from Debian's R data packages.

Usage: corpus_rdata.py PACKAGE_DIR NAME...
Each named data set's strings go to standard output in UTF-8, one element a line (an element's
own line ends, CR LF included, are kept), ending with a line end. NA elements are empty lines.
Only what plain data sets hold is read: vectors, pairlists, symbols and strings in R's XDR
serialisation.
"""
import bz2
import gzip
import lzma
import struct
import sys
import zlib

# Types of R's serialisation (the low byte of an item's flags).
SYMBOL, PAIRLIST, CLOSURE, ENVIRONMENT, PROMISE, LANGUAGE = 1, 2, 3, 4, 5, 6
CHARACTER, LOGICAL, INTEGER, REAL, STRINGS, DOTS, LIST, EXPRESSIONS = 9, 10, 13, 14, 16, 17, 19, 20
REFERENCE = 255
# Items without a body: R_NilValue, the global, empty and base environments, the unbound value,
# the missing argument, the base namespace.
NO_BODY = {241, 242, 247, 250, 251, 252, 253, 254}
PAIRS = {PAIRLIST, LANGUAGE, DOTS}
# Encoding bits of a string's flags (its levels).
LATIN1, UTF8 = 1 << 2, 1 << 3


class Vector(list):
    """A vector with the attributes it was stored with (names among them)."""
    attributes = None


class Stream:
    """Reads one serialised object from bytes in R's XDR format."""

    def __init__(self, data):
        self.data, self.at, self.references = data, 0, []
        if self.take(2) != b"X\n":
            raise ValueError("not in R's XDR serialisation")
        version = self.integer()
        self.integer()  # the writer's R version
        self.integer()  # the oldest R that reads it
        if version == 3:
            self.take(self.integer())  # the writer's native encoding

    def take(self, count):
        piece = self.data[self.at:self.at + count]
        if len(piece) != count:
            raise ValueError("the serialised object ends early")
        self.at += count
        return piece

    def integer(self):
        return struct.unpack(">i", self.take(4))[0]

    def length(self):
        count = self.integer()
        if count == -1:  # a long vector: two more words
            high, low = self.integer(), self.integer()
            count = (high << 32) | low
        return count

    def item(self):
        return self.item_with(self.integer())

    def item_with(self, flags):
        kind = flags & 0xFF
        has_attributes, has_tag = flags & (1 << 9), flags & (1 << 10)
        if kind in NO_BODY:
            return None
        if kind == REFERENCE:
            index = flags >> 8 or self.integer()
            return self.references[index - 1]
        if kind == SYMBOL:
            symbol = ("symbol", self.item())
            self.references.append(symbol)
            return symbol
        if kind in PAIRS:
            return self.pairs(has_attributes, has_tag)
        if kind == CHARACTER:
            return self.string(flags)
        if kind in (LOGICAL, INTEGER):
            count = self.length()
            value = Vector(struct.unpack(">%di" % count, self.take(4 * count)))
        elif kind == REAL:
            count = self.length()
            value = Vector(struct.unpack(">%dd" % count, self.take(8 * count)))
        elif kind in (STRINGS, LIST, EXPRESSIONS):
            value = Vector(self.item() for _ in range(self.length()))
        else:
            raise ValueError("an item of type %d, which plain data sets do not hold" % kind)
        if has_attributes:
            value.attributes = dict(self.item() or [])
        return value

    def pairs(self, has_attributes, has_tag):
        """A pairlist as a list of (tag, value), its cells read in turn instead of recursively."""
        cells = []
        while True:
            if has_attributes:
                self.item()
            tag = self.item() if has_tag else None
            cells.append((tag[1] if tag else None, self.item()))
            flags = self.integer()
            kind = flags & 0xFF
            if kind in NO_BODY:
                return cells
            if kind not in PAIRS:
                raise ValueError("a pairlist ends in an item of type %d" % kind)
            has_attributes, has_tag = flags & (1 << 9), flags & (1 << 10)

    def string(self, flags):
        count = self.integer()
        if count == -1:
            return None  # NA
        raw = self.take(count)
        levels = flags >> 12
        if levels & LATIN1 and not levels & UTF8:
            return raw.decode("latin-1")
        return raw.decode("utf-8", "replace")


def named(vector):
    names = (vector.attributes or {}).get("names")
    if names is None:
        raise ValueError("the index has no names")
    return dict(zip(names, vector))


def read_index(path):
    """The data sets of the index: name -> (offset, length) in Rdata.rdb, and how they are
    compressed (1 or TRUE: zlib; 2: bzip2; 3: xz; each blob names its own in that case)."""
    with gzip.open(path, "rb") as index_file:
        index = named(Stream(index_file.read()).item())
    compressed = index.get("compressed", [1])
    compressed = compressed[0] if isinstance(compressed, list) else compressed
    places = {name: (int(place[0]), int(place[1])) for name, place in named(index["variables"]).items()}
    return places, compressed


def unpack(blob, compressed):
    """A blob of Rdata.rdb: four bytes of the unpacked length, then the packed object."""
    if compressed in (1, True):
        return zlib.decompress(blob[4:])
    method, body = blob[4:5], blob[5:]
    unpackers = {b"Z": lzma.decompress, b"2": bz2.decompress, b"1": zlib.decompress, b"0": bytes}
    if method not in unpackers:
        raise ValueError("a blob packed with %r" % method)
    return unpackers[method](body)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: corpus_rdata.py PACKAGE_DIR NAME...")
    folder, names = sys.argv[1], sys.argv[2:]
    places, compressed = read_index(folder + "/data/Rdata.rdx")
    with open(folder + "/data/Rdata.rdb", "rb") as data_file:
        data = data_file.read()
    for name in names:
        if name not in places:
            sys.exit("%s: no data set %s; it has %s" % (folder, name, ", ".join(sorted(places))))
        offset, length = places[name]
        strings = Stream(unpack(data[offset:offset + length], compressed)).item()
        text = "\n".join(element or "" for element in strings)
        sys.stdout.buffer.write((text if text.endswith("\n") else text + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
