#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (fuzz/corpus/<target>/).

The archive targets' seeds are the input layout that they read through
FuzzInput: small decisions front to back; the others are small samples of the
text each target reads. Run it again after changing a target's layout:
    python3 fuzz/make_seeds.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.out = bytearray()

    def byte(self, value):
        self.out.append(value & 0xFF)
        return self

    def below(self, bound, value):
        assert 0 <= value < bound
        rest = bound - 1
        while rest:
            self.out.append(value & 0xFF)
            value >>= 8
            rest >>= 8
        return self

    def text(self, max_length, data):
        data = data.encode() if isinstance(data, str) else data
        assert len(data) <= max_length
        self.below(max_length + 1, len(data))
        self.out += data
        return self


# fuzz_chat_zip ---------------------------------------------------------------
ZIP_NAMES = 16
ZIP_TEMPLATES = 21
GEMINI_TINY, MARKDOWN_LINES, MARKDOWN_SHORT, MARKDOWN_TOOLS, MARKDOWN_CR = range(16, 21)
ZIP_METHODS = [0, 8, 8, 8, 9, 12, 14, 93, 99]
ZIP64, DESCRIPTOR, UTF8, ENCRYPTED, FOLDER, LIE = 1, 2, 4, 8, 16, 32


def zip_entry(seed, name, method, options, template, scale=0, mantissa=0, custom=None, lies=None):
    if isinstance(name, int):
        seed.below(ZIP_NAMES + 3, name)
    else:
        seed.below(ZIP_NAMES + 3, ZIP_NAMES + 2).text(80, name)
    seed.below(len(ZIP_METHODS), ZIP_METHODS.index(method))
    seed.byte(options)
    if custom is None:
        seed.below(ZIP_TEMPLATES + 2, template)
    else:
        prefix, pattern, suffix = custom
        seed.below(ZIP_TEMPLATES + 2, ZIP_TEMPLATES + 1)
        seed.text(4096, prefix).text(32, pattern).text(64, suffix)
    if custom is None or custom[1]:
        seed.byte(scale).byte(mantissa)
    if options & LIE:
        crc, size, compressed = lies
        seed.byte(1 if crc is not None else 0)
        if crc is not None:
            seed.below(1 << 32, crc)
        for kind, value in (size, compressed):
            seed.below(4, kind)
            if kind in (1, 2):
                seed.below(4096, value)
            elif kind == 3:
                seed.below((1 << 64) - 1 if options & ZIP64 else 1 << 32, value)


FAKE_ENDS, SECOND_DIRECTORY, LOCATOR_ELSEWHERE, ZERO_END_IN_COMMENT, COPIES = range(5)
(NAMING_THE_START, NAMING_MORE_THAN_THE_DIRECTORY, NAMING_THE_DIRECTORY, NAMING_LESS_THAN_THE_DIRECTORY,
 NAMING_ANOTHER_COUNT) = range(5)
MOVED_ON_NONE, MOVED_ON_THE_LAST, MOVED_ON_EACH = range(3)


def zip_archive(entries, zip64_end=False, stub=None, aliases=None, ending=None):
    """aliases: (entry, count, shift): count more central records of that entry,
    their offsets shifted by shift bytes (beyond 3,000 the count field wraps).
    ending: (kind, firsts, fakes, naming): how the archive ends besides its end
    record; firsts: entries in a second directory; fakes, naming: fake end records;
    for COPIES, fakes is the number of copies appended and naming which are moved on."""
    wide = aliases is not None and aliases[1] > 3000
    seed = Seed()
    seed.byte((1 if stub is not None else 0) | (2 if zip64_end else 0) | (4 if aliases else 0)
              | (8 if ending else 0) | (16 if wide else 0))
    if stub is not None:
        seed.text(64, stub)
    seed.below(6, len(entries) - 1)
    for entry in entries:
        zip_entry(seed, **entry)
    if aliases:
        entry, count, shift = aliases
        seed.below(len(entries), entry).below(70000 if wide else 3000, count - 1).below(1 << 16, shift)
    if ending:
        kind, firsts, fakes, naming = ending
        seed.below(5, kind)
        if kind != ZERO_END_IN_COMMENT:
            seed.below(len(entries), firsts - 1)
        if kind == FAKE_ENDS:
            seed.below(3000, fakes - 1).below(5, naming)
        if kind == COPIES:
            seed.below(2, fakes - 1).below(3, naming)
    return bytes(seed.out)


