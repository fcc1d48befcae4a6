#!/usr/bin/env python3
"""What the README tells a newcomer agrees with what the scripts do:

  - its apt-get line names exactly the packages a release leaves to the
    running system (packaging/bundle.py's RUNTIME_PACKAGES: the base the
    bundle does not carry, and the certificate store), each once, so that the
    one line installs everything a release needs;
  - scripts/release called with nothing exits 2 and shows a call that works,
    the same call the README gives, whose output folder .gitignore leaves out;
  - scripts/release --help shows each example call as it is typed: a long
    one continued over lines with a backslash, every option one it takes;
  - .gitignore leaves out the fuzzers' hash-named leftovers and nothing else
    of those names, and ctest's notes at the top (asked of git itself, where
    the checkout is a git one);
  - what it says a scan sends for each session's estimate names every field
    of that record and no other.

  readme_test.py --source <checkout>
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys

from checks import check, failures


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def apt_lines(text):
    """The package names of every indented `apt-get install` line, each a list."""
    found = []
    for line in text.splitlines():
        match = re.fullmatch(r" {4,}(?:sudo )?apt-get install (.*)", line)
        if match:
            found.append([word for word in match.group(1).split() if not word.startswith("-")])
    return found


def check_packages(source, bundle):
    lines = apt_lines(read(os.path.join(source, "README.md")))
    if not check(len(lines) == 1, "the README has {} apt-get install lines, not one".format(len(lines))):
        return
    named = lines[0]
    wanted = bundle.RUNTIME_PACKAGES
    check(len(set(named)) == len(named), "the README's apt-get line names a package twice")
    check(len(set(wanted)) == len(wanted), "RUNTIME_PACKAGES names a package twice")
    missing = [name for name in wanted if name not in named]
    extra = [name for name in named if name not in wanted]
    check(not missing, "the README's apt-get line leaves out " + " ".join(missing))
    check(not extra, "the README's apt-get line names packages the bundle does not leave to the system: "
          + " ".join(extra))
    check("ca-certificates" in wanted, "RUNTIME_PACKAGES leaves out the certificate store")
    for name in wanted:
        check(re.fullmatch(r"[a-z0-9][a-z0-9.+-]+", name), "{!r} is not a Debian package name".format(name))
    print("README apt-get line: {} packages, as packaging/bundle.py names them".format(len(named)))


def check_release_usage(source):
    script = os.path.join(source, "scripts", "release")
    done = subprocess.run([sys.executable, script], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          cwd=source, timeout=60)
    check(done.returncode == 2, "scripts/release with nothing exits {}, not 2".format(done.returncode))
    example = re.search(r"^\s+(scripts/release --build-dir \S+ --out \S+)\s*$", done.stderr, re.MULTILINE)
    if not check(example, "scripts/release with nothing shows no call to make:\n" + done.stderr):
        return
    readme = read(os.path.join(source, "README.md"))
    check("`{}`".format(example.group(1)) in readme,
          "the README does not give the call scripts/release shows ({})".format(example.group(1)))
    out = re.search(r"--out (\S+)", example.group(1)).group(1)
    if git_checkout(source):
        archive = "{}/Vellumtide-0.1.0-linux-x86_64.tar.gz".format(out)
        check(ignored(source, archive), "{}, what the README's release call writes, is kept by .gitignore"
              .format(archive))


def example_calls(text):
    """Each indented call of scripts/release in the text as its lines, a line
    ending in a backslash continued by the next."""
    calls = []
    lines = text.splitlines()
    for index, line in enumerate(lines):
        if not line.lstrip().startswith("scripts/release "):
            continue
        call = [line.strip()]
        while call[-1].endswith("\\") and index + len(call) < len(lines):
            call.append(lines[index + len(call)].strip())
        calls.append(call)
    return calls


def check_release_help(source):
    script = os.path.join(source, "scripts", "release")
    done = subprocess.run([sys.executable, script, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, cwd=source, timeout=60)
    if not check(done.returncode == 0, "scripts/release --help exits {}".format(done.returncode)):
        return
    options = set(re.findall(r"^\s+(--[a-z-]+)", done.stdout, re.MULTILINE))
    calls = example_calls(done.stdout)
    check(len(calls) >= 2, "scripts/release --help shows {} example calls".format(len(calls)))
    for call in calls:
        for line in call:
            check("  " not in line, "scripts/release --help runs spaces together in {!r}".format(line))
        words = shlex.split(" ".join(call))
        unknown = [word for word in words if word.startswith("-") and word not in options]
        check(not unknown, "scripts/release --help shows options it does not take: {}".format(unknown))
    print("scripts/release --help: {} example calls".format(len(calls)))


# (path, ignored): the fuzzers write <kind>-<SHA-1 of the input in hex>.
SHA1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709"
IGNORE_CASES = [
    ("crash-" + SHA1, True),
    ("leak-" + SHA1, True),
    ("oom-" + SHA1, True),
    ("slow-unit-" + SHA1, True),
    ("timeout-" + SHA1, True),
    ("build-fuzz/fuzz/crash-" + SHA1, True),
    ("fuzz/timeout-" + SHA1, True),
    ("tests/timeout-test.cpp", False),
    ("tests/core/crash-report.cpp", False),
    ("src/core/leak-check.h", False),
    ("docs/oom-killer.md", False),
    ("bench/slow-unit-table.json", False),
    ("fuzz/crash-" + SHA1 + ".cpp", False),
    ("crash-" + SHA1[:39], False),
    ("release-key.pem", True),
    ("tests/support/test-ca.pem", False),
    ("crash-" + SHA1.upper(), False),
    ("timeout-" + SHA1 + "0", False),
    # scripts/release's output folder at the top, as the README calls it.
    ("dist/latest.json", True),
    ("packaging/dist/notes.md", False),
    ("tests/dist.py", False),
    # ctest's notes, when it is run at the top of the checkout.
    ("Testing/Temporary/LastTest.log", True),
    ("tests/Testing/notes.md", False),
]


def git_checkout(source):
    git = shutil.which("git")
    return git and subprocess.run([git, "-C", source, "rev-parse", "--is-inside-work-tree"],
                                  capture_output=True, text=True).stdout.strip() == "true"


def ignored(source, path):
    """Whether .gitignore leaves the path out (--no-index: the rules alone,
    whether or not git tracks such a file)."""
    done = subprocess.run(["git", "-C", source, "-c", "core.ignoreCase=false", "check-ignore", "--no-index", "-q",
                           "--", path], capture_output=True, text=True)
    check(done.returncode in (0, 1), "git check-ignore failed on {}: {}".format(path, done.stderr))
    return done.returncode == 0


def check_ignored(source):
    if not git_checkout(source):
        print("-- {} is not a git checkout: .gitignore is not asked".format(source))
        return
    for path, wanted in IGNORE_CASES:
        check(ignored(source, path) == wanted, "{} is {} by .gitignore".format(path, "kept" if wanted else "left out"))
    print(".gitignore: {} names asked".format(len(IGNORE_CASES)))


def record_fields(source):
    """The JSON names of the record a scan sends for a session's estimate."""
    text = read(os.path.join(source, "src", "core", "sessions", "SessionIdentity.cpp"))
    body = text[text.index("SessionIdentity::estimateRequest("):]
    body = body[:body.index("\n}\n")]
    return re.findall(r'(?:emplace_back\(|\{)"([a-z_]+)",', body)


