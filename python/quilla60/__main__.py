"""python3 -m quilla60 FILE...: the messages of each file, one per line, with their events."""

import argparse
import sys

import quilla60


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m quilla60", description=__doc__.split(":", 1)[1].strip())
    parser.add_argument("files", nargs="+", metavar="FILE", help="a text file; - for standard input")
    parser.add_argument("--read-mode", default="sentence", choices=quilla60.READ_MODES)
    parser.add_argument("--events", action="store_true", help="show every event, word events too")
    parser.add_argument("--bytes", action="store_true",
                        help="read the files as Windows-1252 bytes (with the module's tags) instead of UTF-8")
    args = parser.parse_args(argv)
    status = 0
    for name in args.files:
        try:
            if name == "-":
                data = sys.stdin.buffer.read()
            else:
                with open(name, "rb") as file:
                    data = file.read()
            text = data if args.bytes else data.decode("utf-8-sig")
            mask = quilla60.ALL_EVENTS if args.events else None
            for message in quilla60.read(text, read_mode=args.read_mode, event_mask=mask):
                print(message.text)
                if args.events:
                    for event in message.events:
                        where = "" if event.source is None else " %r" % text[event.source]
                        print("  @%d %s%s" % (event.position, event.description, where))
        except (OSError, ValueError, quilla60.Error) as error:
            print("python3 -m quilla60: %s: %s" % (name, error), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