def large(exponent, mantissa=255):
    """Repeats of (mantissa + 1) << exponent, for an even exponent from 8 to 22.
    fuzz_chat_zip caps every archive at 64 KB inflated, fuzz_chat_zip_large at 256 MB."""
    assert exponent % 2 == 0 and 8 <= exponent <= 22
    return dict(scale=248 + (exponent - 8) // 2, mantissa=mantissa)


CONVERSATION = ('{"title":"t","create_time":1,"update_time":2,"conversation_id":"c","current_node":"a","mapping":{'
                '"q":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["Q"]}},'
                '"parent":null,"children":["a"]},'
                '"a":{"message":{"author":{"role":"assistant"},"content":{"content_type":"text","parts":["A"]}},'
                '"parent":"q","children":[]}}}')


def chat_zip_seeds():
    big = large(20)  # capped at the fuzzer's 256 MB
    return {
        "chatgpt-small": zip_archive([dict(name=0, method=8, options=0, template=3, mantissa=3)]),
        "chatgpt-many-nodes": zip_archive([dict(name=0, method=8, options=0, template=4, scale=5, mantissa=40)]),
        "zeros-bomb": zip_archive([dict(name=0, method=8, options=0, template=0, **large(14))]),
        "zeros-bomb-zip64": zip_archive([dict(name=0, method=8, options=ZIP64, template=0, **big)], zip64_end=True),
        "claude-many-messages-zip64": zip_archive(
            [dict(name=0, method=8, options=ZIP64 | DESCRIPTOR, template=5, **large(10, 200))], zip64_end=True),
        "claude-long-message": zip_archive([dict(name=0, method=8, options=0, template=6, **large(12))]),
        "markdown-long": zip_archive([dict(name=3, method=8, options=DESCRIPTOR, template=7, scale=4, mantissa=90)]),
        "gemini-page-breaks": zip_archive([dict(name=4, method=8, options=0, template=9, **large(12, 99))]),
        "gemini-json": zip_archive([dict(name=5, method=8, options=UTF8, template=11, mantissa=9)]),
        "grok": zip_archive([dict(name=7, method=0, options=0, template=12, mantissa=2)]),
        "deepseek": zip_archive([dict(name=15, method=8, options=0, template=13, mantissa=2)]),
        "two-entries": zip_archive([
            dict(name=0, method=8, options=0, template=5, mantissa=1),
            dict(name=1, method=0, options=0, template=None, custom=('{"uuid":"u"}', "", "")),
        ]),
        "size-understated": zip_archive(
            [dict(name=0, method=8, options=LIE, template=0, **large(10), lies=(None, (2, 4000), (0, 0)))]),
        "size-overstated-zip64": zip_archive(
            [dict(name=0, method=8, options=ZIP64 | LIE, template=3, mantissa=5,
                  lies=(None, (3, (1 << 33) + 7), (0, 0)))], zip64_end=True),
        "bad-crc-stored": zip_archive(
            [dict(name=0, method=0, options=LIE, template=5, mantissa=1, lies=(0x1234, (0, 0), (0, 0)))]),
        "encrypted": zip_archive([dict(name=0, method=8, options=ENCRYPTED, template=3, mantissa=1)]),
        "bzip2-garbage": zip_archive([dict(name=0, method=12, options=0, template=None,
                                           custom=("BZh91AY&SY", "\x00", ""), mantissa=20)]),
        "climbing-names": zip_archive([
            dict(name=12, method=8, options=0, template=3, mantissa=1),
            dict(name=13, method=8, options=0, template=3, mantissa=1),
            dict(name="a/../../conversations.json", method=8, options=0, template=3, mantissa=1),
        ]),
        "folder-and-stub": zip_archive(
            [dict(name=10, method=0, options=FOLDER, template=None, custom=("", "", "")),
             dict(name=0, method=8, options=0, template=4, mantissa=2)], stub="MZ self-extractor stub"),
        "invalid-utf8": zip_archive([dict(name=0, method=8, options=0, template=15, scale=3, mantissa=255)]),
        "depth-bomb": zip_archive([dict(name=0, method=8, options=0, template=1, scale=8, mantissa=255)]),
        # Issue 33's shapes: many small values, Markdown of short lines and of
        # many short messages, and a directory that states 100 bytes of a bomb.
        "gemini-tiny-records": zip_archive([dict(name=5, method=8, options=0, template=GEMINI_TINY, **large(14, 127))]),
        "markdown-two-byte-lines": zip_archive(
            [dict(name=3, method=8, options=0, template=MARKDOWN_LINES, **large(20, 19))]),
        "markdown-short-messages": zip_archive(
            [dict(name=3, method=8, options=0, template=MARKDOWN_SHORT, **large(12, 39))]),
        "markdown-tool-blocks": zip_archive([dict(name=3, method=8, options=0, template=MARKDOWN_TOOLS, **large(10, 9))]),
        "markdown-cr-line-ends": zip_archive([dict(name=3, method=8, options=0, template=MARKDOWN_CR, scale=6, mantissa=9)]),
        "directory-says-100-bytes": zip_archive(
            [dict(name=0, method=8, options=LIE, template=0, **large(20), lies=(None, (3, 100), (0, 0)))]),
        # Issue 36's shapes: damage after conversations were read, records that
        # share or overlap local data or point outside, and sizes that lie.
        "bad-crc-deflated-descriptor": zip_archive(
            [dict(name=0, method=8, options=DESCRIPTOR | LIE, template=5, **large(10, 200),
                  lies=(0x1234, (0, 0), (0, 0)))]),
        "compressed-overstated-by-50": zip_archive(
            [dict(name=0, method=8, options=LIE, template=5, **large(10, 200), lies=(None, (0, 0), (1, 50)))]),
        "overlap-2-records": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(12))], aliases=(0, 1, 0)),
        "overlap-60-records": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(20))], aliases=(0, 59, 0)),
        "overlap-3000-records": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(20))], aliases=(0, 2999, 0)),
        "record-inside-data": zip_archive(
            [dict(name=0, method=0, options=0, template=5, mantissa=20),
             dict(name=8, method=8, options=0, template=3, mantissa=3)], aliases=(1, 1, 7)),
        "record-past-the-end": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)], aliases=(0, 1, 65535)),
        "says-1gib-of-541-bytes": zip_archive(
            [dict(name=0, method=8, options=LIE, template=3, mantissa=3, lies=(None, (3, 1 << 30), (0, 0)))]),
        "says-3gib-zip64": zip_archive(
            [dict(name=0, method=8, options=ZIP64 | LIE, template=3, mantissa=3, lies=(None, (3, 3 << 30), (0, 0)))],
            zip64_end=True),
        "says-2-63-zip64-descriptor": zip_archive(
            [dict(name=0, method=8, options=ZIP64 | DESCRIPTOR | LIE, template=3, mantissa=3,
                  lies=(None, (3, 1 << 63), (0, 0)))], zip64_end=True),
        "fake-ends-naming-the-start": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)],
            ending=(FAKE_ENDS, 1, 2900, NAMING_THE_START)),
        "fake-ends-naming-more-than-the-directory": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)],
            ending=(FAKE_ENDS, 1, 2900, NAMING_MORE_THAN_THE_DIRECTORY)),
        "fake-ends-naming-the-directory": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)],
            ending=(FAKE_ENDS, 1, 2900, NAMING_THE_DIRECTORY)),
        "second-directory-after-overlap": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(12))], aliases=(0, 2, 0),
            ending=(SECOND_DIRECTORY, 1, 0, 0)),
        "zip64-locator-to-overlap-beside-decoy": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(12))], aliases=(0, 49, 0),
            ending=(LOCATOR_ELSEWHERE, 1, 0, 0)),
        "fake-end-naming-less-than-the-directory": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3), dict(name=1, method=0, options=0, template=3)],
            ending=(FAKE_ENDS, 1, 1, NAMING_LESS_THAN_THE_DIRECTORY)),
        "fake-end-naming-another-count": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3), dict(name=1, method=0, options=0, template=3)],
            ending=(FAKE_ENDS, 1, 1, NAMING_ANOTHER_COUNT)),
        "copied-twice": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3), dict(name=1, method=0, options=0, template=3)],
            ending=(COPIES, 1, 1, MOVED_ON_NONE)),
        "copied-three-times": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)], ending=(COPIES, 1, 2, MOVED_ON_NONE)),
        "copied-twice-moved-on": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3), dict(name=1, method=0, options=0, template=3)],
            ending=(COPIES, 1, 1, MOVED_ON_THE_LAST)),
        "copied-three-times-moved-on": zip_archive(
            [dict(name=0, method=8, options=ZIP64, template=3, mantissa=3)], stub="#!/bin/sh\nexit 0\n",
            ending=(COPIES, 1, 2, MOVED_ON_THE_LAST)),
        "copied-each-moved-on": zip_archive(
            [dict(name=0, method=8, options=DESCRIPTOR, template=3, mantissa=3)], ending=(COPIES, 1, 2, MOVED_ON_EACH)),
        "copied-overlap-moved-on": zip_archive(
            [dict(name=0, method=8, options=0, template=6, **large(12))], aliases=(0, 2, 0),
            ending=(COPIES, 1, 1, MOVED_ON_THE_LAST)),
        "zero-end-in-comment": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)], ending=(ZERO_END_IN_COMMENT, 0, 0, 0)),
        "count-wrapped-65536-records": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)], aliases=(0, 65535, 0)),
        "count-wrapped-70000-records": zip_archive(
            [dict(name=0, method=8, options=0, template=3, mantissa=3)], aliases=(0, 69999, 0)),
        "nothing-stored-for-1gib": zip_archive(
            [dict(name=0, method=8, options=LIE, template=3, mantissa=3, lies=(None, (3, 1 << 30), (3, 0)))]),

        # Entries made to be read again and again: dense JSON whose whole tree
        # must be read, nesting past the depth limit at the end, a change of
        # form after conversations, and many entries of broken records.
        "dense-numbers-then-a-break": zip_archive(
            [dict(name=n, method=8, options=0, template=None, custom=("[", "1,", "x]"), **large(14))
             for n in ("a.json", "b.json", "c.json", "d.json", "e.json", "f.json")]),
        "dense-numbers": zip_archive(
            [dict(name=n, method=8, options=0, template=None, custom=("[", "1,", "1]"), **large(14))
             for n in ("a.json", "b.json", "c.json", "d.json", "e.json", "f.json")]),
        "dense-numbers-nested-at-the-end": zip_archive(
            [dict(name=n, method=8, options=0, template=None, custom=("[1,1,1,1,1,1,1,1,", "[", "]"), **large(10))
             for n in ("a.json", "b.json", "c.json")]),
        "conversations-then-another-form": zip_archive(
            [dict(name=0, method=8, options=0, template=None,
                  custom=("[" + CONVERSATION + ',{"uuid":"u","name":"n","chat_messages":[]},', "{},", "{}]"),
                  **large(10))]),
        "broken-records": zip_archive(
            [dict(name=n, method=8, options=0, template=None, custom=("[", '{"a":[1,2,3]},', "x"), **large(12))
             for n in ("a.json", "b.json", "c.json", "d.json", "e.json", "f.json")]),
    }


