#!/usr/bin/env python3
"""Starts a program with files and folders out of its reach: run inside a
private mount namespace (unshare --mount), it covers every file listed in
LIST (one path a line) with an empty one and every folder named after it
with an empty folder, then becomes the program.

  unshare --mount hidden_run.py LIST EMPTY_FOLDER [FOLDER...] -- PROGRAM [ARGUMENT...]
"""

import ctypes
import os
import sys

MS_BIND = 0x1000

_libc = ctypes.CDLL(None, use_errno=True)


def cover(source, target):
    if _libc.mount(source.encode(), target.encode(), None, MS_BIND, None) != 0:
        sys.exit("hidden_run: cannot cover {}: {}".format(target, os.strerror(ctypes.get_errno())))


def main():
    split = sys.argv.index("--")
    listing, empty, folders = sys.argv[1], sys.argv[2], sys.argv[3:split]
    command = sys.argv[split + 1:]
    with open(listing, encoding="utf-8") as f:
        files = [line.rstrip("\n") for line in f if line.strip()]
    for path in files:
        cover("/dev/null", path)
    for folder in folders:
        cover(empty, folder)
    os.execv(command[0], command)


if __name__ == "__main__":
    main()
