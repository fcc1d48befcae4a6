#!/usr/bin/env python3
"""The set-up commands cost little when there is nothing to do and keep what
the tree was given:

  - scripts/setup asks dpkg-query once for every package, and installs
    exactly those not installed for this machine's architecture (unknown to
    dpkg, removed, half installed, installed for another one only), nothing
    when all are there; while another apt or dpkg holds one of their locks
    it waits, saying so once, and every apt-get it calls waits for dpkg too;
  - scripts/build-tree.sh's configure runs CMake only for a tree not yet
    configured with the scripts' options and the checkout's source folders,
    or given another VT_SHARED_DIR; a later command without VT_SHARED_DIR,
    and a CMake run ninja starts, keep the folder the tree was given; a
    checkout reached through a symbolic link is the same checkout, whichever
    path CMake recorded;
  - a tree moved or copied with its checkout, or made with another
    generator, is made afresh once, with the VT_ settings it held (a
    link to a tree kept elsewhere stays one); a tree made for another
    checkout is left alone, with a message;
  - the packaging README's signing recipe makes a tree the scripts take as
    theirs, and a folder for the key that is yours alone, also when one was
    there before;
  - the README's CMake line that gives a build setting leaves it in the tree
    the scripts then use, given before their first configure or after it;
  - configuring the project prints no "Could NOT find" (a newcomer reads it
    as a package left to install) and no CMake warning;
  - as root, scripts/test's runs as user nobody run and can make temporary
    files, in a folder that is nobody's alone, whether TMPDIR is unset,
    private to root, or elsewhere while /tmp is mounted noexec, and leave no
    folder behind; the whole suite runs where programs can run, in a folder
    of its own under /var/tmp when TMPDIR or /tmp is mounted noexec, and
    with no such place scripts/test says what to set before anything else.

  scripts_test.py --source <checkout>
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from checks import check, failures

# A stand-in for dpkg-query -W -f=<format> <name>...: the names in UNKNOWN are
# not known to dpkg (stderr, exit 1, as dpkg-query does), the others have the
# status STATUSES gives them, "install ok installed" by default. Each call is
# logged, one line of arguments.
FAKE_DPKG_QUERY = r'''#!/usr/bin/env python3
import json, os, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("dpkg-query " + " ".join(sys.argv[1:]) + "\n")
if os.environ.get("FAKE_DPKG_BROKEN"):
    sys.exit(2)
statuses = json.loads(os.environ.get("FAKE_STATUSES", "{}"))
unknown = os.environ.get("FAKE_UNKNOWN", "").split()
form = next(a[3:] for a in sys.argv if a.startswith("-f="))
form = form.replace("\\t", "\t").replace("\\n", "\n")
status = 0
for name in sys.argv[1:]:
    if name.startswith("-"):
        continue
    if name in unknown:
        print("dpkg-query: no packages found matching " + name, file=sys.stderr)
        status = 1
        continue
    for arch, line in statuses.get(name, [["amd64", "install ok installed"]]):
        sys.stdout.write(form.replace("${Package}", name).replace("${Architecture}", arch).replace("${Status}", line))
sys.exit(status)
'''

# The machine's architecture as dpkg names it: the one the cases install for.
FAKE_DPKG = '''#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
'''

# A stand-in for apt-get that logs its arguments; with FAKE_HOLD_AFTER_UPDATE
# set, "update" leaves a holder of that lock behind for a second, as an apt
# starting just then would.
FAKE_APT_GET = r'''#!/usr/bin/env python3
import os, subprocess, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("apt-get " + " ".join(sys.argv[1:]) + "\n")
after = os.environ.get("FAKE_HOLD_AFTER_UPDATE")
if after and "update" in sys.argv:
    holder = subprocess.Popen([os.path.join(os.path.dirname(__file__), "hold"), after, "1"], stdout=subprocess.PIPE)
    holder.stdout.readline()
'''

# hold <file> [<seconds>]: holds a POSIX lock on the file, as apt and dpkg
# lock theirs, says "held", and logs "released <file>" just before letting go,
# after the seconds given or else once its input ends.
FAKE_HOLDER = r'''#!/usr/bin/env python3
import fcntl, os, sys, time
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
with open(sys.argv[1], "a") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    print("held", flush=True)
    if len(sys.argv) > 2:
        time.sleep(float(sys.argv[2]))
    else:
        sys.stdin.read()
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write("released " + sys.argv[1] + "\n")
'''

# Where apt and dpkg keep their locks in the cases: never the real ones.
APT_CONFIG = '''Dir::State::status "{root}/dpkg/status";
Dir::State::Lists "{root}/lists/";
Dir::Cache::Archives "{root}/archives/";
'''

FAKE_SUDO = '''#!/bin/sh
exec "$@"
'''

# (case, unknown names, {name: [[arch, status], ...]}, dpkg-query fails outright,
#  the names apt-get must install: None for all of them)
SETUP_CASES = [
    ("everything installed", [], {}, False, []),
    ("some unknown, removed, half installed or of another architecture only",
     ["weston", "patchelf"],
     {"cmake": [["amd64", "deinstall ok config-files"]],
      "zip": [["amd64", "install ok half-installed"]],
      "libgl-dev": [["i386", "install ok installed"], ["amd64", "unknown ok not-installed"]],
      "curl": [["i386", "unknown ok not-installed"], ["amd64", "install ok installed"]]},
     False, ["cmake", "zip", "libgl-dev", "weston", "patchelf"]),
    ("dpkg-query fails outright", [], {}, True, None),
]


def make_fakes(folder, scripts):
    os.makedirs(folder)
    for name, text in scripts.items():
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, 0o755)


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.split() for line in f.read().splitlines()]


def apt_get_words(call):
    """An apt-get call's words without its -o <setting> pairs, and those settings."""
    words, settings, rest = [], [], iter(call)
    for word in rest:
        if word == "-o":
            settings.append(next(rest, ""))
        else:
            words.append(word)
    return words, settings