# fuzz_release_archive --------------------------------------------------------
TAR_FORMATS = 5  # pax restricted, pax, gnu, ustar, v7
TAR_TYPES = 6  # file, folder, symbolic link, hard link, fifo, character device
TAR_LEADS = ["Vellumtide/", "", "./", "/", "../", "Vellumtide/../", "./Vellumtide/", "Vellumtide//"]
TAR_PARTS = ["bin", "lib", "vellumtide", "..", ".", "a", "Vellumtide", "Info.json", "etc", "passwd"]
FILE, FOLDER_T, SYMLINK, HARDLINK, FIFO, DEVICE = range(6)


def tar_path(seed, lead, parts):
    seed.below(len(TAR_LEADS), TAR_LEADS.index(lead))
    seed.below(5, len(parts))
    for part in parts:
        if isinstance(part, int):  # a long part of this many letters
            seed.below(len(TAR_PARTS) + 2, len(TAR_PARTS)).below(400, part)
        elif part in TAR_PARTS:
            seed.below(len(TAR_PARTS) + 2, TAR_PARTS.index(part))
        else:
            seed.below(len(TAR_PARTS) + 2, len(TAR_PARTS) + 1).text(40, part)


def tar_entry(seed, kind, lead, parts, mode=0o644, content=b"", target=None, earlier=None):
    seed.below(TAR_TYPES, kind)
    tar_path(seed, lead, parts)
    seed.below(0o10000, mode)
    if kind == FILE:
        seed.text(200, content)
    elif kind == SYMLINK:
        tar_path(seed, *target)
    elif kind == HARDLINK:
        seed.byte(0 if earlier is not None else 1)
        if earlier is not None:
            seed.byte(earlier)
        else:
            tar_path(seed, *target)