def check_pricing_record(source):
    """The README's account of what a scan sends for each session names the
    record's every field, and nothing else: a field added to the record (a
    title, say) makes the README untrue until it says so."""
    readme = read(os.path.join(source, "README.md"))
    section = re.search(r"^## What leaves your computer\n(.*?)^## ", readme, re.MULTILINE | re.DOTALL)
    if not check(section, "the README has no section on what leaves the computer"):
        return
    bullet = section.group(1).split("\n- ")[1]
    named = re.findall(r"`([a-z_]+)`", bullet)
    fields = record_fields(source)
    check(len(fields) >= 20, "found {} fields in SessionIdentity::estimateRequest".format(len(fields)))
    check(sorted(named) == sorted(fields), "the README names {} of the estimate record, which has {}".format(
        sorted(set(named) - set(fields)) or "", sorted(set(fields) - set(named)) or "no other field"))
    for words in ("no message\ntext", "no title", "no file name or path"):
        check(words.replace("\n", " ") in " ".join(bullet.split()),
              "the README's estimate record does not say {!r}".format(words))
    print("README's estimate record: {} fields, as the code sends them".format(len(fields)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.source, "packaging"))
    import bundle

    check_packages(args.source, bundle)
    check_release_usage(args.source)
    check_release_help(args.source)
    check_ignored(args.source)
    check_pricing_record(args.source)
    if failures:
        sys.exit("{} check(s) failed".format(len(failures)))
    print("README and scripts: all checks passed")


if __name__ == "__main__":
    main()