def setup_fakes(work):
    """The stand-ins on PATH and an apt configuration that puts apt's locks
    under work: the cases never meet the machine's own apt or dpkg."""
    fakes = os.path.join(work, "setup-bin")
    make_fakes(fakes, {"dpkg-query": FAKE_DPKG_QUERY, "dpkg": FAKE_DPKG, "apt-get": FAKE_APT_GET, "sudo": FAKE_SUDO,
                       "hold": FAKE_HOLDER})
    locks = os.path.join(work, "apt")
    config = os.path.join(work, "apt.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(APT_CONFIG.format(root=locks))
    return fakes, locks, dict(os.environ, PATH=fakes + os.pathsep + os.environ["PATH"], APT_CONFIG=config)


def run_setup(source, env, log):
    env = dict(env, FAKE_LOG=log)
    return subprocess.Popen([os.path.join(source, "scripts", "setup")], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def check_setup(source, work):
    fakes, _, base = setup_fakes(work)
    for index, (case, unknown, statuses, broken, wanted) in enumerate(SETUP_CASES):
        log = os.path.join(work, "setup-{}.log".format(index))
        env = dict(base, FAKE_UNKNOWN=" ".join(unknown), FAKE_STATUSES=json.dumps(statuses))
        if broken:
            env["FAKE_DPKG_BROKEN"] = "1"
        setup = run_setup(source, env, log)
        _, err = setup.communicate(timeout=60)
        if not check(setup.returncode == 0, "{}: scripts/setup exits {}: {}".format(case, setup.returncode, err)):
            continue
        calls = read_log(log)
        queries = [call for call in calls if call[0] == "dpkg-query"]
        if not check(len(queries) == 1, "{}: scripts/setup asks dpkg-query {} times".format(case, len(queries))):
            continue
        asked = [word for word in queries[0][1:] if not word.startswith("-")]
        apt_gets = [apt_get_words(call) for call in calls if call[0] == "apt-get"]
        installs = [words for words, _ in apt_gets if words[:2] == ["apt-get", "install"]]
        if wanted == []:
            check(not installs and len(calls) == 1, "{}: scripts/setup also ran {}".format(case, calls[1:]))
            continue
        expected = asked if wanted is None else [name for name in asked if name in wanted]
        check(all(name in asked for name in wanted or []), "{}: the case names a package setup does not ask for"
              .format(case))
        check(["apt-get", "update", "-qq"] in [words for words, _ in apt_gets],
              "{}: scripts/setup installs without apt-get update".format(case))
        check(all("DPkg::Lock::Timeout=-1" in settings for _, settings in apt_gets),
              "{}: an apt-get call gives up when dpkg is locked: {}".format(case, apt_gets))
        got = [word for word in installs[0][2:] if not word.startswith("-")] if installs else []
        check(len(installs) == 1 and got == expected,
              "{}: scripts/setup installs {}, not {}".format(case, got, expected))
    print("scripts/setup: {} cases".format(len(SETUP_CASES)))


# (case, the lock another apt or dpkg holds as scripts/setup starts, the one
#  it takes as apt-get update ends)
WAIT_CASES = [
    ("dpkg's frontend lock held", "dpkg/lock-frontend", None),
    ("dpkg's own lock held", "dpkg/lock", None),
    ("the package lists' lock held, the downloads' taken after the update", "lists/lock", "archives/lock"),
]
WAITING = "Waiting for another package manager (apt or dpkg) to finish..."


def check_setup_waits(source, work):
    """Another apt or dpkg at work: setup says once that it waits, and calls
    apt-get only once the lock is free, each time it calls it."""
    fakes, locks, base = setup_fakes(os.path.join(work, "waits"))
    for index, (case, held, after) in enumerate(WAIT_CASES):
        log = os.path.join(work, "waits", "{}.log".format(index))
        env = dict(base, FAKE_LOG=log, FAKE_UNKNOWN="cmake")
        if after:
            env["FAKE_HOLD_AFTER_UPDATE"] = os.path.join(locks, after)
        holder = subprocess.Popen([os.path.join(fakes, "hold"), os.path.join(locks, held)], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        holder.stdout.readline()
        setup = run_setup(source, env, log)
        # The lock goes once setup says it waits (or has ended without).
        said = []
        for line in setup.stderr:
            said.append(line)
            if WAITING in line:
                break
        holder.stdin.close()
        holder.wait(timeout=10)
        _, rest = setup.communicate(timeout=60)
        err = "".join(said) + rest
        check(setup.returncode == 0, "{}: scripts/setup exits {}: {}".format(case, setup.returncode, err))
        check(err.count(WAITING) == 1, "{}: scripts/setup says {} times that it waits:\n{}".format(
            case, err.count(WAITING), err))
        # Each lock's release comes before the apt-get call it held up.
        order = [call[0] if call[0] == "released" else apt_get_words(call)[0][1]
                 for call in read_log(log) if call[0] != "dpkg-query"]
        wanted = ["released", "update"] + (["released"] if after else []) + ["install"]
        check(order == wanted, "{}: the calls and releases come as {}, not {}".format(case, order, wanted))
    print("scripts/setup waiting for a lock: {} cases".format(len(WAIT_CASES)))


TINY_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(Tiny NONE)
option(VT_WERROR "" OFF)
option(VT_BUILD_BENCH "" OFF)
option(VT_SANITIZE "" OFF)
option(VT_SANITIZE_THREAD "" OFF)
set(VT_UPDATE_PUBKEYS "" CACHE STRING "")
list(APPEND CMAKE_MODULE_PATH "{cmake}")
include(VtTesting)
if(EXISTS ${{CMAKE_CURRENT_SOURCE_DIR}}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
"""

FAKE_CMAKE = """#!/bin/sh
[ "$1" = --build ] || echo "cmake $*" >> "$FAKE_LOG"
exec "{cmake}" "$@"
"""

# The key the packaging README's recipe takes from scripts/release.
FAKE_RELEASE = """#!/bin/sh
echo 3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29
"""


def cached(tree, name):
    path = os.path.join(tree, "CMakeCache.txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    return None


def make_project(folder, source):
    os.makedirs(folder)
    with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(TINY_PROJECT.format(cmake=os.path.join(source, "cmake")))


def cmake_fakes(work):
    fakes = os.path.join(work, "cmake-bin")
    if not os.path.exists(fakes):
        make_fakes(fakes, {"cmake": FAKE_CMAKE.format(cmake=shutil.which("cmake"))})
    return fakes


def in_tree(source, where, fakes, log, extra=None, command="configure >/dev/null"):
    """Runs a command in the checkout at where with build-tree.sh sourced,
    every CMake run but a build logged; returns the run and how many times it
    ran CMake."""
    env = {key: value for key, value in os.environ.items() if key not in ("VT_SHARED_DIR", "VT_SANITIZE")}
    env.update(extra or {}, PATH=fakes + os.pathsep + os.environ["PATH"], FAKE_LOG=log, PWD=where)
    script = 'set -euo pipefail; source "{}"; {}'.format(os.path.join(source, "scripts", "build-tree.sh"), command)
    before = len(read_log(log))
    done = subprocess.run(["bash", "-c", script], cwd=where, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)
    return done, len(read_log(log)) - before


def check_build_tree(source, work):
    """A session of commands on a tiny project that takes the same cmake/
    files: each step's environment, whether it configures and the folder the
    tree then holds."""
    project = os.path.join(work, "project")
    make_project(project, source)
    fakes = cmake_fakes(work)
    beside = os.path.join(work, "shared")
    given = os.path.join(work, "data", "shared")
    other = os.path.join(work, "other")
    link = os.path.join(work, "link")
    os.symlink(project, link)
    # A source folder CMake takes in only when it exists, with a target.
    tools = ("mkdir tools && echo 'add_custom_target(tiny_tool)' >tools/CMakeLists.txt && configure >/dev/null"
             " && grep -q tiny_tool build/build.ninja")
    # (step, environment, command after configure, configures, tree, folder the tree holds[, where it runs])
    steps = [
        ("a fresh tree", {}, None, True, "build", beside),
        ("nothing changed", {}, None, False, "build", beside),
        ("a source folder appears", {}, tools, True, "build", beside),
        ("nothing changed since", {}, None, False, "build", beside),
        ("a folder given", {"VT_SHARED_DIR": given}, None, True, "build", given),
        ("the other command, no folder given", {}, None, False, "build", given),
        ("the same folder given again", {"VT_SHARED_DIR": given + "/"}, None, False, "build", given),
        ("ninja runs CMake after a CMakeLists.txt changed", {"VT_SHARED_DIR": other},
         "touch CMakeLists.txt && cmake --build build", None, "build", given),
        ("an option changed by hand", {}, "cmake -DVT_WERROR=OFF build >/dev/null", None, "build", given),
        ("the options restored", {}, None, True, "build", given),
        ("a sanitizer tree", {"VT_SANITIZE": "1"}, None, True, "build-asan", beside),
        ("the sanitizer tree again", {"VT_SANITIZE": "1"}, None, False, "build-asan", beside),
        # CMake records the path the shell names (the link), not the one it resolves to.
        ("a fresh tree through a link to the checkout", {"VT_SANITIZE": "thread"}, None, True, "build-tsan", beside,
         link),
        ("that tree through the link again", {"VT_SANITIZE": "thread"}, None, False, "build-tsan", beside, link),
        ("that tree from the checkout itself", {"VT_SANITIZE": "thread"}, None, False, "build-tsan", beside),
    ]
    log = os.path.join(work, "cmake.log")
    for step, extra, after, configures, tree, folder, *where in steps:
        done, ran = in_tree(source, where[0] if where else project, fakes, log, extra,
                            after or "configure >/dev/null")
        if not check(done.returncode == 0, "{}: exits {}: {}".format(step, done.returncode, done.stderr)):
            return
        if configures is not None:
            check(ran == (1 if configures else 0),
                  "{}: configure runs CMake {} times, not {}".format(step, ran, 1 if configures else 0))
        held = cached(os.path.join(project, tree), "VT_SHARED_DIR")
        check(held == folder, "{}: the tree holds {}, not {}".format(step, held, folder))
    print("scripts/build-tree.sh: {} steps".format(len(steps)))


# Trees CMake cannot configure where they are. (case, shell commands run in the
# folder holding the checkouts a, b, d, e, f and g, with the real cmake, that
# make the tree and carry it; the checkout then configured; whether that
# succeeds; the checkout, fixture folder and key its tree then holds; a
# checkout whose tree must be left as it was)
KEY = "3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29"
ELSEWHERE_CASES = [
    ("a checkout moved with its tree",
     "configure_in a && cmake -DVT_UPDATE_PUBKEYS=$KEY a/build >/dev/null && mkdir far && mv a far/a",
     "far/a", True, "far/a", "far/shared", KEY, None),
    ("a checkout copied with its tree and a fixture folder given",
     "VT_SHARED_DIR=$PWD/data configure_in b && cp -a b c",
     "c", True, "c", "data", "", "b"),
    ("a tree of Unix Makefiles", "cmake -S d -B d/build -G 'Unix Makefiles' -DVT_UPDATE_PUBKEYS=$KEY >/dev/null",
     "d", True, "d", "shared", KEY, None),
    ("another checkout's tree", "cmake -S e -B f/build -G Ninja >/dev/null",
     "f", False, "e", "shared", "", None),
    ("a checkout moved with a link to its tree kept elsewhere",
     "mkdir 'g tree' && ln -s \"$PWD/g tree\" g/build && configure_in g && mkdir moved && mv g moved/g",
     "moved/g", True, "moved/g", "moved/shared", "", None),
]


def check_tree_made_elsewhere(source, work):
    """A tree carried from the folder it was made in, or made with another
    generator, is made afresh with the project's settings it held, once; a
    tree of another checkout is left alone, with a message."""
    places = os.path.join(work, "elsewhere")
    for name in "abdefg":
        make_project(os.path.join(places, name), source)
    fakes = cmake_fakes(work)
    log = os.path.join(work, "elsewhere.log")
    prelude = 'configure_in() (cd "$1" && source "{}" && configure >/dev/null); '.format(
        os.path.join(source, "scripts", "build-tree.sh"))
    env = {key: value for key, value in os.environ.items() if key != "VT_SHARED_DIR"}
    for case, make, checkout, succeeds, home, folder, key, untouched in ELSEWHERE_CASES:
        made = subprocess.run(["bash", "-c", prelude + make], cwd=places, env=dict(env, KEY=KEY),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if not check(made.returncode == 0, "{}: making the tree fails: {}".format(case, made.stderr)):
            continue
        where = os.path.join(places, checkout)
        tree = os.path.join(where, "build")
        linked = os.path.islink(tree)
        done, ran = in_tree(source, where, fakes, log)
        check(os.path.islink(tree) == linked, "{}: the tree {} a link".format(case, "is no more" if linked else "is now"))
        held = cached(tree, "CMAKE_HOME_DIRECTORY")
        check(held and os.path.exists(held) and os.path.samefile(held, os.path.join(places, home)),
              "{}: the tree is of {}, not {}".format(case, held, home))
        check(cached(tree, "VT_SHARED_DIR") == os.path.join(places, folder),
              "{}: the tree holds the fixture folder {}".format(case, cached(tree, "VT_SHARED_DIR")))
        check(cached(tree, "VT_UPDATE_PUBKEYS") == key, "{}: the tree holds the key {!r}".format(
            case, cached(tree, "VT_UPDATE_PUBKEYS")))
        message = done.stderr.strip()
        if not succeeds:
            check(done.returncode != 0 and ran == 0 and "is the build tree of" in message,
                  "{}: configure exits {} after {} CMake runs, saying {!r}".format(case, done.returncode, ran,
                                                                                message))
            continue
        check(done.returncode == 0 and ran == 1 and len(message.splitlines()) == 1 and "afresh" in message,
              "{}: configure exits {} after {} CMake runs, saying {!r}".format(case, done.returncode, ran, message))
        check(cached(tree, "CMAKE_GENERATOR") == "Ninja", "{}: the tree is made for {}".format(
            case, cached(tree, "CMAKE_GENERATOR")))
        for again in [where] + ([os.path.join(places, untouched)] if untouched else []):
            done, ran = in_tree(source, again, fakes, log)
            check(done.returncode == 0 and ran == 0 and not done.stderr,
                  "{}: configuring {} again runs CMake {} times: {}".format(case, again, ran, done.stderr))
    print("scripts/build-tree.sh, trees made elsewhere: {} cases".format(len(ELSEWHERE_CASES)))


def recipe_lines(source):
    """The packaging README's command lines, continuation lines joined."""
    with open(os.path.join(source, "packaging", "README.md"), encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    return [line.strip() for line in text.splitlines() if line.startswith("    ")]


def recipe_configure(source):
    """The packaging README's configure line."""
    return [line for line in recipe_lines(source) if line.startswith("cmake ") and "VT_UPDATE_PUBKEYS" in line]


def check_signing_folder(source, work):
    """The recipe's folder for the private key is yours alone (mode 700)
    after its lines up to the key's making, whether it was there before,
    readable by others, or not."""
    with open(os.path.join(source, "packaging", "README.md"), encoding="utf-8") as f:
        blocks = re.split(r"\n(?! {4})[^\n]*", "\n" + f.read())
    recipe = [block for block in blocks if "openssl genpkey" in block]
    lines = [line.strip() for line in recipe[0].splitlines() if line.strip()] if len(recipe) == 1 else []
    making = [index for index, line in enumerate(lines) if "openssl genpkey" in line]
    if not check(len(making) == 1, "packaging/README.md makes the key in {} lines".format(len(making))):
        return
    for before in (None, 0o755):
        home = tempfile.mkdtemp(dir=work)
        folder = os.path.join(home, "vellumtide-signing")
        if before is not None:
            os.makedirs(folder)
            os.chmod(folder, before)
        done = subprocess.run(["bash", "-euc", "\n".join(lines[:making[0]])], cwd=home,
                              env=dict(os.environ, HOME=home), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, "the recipe's lines before the key fail: {}".format(done.stderr))
        mode = os.stat(folder).st_mode & 0o7777 if os.path.isdir(folder) else None
        check(mode == 0o700, "the recipe leaves its key folder, {} before, with mode {}".format(
            "absent" if before is None else oct(before), oct(mode) if mode is not None else "none"))
    print("packaging/README.md's recipe: the key's folder is yours alone")


def check_recipe(source, work):
    """The signing recipe's tree is the scripts' tree: configure takes it as
    it is, keeping the key (it runs CMake at most once, to record the source
    folders), and the next one runs none."""
    lines = recipe_configure(source)
    if not check(len(lines) == 1, "packaging/README.md has {} configure lines with the keys".format(len(lines))):
        return
    project = os.path.join(work, "recipe")
    make_project(project, source)
    make_fakes(os.path.join(project, "scripts"), {"release": FAKE_RELEASE})
    done = subprocess.run(["bash", "-c", lines[0] + " >/dev/null"], cwd=project, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)
    if not check(done.returncode == 0, "the recipe's {!r} fails: {}".format(lines[0], done.stderr)):
        return
    log = os.path.join(work, "recipe.log")
    for first in (True, False):
        done, ran = in_tree(source, project, cmake_fakes(work), log)
        check(done.returncode == 0 and ran <= first and not done.stderr,
              "after the recipe's {!r}, configure runs CMake {} times: {}".format(lines[0], ran, done.stderr))
    check(cached(os.path.join(project, "build"), "VT_UPDATE_PUBKEYS") == KEY, "the recipe's tree loses its key")
    print("packaging/README.md's recipe: the scripts' tree")


def readme_settings(source):
    """The README's CMake lines that give a build setting, and the settings
    each gives."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        lines = [line.strip() for line in f.read().splitlines() if line.startswith("    cmake ")]
    return [(line, dict(re.findall(r"-D(VT_[A-Z_]+)=(\S+)", line))) for line in lines if "-DVT_" in line]


def check_readme_settings(source, work):
    """The README's way of giving a build setting works with the scripts:
    given before their first configure or after it, the tree keeps it, and
    the next configure runs no CMake."""
    given = readme_settings(source)
    if not check(given and all(settings for _, settings in given), "the README gives no build setting to CMake"):
        return
    fakes = cmake_fakes(work)
    log = os.path.join(work, "settings.log")
    for line, settings in given:
        for first in ("the README's line", "configure"):
            project = os.path.join(work, "settings", first.replace(" ", "-").replace("'", ""))
            make_project(project, source)
            steps = ["configure >/dev/null", line + " >/dev/null"]
            if first != "configure":
                steps.reverse()
            for step in steps + ["configure >/dev/null"]:
                done, _ = in_tree(source, project, fakes, log, command=step)
                check(done.returncode == 0, "{!r} after {} first fails: {}".format(step, first, done.stderr))
            done, ran = in_tree(source, project, fakes, log)
            check(ran == 0, "with {} first, configure still runs CMake {} times".format(first, ran))
            for name, value in settings.items():
                held = cached(os.path.join(project, "build"), name)
                check(held == value, "with {} first the tree holds {}={!r}, not {!r}".format(first, name, held, value))
            shutil.rmtree(project)
    print("README's build settings: {} lines, kept by the scripts".format(len(given)))


# A test program that scripts/test runs as user nobody: it makes a temporary
# file where TMPDIR says, notes the folder it runs from and the owner and mode
# of its TMPDIR, and passes.
FAKE_UNPRIVILEGED_TEST = """#!/bin/sh
file=$(mktemp) || exit 1
rm -f "$file"
dirname "$0" >> "{log}/ran-from"
stat -c '%U %a' "$TMPDIR" >> "{log}/nobody-tmpdir"
echo "[  PASSED  ] 1 test."
"""

# A stand-in for ctest that does what the suite does: it makes a program in a
# temporary folder and runs it. It notes the TMPDIR it was given.
FAKE_CTEST = """#!/bin/sh
echo "${{TMPDIR:-}}" >> "{log}/ctest-tmpdir"
dir=$(mktemp -d) || exit 1
cp /bin/true "$dir/program" && "$dir/program"
status=$?
rm -rf "$dir"
exit $status
"""

# (case, root's TMPDIR: None for none, the mode of a folder under /var/tmp, or
#  IN_TMP for one inside /tmp; /tmp mounted noexec; the TMPDIR ctest gets:
#  the one given, none, or OWN, a folder of its own under /var/tmp)
IN_TMP = "in /tmp"
GIVEN = "given"
OWN = "own"
UNPRIVILEGED_CASES = [
    ("TMPDIR unset", None, False, None),
    ("root's TMPDIR private (mode 700)", 0o700, False, GIVEN),
    ("/tmp mounted noexec, TMPDIR elsewhere with a space in its name", 0o755, True, GIVEN),
    ("/tmp mounted noexec, TMPDIR unset", None, True, OWN),
    ("/tmp mounted noexec, root's TMPDIR private", 0o700, True, GIVEN),
    ("/tmp mounted noexec, TMPDIR inside it", IN_TMP, True, OWN),
]


def make_test_checkout(source, root, programs):
    """A checkout under root with scripts/test and build-tree.sh, a setup that
    notes it ran, the programs run as nobody, and stand-ins for cmake and
    ctest in root/bin; root/log is where they all write."""
    os.chmod(root, 0o755)
    log = os.path.join(root, "log")
    os.makedirs(log)
    os.chmod(log, 0o1777)
    make_fakes(os.path.join(root, "bin"), {"cmake": "#!/bin/sh\n", "ctest": FAKE_CTEST.format(log=log)})
    checkout = os.path.join(root, "checkout")
    make_fakes(os.path.join(checkout, "scripts"), {"setup": '#!/bin/sh\ntouch "$0.ran"\n'})
    for name in ("test", "build-tree.sh"):
        shutil.copy2(os.path.join(source, "scripts", name), os.path.join(checkout, "scripts", name))
    for program in programs:
        path = os.path.join(checkout, "build", program)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(FAKE_UNPRIVILEGED_TEST.format(log=log))
        os.chmod(path, 0o755)
    return checkout, log


def log_lines(log, name):
    path = os.path.join(log, name)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def check_unprivileged_runs(source):
    """As root, scripts/test runs its tests of refused permissions again as
    user nobody from a copy in a temporary folder: whatever root's TMPDIR and
    /tmp are like, they run and can make temporary files in a folder that is
    nobody's alone, and the folder goes afterwards. The whole suite (ctest)
    runs with a TMPDIR where programs can run: the one given, or when that
    one (or /tmp) is mounted noexec, a folder of its own under /var/tmp that
    goes afterwards. Each case mounts a /tmp of its own; their checkouts are
    under /var/tmp, which stays runnable when /tmp is mounted noexec."""
    if os.geteuid() != 0:
        print("scripts/test's runs as user nobody: not root, left out")
        return
    with open(os.path.join(source, "scripts", "test"), encoding="utf-8") as f:
        programs = re.findall(r'^\s*"(tests/[^:"]+):', f.read(), re.MULTILINE)
    if not check(programs, "scripts/test names no test to run as user nobody"):
        return
    for case, given, noexec, wanted in UNPRIVILEGED_CASES:
        root = tempfile.mkdtemp(prefix="vt-scripts-", dir="/var/tmp")
        try:
            checkout, log = make_test_checkout(source, root, programs)
            env = {key: value for key, value in os.environ.items() if key not in ("TMPDIR", "VT_SANITIZE")}
            env["PATH"] = os.path.join(root, "bin") + os.pathsep + os.environ["PATH"]
            if given == IN_TMP:
                env["TMPDIR"] = "/tmp/temp dir"
            elif given is not None:
                env["TMPDIR"] = os.path.join(root, "temp dir")
                os.makedirs(env["TMPDIR"])
                os.chmod(env["TMPDIR"], given)
            # A /tmp of the case's own, whatever the machine's is like.
            made = 'mkdir "$TMPDIR" && ' if given == IN_TMP else ""
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount -t tmpfs -o {} tmpfs /tmp && {}exec "$@"'.format("noexec" if noexec else "exec", made),
                       "sh", "bash", os.path.join(checkout, "scripts", "test")]
            done = subprocess.run(command, cwd=checkout, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=120)
            if not check(done.returncode == 0, "{}: scripts/test exits {}:\n{}{}".format(
                    case, done.returncode, done.stdout, done.stderr)):
                continue
            folders = set(log_lines(log, "ran-from"))
            check(len(folders) == 1 and not any(os.path.exists(folder) for folder in folders),
                  "{}: the programs ran from {}, which is left behind".format(case, folders))
            modes = set(log_lines(log, "nobody-tmpdir"))
            check(modes == {"nobody 700"}, "{}: the tests as nobody had a TMPDIR of (owner, mode) {}".format(
                case, modes))
            ctest = log_lines(log, "ctest-tmpdir")
            if not check(len(ctest) == 1, "{}: ctest ran {} times".format(case, len(ctest))):
                continue
            if wanted == OWN:
                check(ctest[0].startswith("/var/tmp/") and not os.path.exists(ctest[0]),
                      "{}: ctest's TMPDIR is {!r}, not a folder under /var/tmp removed afterwards".format(
                          case, ctest[0]))
            else:
                expected = env.get("TMPDIR", "") if wanted == GIVEN else ""
                check(ctest[0] == expected, "{}: ctest's TMPDIR is {!r}, not {!r}".format(case, ctest[0], expected))
        finally:
            shutil.rmtree(root, ignore_errors=True)
    print("scripts/test's runs as user nobody and ctest's TMPDIR: {} cases".format(len(UNPRIVILEGED_CASES)))
    check_no_runnable_folder(source, programs)


def check_no_runnable_folder(source, programs):
    """With /tmp and /var/tmp mounted noexec and TMPDIR unset, scripts/test
    says to set TMPDIR before it does anything else. (The checkout stays
    runnable through a bind mount that hides under the noexec /tmp.)"""
    root = tempfile.mkdtemp(prefix="vt-scripts-", dir="/var/tmp")
    try:
        checkout, log = make_test_checkout(source, root, programs)
        env = {key: value for key, value in os.environ.items() if key not in ("TMPDIR", "VT_SANITIZE")}
        env["PATH"] = "/tmp/case/bin" + os.pathsep + os.environ["PATH"]
        hide = ('mount -t tmpfs -o noexec tmpfs /tmp && mkdir /tmp/case && mount --bind "$1" /tmp/case'
                ' && mount -t tmpfs -o noexec tmpfs /var/tmp && cd /tmp/case/checkout && exec bash scripts/test')
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", hide, "sh", root],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        check(done.returncode != 0 and "set TMPDIR to a folder where programs can run" in done.stderr,
              "with no runnable temporary folder scripts/test exits {}, saying {!r}".format(
                  done.returncode, done.stderr))
        check(not os.path.exists(os.path.join(checkout, "scripts", "setup.ran")) and not log_lines(log, "ctest-tmpdir"),
              "with no runnable temporary folder scripts/test still sets up or tests")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("scripts/test with no runnable temporary folder: says what to set")


def check_configure_quiet(source, work):
    done = subprocess.run(["cmake", "-S", source, "-B", os.path.join(work, "whole"), "-G", "Ninja",
                           "-DVT_WERROR=ON", "-DVT_BUILD_BENCH=ON"],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    if not check(done.returncode == 0, "configuring the project fails:\n" + done.stdout + done.stderr):
        return
    output = done.stdout + done.stderr
    noise = [line for line in output.splitlines() if "Could NOT find" in line or line.startswith("CMake Warning")]
    check(not noise, "configuring the project prints:\n" + "\n".join(noise))
    print("configure: {} lines, none about a missing package".format(len(output.splitlines())))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    with tempfile.TemporaryDirectory() as work:
        check_setup(args.source, work)
        check_setup_waits(args.source, work)
        check_build_tree(args.source, work)
        check_tree_made_elsewhere(args.source, work)
        check_recipe(args.source, work)
        check_signing_folder(args.source, work)
        check_readme_settings(args.source, work)
        check_configure_quiet(args.source, work)
        check_unprivileged_runs(args.source)
    if failures:
        sys.exit("{} check(s) failed".format(len(failures)))
    print("scripts: all checks passed")


if __name__ == "__main__":
    main()