def tar_archive(entries, fmt=0, patches=(), gzip=True):
    seed = Seed()
    seed.below(TAR_FORMATS, fmt)
    seed.byte(0 if gzip else 1)
    seed.below(16, len(entries) - 1)
    for entry in entries:
        tar_entry(seed, **entry)
    seed.below(8, len(patches))
    for offset, value in patches:
        seed.below(1 << 16, offset).byte(value)
    return bytes(seed.out)


def release_seeds():
    bundle = [
        dict(kind=FOLDER_T, lead="Vellumtide/", parts=[], mode=0o755),
        dict(kind=FOLDER_T, lead="Vellumtide/", parts=["bin"], mode=0o755),
        dict(kind=FILE, lead="Vellumtide/", parts=["bin", "vellumtide"], mode=0o755, content=b"#!/bin/sh\n"),
        dict(kind=FILE, lead="Vellumtide/", parts=["Info.json"], content=b'{"version":"2.0.0"}'),
    ]
    return {
        "bundle": tar_archive(bundle),
        "bundle-gnu": tar_archive(bundle, fmt=2),
        "bundle-v7": tar_archive(bundle, fmt=4),
        "symlink-inside": tar_archive(bundle + [
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["lib"], target=("", ["bin"]))]),
        "symlink-climbs": tar_archive(bundle + [
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["a"], target=("../", ["..", "etc"]))]),
        "symlink-absolute": tar_archive(bundle + [
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["a"], target=("/", ["etc", "passwd"]))]),
        "symlink-then-through": tar_archive(bundle + [
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["a"], target=("", ["."])),
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["lib"], target=("", ["a", ".."])),
            dict(kind=FILE, lead="Vellumtide/", parts=["lib", "a"], content=b"x")]),
        "hardlink-earlier": tar_archive(bundle + [
            dict(kind=HARDLINK, lead="Vellumtide/", parts=["a"], earlier=2)]),
        "hardlink-to-symlink": tar_archive(bundle + [
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["lib"], target=("", ["bin"])),
            dict(kind=HARDLINK, lead="Vellumtide/", parts=["bin", "lib"], earlier=4)]),
        "hardlink-outside": tar_archive(bundle + [
            dict(kind=HARDLINK, lead="Vellumtide/", parts=["a"], target=("/", ["etc", "passwd"]))]),
        "dotdot-name": tar_archive(bundle + [dict(kind=FILE, lead="Vellumtide/../", parts=["a"], content=b"x")]),
        "absolute-name": tar_archive(bundle + [dict(kind=FILE, lead="/", parts=["etc", "a"], content=b"x")]),
        "long-names-pax": tar_archive(bundle + [
            dict(kind=FILE, lead="Vellumtide/", parts=[150, 120, "a"], content=b"x"),
            dict(kind=SYMLINK, lead="Vellumtide/", parts=["lib"], target=("", [300]))], fmt=1),
        "fifo-and-device": tar_archive(bundle + [
            dict(kind=FIFO, lead="Vellumtide/", parts=["a"]),
            dict(kind=DEVICE, lead="Vellumtide/", parts=["lib"])]),
        "setuid-modes": tar_archive([
            dict(kind=FOLDER_T, lead="Vellumtide/", parts=[], mode=0o7777),
            dict(kind=FILE, lead="Vellumtide/", parts=["a"], mode=0o6777, content=b"x")]),
        "patched-header": tar_archive(bundle, patches=[(156, ord("5")), (124, ord("7"))]),
        "not-gzip": tar_archive(bundle, gzip=False),
        "other-root": tar_archive([dict(kind=FILE, lead="", parts=["bin", "a"], content=b"x")]),
    }


def large_session_seeds(claude_user, claude_line, codex_lines):
    """Session files above 32 KB, which are read ahead on a companion thread in
    64 KB pieces after a first 16 KB: one just above the edge, one spanning
    several pieces with a line across a piece boundary, and one whose long
    lines outgrow the first piece. Few and small, so that the fuzzer's input
    cap (256 KB) and its speed stay modest."""
    def repeat(lines, size):
        out = bytearray()
        while len(out) < size:
            out += lines
        return bytes(out)
    just_over = repeat(claude_user + claude_line, 33 * 1024)
    pieces = (repeat(codex_lines, 40 * 1024)
              + b'{"type":"response_item","payload":{"type":"message","role":"assistant","content":"'
              + b"x" * (40 * 1024) + b'","n":1e400}}\n'
              + repeat(codex_lines, 20 * 1024)
              + b'{"type":"event_msg","payload":{"n":-1e400}}')  # no final LF
    long_lines = repeat(b'{"role":"user","message":{"content":"' + b"long cursor line " * 1200 + b'"}}\n', 45 * 1024)
    return {"claude-over-32k": bytes([1]) + just_over,
            "codex-several-pieces": bytes([0]) + pieces,
            "cursor-long-lines": bytes([2]) + long_lines}


def big_integer_seeds(claude_user):
    """Integer literals beyond 64 bits (doubles) and beyond the double range
    (infinities), where the rules count them and where they skip them, one of
    them across the edge of the first 16 KB piece; and malformed ones that
    keep their line invalid."""
    big = b"1" + b"0" * 399
    edge = b"17976931348623158" + b"0" * 292  # rounds to infinity
    lines = (claude_user
             + b'{"type":"user","n":' + big + b',"message":{"role":"user","content":"d e f"}}\n'
             + b'{"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"Read",'
             + b'"input":{"n":-' + big + b',"m":' + edge + b',"k":-9223372036854775809}},'
             + b'{"type":"tool_result","is_error":18446744073709551616}]}}\n'
             + b'{"type":"user","n":0' + big + b'}\n{"type":"user","n":-}\n')
    head = b'{"type":"user","pad":"'
    tail = b'"}\n{"type":"user","n":-' + big + b',"message":{"role":"user","content":"g h i"}}\n'
    # The literal starts 100 bytes before the first piece's edge (the first
    # input byte picks the folder, so the file starts one byte in).
    padding = 16 * 1024 - 100 - len(lines) - len(head) - len(b'"}\n{"type":"user","n":-')
    across = lines + head + b"x" * padding + tail
    across += b'{"type":"user","pad":"' + b"y" * (33 * 1024 - len(across)) + b'"}\n'
    return {"claude-big-integers": bytes([1]) + lines, "claude-big-integer-across-pieces": bytes([1]) + across}


def plain_seeds():
    """Small hand-written samples for the targets that read their input as it is."""
    claude_line = (b'{"type":"assistant","sessionId":"5f0c1e2a-0000-4000-8000-000000000001",'
                   b'"timestamp":"2026-03-14T09:00:00.123Z","cwd":"/home/ann/shop",'
                   b'"message":{"role":"assistant","model":"m","content":[{"type":"text","text":"Done."},'
                   b'{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"ls"}}],'
                   b'"usage":{"input_tokens":12,"output_tokens":3}}}\n')
    claude_user = (b'{"type":"user","sessionId":"5f0c1e2a-0000-4000-8000-000000000001",'
                   b'"timestamp":"2026-03-14T08:59:58Z","message":{"role":"user","content":"Fix the checkout flow"}}\n')
    codex_lines = (b'{"timestamp":"2026-03-14T09:00:00.000Z","type":"session_meta","payload":{"id":"a1","cwd":"/w"}}\n'
                   b'{"timestamp":"2026-03-14T09:00:01.000Z","type":"response_item","payload":{"type":"message",'
                   b'"role":"user","content":[{"type":"input_text","text":"hi \\ud83d"}]}}\n')
    chatgpt = (b'[{"title":"Budget","create_time":1710400000.5,"mapping":{"a":{"id":"a","parent":null,'
               b'"children":["b"]},"b":{"id":"b","parent":"a","children":[],"message":{"author":{"role":"user"},'
               b'"content":{"content_type":"text","parts":["How much?"]},"create_time":1710400001}}}}]')
    claude_md = b"# Budget model\n\n**Human:** How much?\n\n**Assistant:** About $20.\r\n"
    gemini = (b'<div class="outer-cell"><div class="content-cell">Prompted&nbsp;what is 2+2?<br>'
              b'Mar 14, 2026, 9:00:00 AM UTC<br></div><div class="content-cell"><p>4 &amp; done &#x1F600;</p></div></div>')
    return {
        "fuzz_chat_file": {"conversations-text": bytes([0x80]) + chatgpt,
                           "conversations-disk": bytes([0x00]) + chatgpt,
                           "claude-markdown": bytes([0x82]) + claude_md,
                           "gemini-page": bytes([0x83]) + gemini},
        "fuzz_ecma_date": {"iso": b"2026-03-14T09:00:00.123Z", "offset": b"2026-03-14T09:00:00+05:30",
                           "date-only": b"2026-03-14", "extended-year": b"+275760-09-13T00:00:00.000Z",
                           "informal": b"Sat, 14 Mar 2026 09:00:00 GMT"},
        "fuzz_ecma_json": {"array": chatgpt, "escapes": b'["\\ud800","\\u00e9",-0,1e400,{"a":1,"a":2}]',
                           "nested": b'{"a":[[[{}]]],"b":null,"c":true}'},
        "fuzz_html_text": {"gemini": gemini, "entities": b"&lt;b&gt; &amp;amp; &#1114112; &notanentity; &#x41;",
                           "breaks": b"x<br>y< br>z<BR/>w<p>p</p><script>s</script>"},
        "fuzz_json_reader": {"record": claude_line.strip(), "numbers": b'[1, -0, 1e400, 1e-400, 18446744073709551616, 0.1]',
                             "duplicate-keys": b'{"k":1,"k":{"k":[true,false,null]}}',
                             "strings": b'"\\u00e9\\ud83d\\ude00\\/\\n"',
                             "big-integers": b'[' + b"1" + b"0" * 399 + b',-' + b"1" + b"0" * 308 + b','
                                             + b"17976931348623157" + b"0" * 292 + b',-9223372036854775809,'
                                             + b"9" * 308 + b']',
                             "big-integer-keys": b'{"n":1e400,"n":-' + b"2" + b"0" * 308 + b',"m":[' + b"1" * 330 + b']}',
                             "big-integer-malformed": b'[0' + b"1" * 330 + b']'},
        "fuzz_ledger_file": {"version-1": b'{"version":1,"entries":{"/home/ann/.claude/projects/x/a.jsonl":'
                                           b'{"status":"sent","sha256":"' + b"0" * 64 + b'","sent_at":"2026-03-14T09:00:00Z"}}}',
                             "empty": b"", "not-json": b"{"},
        "fuzz_py_text": {"mixed": "  \u00c9t\u00e9 \u0130stanbul \u00df \U0001F600\t\n".encode(),
                         "stamp": b"2026-03-14T09:00:00.123456Z", "date": b"2026-02-29",
                         "bad-utf8": b"ab\xff\xc3(cd  "},
        "fuzz_session_file": {"claude": bytes([1]) + claude_user + claude_line,
                              "codex": bytes([0]) + codex_lines,
                              "cursor-bad-line": bytes([2]) + b'{"role":"user","message":{"content":"hi"}}\n{broken\n',
                              "unknown-empty": bytes([3]),
                              **large_session_seeds(claude_user, claude_line, codex_lines),
                              **big_integer_seeds(claude_user)},
        "fuzz_svg_path": {"shapes": b"M10 10h5v-5l1.5e1-2zM0,0A5 5 0 1 1 10 10Q1 2 3 4T5 6C1 2 3 4 5 6S7 8 9 10z",
                          "huge": b"M1e308 1e308L-1e308 2A1e309 1 0 0 0 1 1"},
        "fuzz_urls": {"callback": b"vellumtide://auth/callback?code=abc&state=xyz-state",
                      "fragment": b"vellumtide://auth/callback#x?code=abc&state=xyz-state",
                      "versions": b"1.4.0\n1.10.0",
                      "download": b"https://download.vellumtide.com/linux/Vellumtide-1.4.0.tar.gz\nhttps://download.vellumtide.com/linux"},
        "fuzz_wire_records": {"summary": bytes([0]) + b'{"balance_cents":1840,"paid_cents":5200,"in_review_cents":960}',
                              "error": bytes([0]) + b'{"error":{"code":"rate_limited","message":"Slow down"}}',
                              "estimates": bytes([6]) + b'{"estimates":{"a":{"low_cents":400,"high_cents":1200}}}',
                              "token": bytes([5]) + b'{"access_token":"t","token_type":"Bearer"}'},
    }


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("fuzz_chat_zip", chat_zip_seeds())
    write("fuzz_chat_zip_large", chat_zip_seeds())
    write("fuzz_release_archive", release_seeds())
    for target, seeds in plain_seeds().items():
        write(target, seeds)
