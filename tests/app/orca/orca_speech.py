#!/usr/bin/python3
"""What Orca says over the demo account's screens, read from its own log.

Starts Orca (speech going only to its debug log) and the application in demo
mode in a desktop session of their own (a virtual X server, a session bus,
an accessibility bus and home folders made for the run), acts as a keyboard
user does (keys through xdotool; AT-SPI only to put the focus on a named
control, as a screen reader's own navigation would), and after each step
waits for Orca to say what that step must be told (for as long as Orca
works at it, within a bound), so that a loaded machine only makes the run
slower. Its waits read Orca's log; the application's tree is looked at
once per check, never polled, since Orca needs the application's answers
in the meantime.

    orca_speech.py <vellumtide executable> [--log FILE]

VT_ORCA_ONLY=unopened runs only the last part: the sign-in and a web link
with nothing on the computer to open the browser.

Orca allows one instance per user, whatever the session: started with
--replace it kills every other one, and started without it, it gives way
to any that runs. So this run never replaces anything: it is skipped while
an Orca of the user runs, runs of its own wait for one another, and at the
end it stops only the processes it started (its own process group and
whatever carries its run's mark in its environment), also when it fails,
times out or is interrupted.

Exit status: 0 when every step was spoken as it must be, 1 when one was not,
77 (skipped, with one line saying why) when a tool or the real fixtures are
missing or another Orca is running.
"""

import argparse
import contextlib
import fcntl
import importlib.util
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty
import uuid

SKIP = 77
ROLE = "VT_ORCA_ROLE"        # "keeper": the run's process group; "inner": inside its session
WATCH = "VT_ORCA_WATCH"      # the keeper's end of a pipe the outer process holds open
MARK = "VT_ORCA_RUN"         # in the environment of every process the run starts

# Bounds, generous: they only matter when something never happens.
STEP_LIMIT = float(os.environ.get("VT_ORCA_STEP_LIMIT", "20"))   # what one step must hear
RUN_LIMIT = 600      # one run, start to end
BUDGET = 1700        # the whole test, waiting for another run included (CTest's TIMEOUT is 1800)
HERE = os.path.dirname(os.path.abspath(__file__))


# ---- outside the session: skip, wait our turn, run, clean up ---------------

def missingTool():
    for tool in ("orca", "xdotool", "xvfb-run", "Xvfb", "dbus-run-session", "pgrep"):
        if not shutil.which(tool):
            return f"{tool} is not installed: skipped"
    if importlib.util.find_spec("pyatspi") is None:
        return "pyatspi (python3-pyatspi) is not installed: skipped"
    return None


def sharedDir():
    """The folder of real fixtures, found as the C++ tests find it
    (tests/support/RealFixtures.h): $VT_SHARED_DIR, else "shared" beside the checkout."""
    named = os.environ.get("VT_SHARED_DIR")
    if named:
        return named
    return os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "..", "shared")


def realFixtures():
    return os.path.join(sharedDir(), "fixtures", "real")


def missingRealFixtures():
    """The one line every test gives when it skips for want of the real fixtures."""
    folder = realFixtures()
    if os.path.isdir(folder):
        return None
    return f"no real fixtures at {folder}: set VT_SHARED_DIR to the folder holding fixtures/real"


def otherOrcas():
    """Orca's own test for another instance: any process of the user named orca."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [int(p) for p in found.stdout.split()]


@contextlib.contextmanager
def ourTurn(end):
    """Runs of this test by the same user take turns: two Orcas of one user
    cannot run at once. Yields False when the other run had not ended by `end`."""
    path = os.path.join(tempfile.gettempdir(), f"vt-orca-speech-{os.getuid()}.lock")
    with open(path, "a") as lock:
        told = False
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > end:
                    yield False
                    return
                if not told:
                    print("(another run of this test is going on: waiting for it to end)", flush=True)
                    told = True
                time.sleep(0.5)
        try:
            yield True
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


class Stopped(Exception):
    pass


def stopOnSignal(signum, frame):
    raise Stopped(f"stopped by signal {signum}")


def outer(arguments):
    for missing in (missingTool(), missingRealFixtures()):
        if missing:
            print(missing)
            return SKIP
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stopOnSignal)
    end = time.monotonic() + BUDGET
    try:
        with ourTurn(end - RUN_LIMIT) as turn:
            if not turn:
                print("another run of this test went on too long: skipped")
                return SKIP
            others = otherOrcas()
            if others:
                print(f"Orca is running (pid {', '.join(map(str, others))}) and allows one per user: "
                      "skipped, to leave it alone")
                return SKIP
            # On a loaded machine the AT-SPI registry may time out registering
            # with its own bus, and then nothing is ever listed: no fault of the
            # program, so such a run is made again while time is left.
            for attempt in range(3):
                code, output = isolatedRun(arguments, min(RUN_LIMIT, end - time.monotonic()))
                if code == 0 or "Couldn't connect to accessibility bus" not in output:
                    break
                if end - time.monotonic() < RUN_LIMIT / 2:
                    break
                print(f"(the accessibility bus did not answer: run {attempt + 2})", flush=True)
            return code
    except Stopped as why:
        print(f"FAILED {why}")
        return 1


def isolatedRun(arguments, limit):
    """One run in a process group of its own, led by a keeper that stops the
    whole group when the run ends or when this process goes away."""
    environment = dict(os.environ)
    for name in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS",
                 "XAUTHORITY", "SESSION_MANAGER"):
        environment.pop(name, None)
    watch, held = os.pipe()
    environment.update({ROLE: "keeper", WATCH: str(watch), MARK: uuid.uuid4().hex})
    keeper = subprocess.Popen([sys.executable, os.path.abspath(__file__)] + arguments, env=environment,
                              start_new_session=True, pass_fds=(watch,),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    os.close(watch)
    output = []

    def relay():
        for line in keeper.stdout:
            output.append(line)
            print(line, end="", flush=True)

    relaying = threading.Thread(target=relay, daemon=True)
    relaying.start()
    try:
        keeper.wait(limit)
    except subprocess.TimeoutExpired:
        print(f"FAILED the run did not end within {limit:.0f} s: stopped", flush=True)
    except Stopped as why:
        print(f"({why}: the run's processes are stopped)", flush=True)
        raise
    finally:
        os.close(held)  # the keeper stops the group
        try:
            keeper.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(keeper.pid, signal.SIGKILL)  # the keeper's group: this run's alone
            keeper.wait()
        relaying.join(10)
    return (keeper.returncode if keeper.returncode in (0, SKIP) else 1), "".join(output)


# ---- the keeper: leads the run's process group and ends it -----------------

def ours(mark):
    """The processes this run started: in the keeper's group, or carrying the
    run's mark (a bus daemon may start a service in a session of its own)."""
    group = os.getpgrp()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            if fields[0] == "Z":
                continue
            if int(fields[2]) == group:
                found.append(int(entry))
                continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if f"{MARK}={mark}".encode() in f.read().split(b"\0"):
                    found.append(int(entry))
        except (OSError, ValueError):
            continue
    return found


def stopAll(mark):
    for signum, bound in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
        end = time.monotonic() + bound
        left = ours(mark)
        for pid in left:
            with contextlib.suppress(OSError):
                os.kill(pid, signum)
        while left and time.monotonic() < end:
            time.sleep(0.1)
            left = ours(mark)
        if not left:
            return


def keeper(arguments):
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    mark = os.environ[MARK]
    watch = int(os.environ.pop(WATCH))
    gone = threading.Event()

    def watchOuter():
        while os.read(watch, 1):
            pass
        gone.set()

    threading.Thread(target=watchOuter, daemon=True).start()
    environment = dict(os.environ)
    environment[ROLE] = "inner"
    # The accessibility bus's socket goes in the runtime folder, else in
    # ~/.cache/at-spi: shared there, the bus of another session started
    # meanwhile (another test's) takes its place, and Orca or the registry
    # finds no bus. A folder of this run's own keeps it apart.
    runtime = tempfile.mkdtemp(prefix="vt-orca-runtime-")
    environment["XDG_RUNTIME_DIR"] = runtime
    run = subprocess.Popen(["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
                            sys.executable, os.path.abspath(__file__)] + arguments,
                           env=environment, pass_fds=())
    while run.poll() is None and not gone.wait(0.2):
        pass
    stopAll(mark)
    run.wait()
    shutil.rmtree(runtime, ignore_errors=True)
    return run.returncode if run.returncode in (0, SKIP) else 1


# ---- inside the session: the accessibility tree -----------------------------

def pyatspi():
    import pyatspi as module  # only inside: it connects to the bus on import
    return module


def waitUntil(condition, limit=STEP_LIMIT, pause=0.1):
    """condition()'s first truthy answer within limit seconds, else None."""
    end = time.monotonic() + limit
    while True:
        try:
            got = condition()
        except Exception:  # an element gone while asked
            got = None
        if got or time.monotonic() > end:
            return got
        time.sleep(pause)


def application(name, limit=60):
    def listed():
        desktop = pyatspi().Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        return None
    app = waitUntil(listed, limit, 0.2)
    if app is None:
        raise RuntimeError(f"{name} never appeared on the accessibility bus")
    return app


def find(root, wanted, depth=0):
    """The first showing element under root for which wanted(element) holds;
    tables are not entered (their cells are many and read through the table)."""
    atspi = pyatspi()
    if root is None or depth > 60:
        return None
    try:
        if not root.getState().contains(atspi.STATE_SHOWING) and depth > 1:
            return None
        if wanted(root):
            return root
        if root.getRole() == atspi.ROLE_TABLE:
            return None
        for index in range(root.childCount):
            hit = find(root.getChildAtIndex(index), wanted, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # an element gone while walking
        return None
    return None


def focused(app):
    atspi = pyatspi()
    return find(app, lambda e: e.getRole() != atspi.ROLE_FRAME and e.getState().contains(atspi.STATE_FOCUSED))


def identity(element):
    return None if element is None else (getattr(element, "path", None) or id(element))


# ---- keys -------------------------------------------------------------------

SPEECH = None  # Orca's log, once Orca runs
ORCA = None    # Orca's process, once it runs

def key(*keys):
    # The X server keeps the keys in order: nothing to wait for between them.
    for k in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)


def moveFocus(app, keyName, here=None):
    """Presses the key once Orca has caught up with the focus (`here`, else
    the focused element), and waits for Orca to move its focus. A person
    waits to hear where they are before the next key; Orca drops a focus
    change it gets to only after the focus has moved on.

    Both waits read Orca's log and ask the application nothing: a poll of
    its tree costs it hundreds of calls a second, and on a loaded machine
    Orca's own calls then wait behind them until Orca gives the window up
    for dead and says nothing of the new focus."""
    here = here or focused(app)
    if here is not None:
        name, role = here.name or "", here.getRoleName()
        waitUntil(lambda: SPEECH.follows(name, role))
    moves = SPEECH.moves()
    key(keyName)
    if waitUntil(lambda: SPEECH.moves() > moves) is None:
        # Orca never moved: whether the focus did is the tree's to say.
        waitUntil(lambda: identity(focused(app)) not in (None, identity(here)), pause=0.5)


def tabTo(app, wanted, what, limit=40, keyName="Tab"):
    """Tab (or Shift+Tab), as a keyboard user does, until the focus is on what wanted() holds for."""
    for _ in range(limit):
        here = focused(app)
        if here is not None and wanted(here):
            return here
        moveFocus(app, keyName, here)
    raise RuntimeError(f"Tab never reached {what}")


# ---- Orca's speech, as it is logged -----------------------------------------

class Speech:
    """Orca's debug log, read as Orca writes it. The log is a terminal to
    Orca, so that it writes each line at once instead of when its buffer
    fills; every line is also kept in the log file."""

    # SPEECH OUTPUT: 'text' [voice=...]{'established': False}
    LINE = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:voice=\S+ ?)?\{")
    # ORCA: Changing locusOfFocus from [push button | A] to [radio button | B]. Notify: True
    LOCUS = re.compile(r"Changing locusOfFocus from .* to \[(.*)\]\. Notify")

    def __init__(self, log):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.file = open(log, "w", encoding="utf-8")
        self.lines = []
        self.spoken = []
        self.locus = None  # where Orca last put its focus: "role | name"
        self.locusMoves = 0
        self.lastLine = time.monotonic()
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for raw in complete:
                text = raw.decode("utf-8", "replace").rstrip("\r")
                self.file.write(text + "\n")
                self.file.flush()
                said = self.LINE.search(text)
                locus = self.LOCUS.search(text)
                with self.lock:
                    self.lines.append(text)
                    self.lastLine = time.monotonic()
                    if said:
                        self.spoken.append(said.group(1))
                    if locus:
                        self.locus = locus.group(1)
                        self.locusMoves += 1

    def mark(self):
        with self.lock:
            return len(self.spoken)

    def since(self, mark):
        with self.lock:
            return self.spoken[mark:]

    def moves(self):
        """How often Orca has moved its focus so far."""
        with self.lock:
            return self.locusMoves

    def follows(self, name, role):
        """Whether Orca's focus is on the element named `name` (else of the
        role `role`); on a table, Orca's focus is one of its cells."""
        with self.lock:
            locus = self.locus
        if locus is None:
            return False
        if role == "table" and locus.startswith("table cell |"):
            return True
        return locus.endswith(f"| {name}") if name else locus.startswith(f"{role} |")

    def quiet(self):
        """Seconds since Orca last wrote to its log."""
        with self.lock:
            return time.monotonic() - self.lastLine

    def logged(self, text):
        with self.lock:
            return any(text in line for line in self.lines)


def waitForOrca(condition, pause=0.1):
    """condition()'s first truthy answer, waited for as long as Orca works:
    Orca at a backlog of events on a loaded machine is slow, not wrong. The
    wait ends at STEP_LIMIT once Orca has written nothing for that long, and
    at three times STEP_LIMIT in any case; else None."""
    start = time.monotonic()
    while True:
        try:
            got = condition()
        except Exception:  # an element gone while asked
            got = None
        waited = time.monotonic() - start
        if got or waited > 3 * STEP_LIMIT or (waited > STEP_LIMIT and SPEECH.quiet() > STEP_LIMIT):
            return got
        time.sleep(pause)


class Steps:
    """Each step: an action, what Orca must say after it, what it must not
    say, and optionally a state to reach; the step waits for what it must
    hear (as long as Orca works at it) and then for the state. An expected
    pattern may be a function, asked after the action (for a name known
    only then)."""

    def __init__(self, speech):
        self.speech = speech
        self.failures = []

    def run(self, name, action, expected=(), ready=None, quiet=()):
        mark = self.speech.mark()
        action()
        # A pattern asked of the application is asked again only now and
        # then: looking at the log every 0.1 s must not keep it busy.
        asked = {"at": None, "patterns": None}

        def patterns():
            if asked["at"] is None or time.monotonic() - asked["at"] > 2:
                asked["at"] = time.monotonic()
                asked["patterns"] = [p() if callable(p) else p for p in expected]
            return asked["patterns"]

        heard = lambda: patterns() is not None and all(
            re.search(p, " | ".join(self.speech.since(mark))) for p in patterns())
        waitForOrca(heard)
        if ready is not None and waitUntil(ready, pause=0.5) is None:
            self.failures.append(f"{name}: the screen never got there")
        lines = self.speech.since(mark)
        print(f"== {name}")
        for text in lines:
            print(f"   SPEECH OUTPUT: '{text}'")
        joined = " | ".join(lines)
        try:
            asked["at"] = None
            wanted = patterns()
        except Exception as error:  # the element named is gone
            wanted = []
            self.failures.append(f"{name}: what must be heard is unknown: {error}")
        for pattern in wanted:
            if not re.search(pattern, joined):
                self.failures.append(f"{name}: nothing Orca said matches /{pattern}/")
        for pattern in quiet:
            if re.search(pattern, joined):
                self.failures.append(f"{name}: said what it must not, /{pattern}/")
        sys.stdout.flush()


# ---- the run inside the session ---------------------------------------------

def sessions(home):
    """A few real Claude Code sessions (the shared fixtures) for the Sessions page to list."""
    source = os.path.join(realFixtures(), "claude_code")
    project = os.path.join(home, ".claude", "projects", "-home-demo-orca")
    os.makedirs(project)
    names = ["claude-code-transcripts/sample_session.jsonl", "claude-code-log/representative_messages.jsonl",
             "claude-code-log/edge_cases.jsonl", "agent-sessions/small.jsonl"]
    for index, name in enumerate(names):
        shutil.copy(os.path.join(source, name),
                    os.path.join(project, f"0a1b2c3d-0000-4000-8000-00000000000{index}.jsonl"))


def inner(arguments):
    parser = argparse.ArgumentParser()
    parser.add_argument("executable")
    parser.add_argument("--log", default=None)
    args = parser.parse_args(arguments)

    place = tempfile.mkdtemp(prefix="vt-orca-")
    log = args.log or os.path.join(place, "orca-debug.log")
    environment = dict(os.environ)
    for folder in ("home", "runtime", "config", "data", "cache", "orca"):
        os.makedirs(os.path.join(place, folder), exist_ok=True)
    os.chmod(os.path.join(place, "runtime"), 0o700)
    sessions(os.path.join(place, "home"))
    environment.update({
        "HOME": os.path.join(place, "home"),
        "XDG_RUNTIME_DIR": os.path.join(place, "runtime"),
        "XDG_CONFIG_HOME": os.path.join(place, "config"),
        "XDG_DATA_HOME": os.path.join(place, "data"),
        "XDG_CACHE_HOME": os.path.join(place, "cache"),
        "GSETTINGS_BACKEND": "memory",
        "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC",
    })
    global SPEECH
    speech = SPEECH = Speech(log)
    # Orca's speech goes to its log alone; its own windows stay shut. No
    # --replace: that would kill every Orca of the user.
    said = os.path.join(place, "orca-output.txt")
    with open(said, "w") as output:
        reader = subprocess.Popen(
            ["orca", "-u", os.path.join(place, "orca"), "--debug-file", speech.path,
             "-d", "speech", "-d", "braille", "-d", "braille-monitor", "-d", "main-window", "-d", "splash-window"],
            env=environment, stdout=output, stderr=subprocess.STDOUT)
    global ORCA
    ORCA = reader
    # Its listeners are registered once it starts its event loop.
    started = waitUntil(lambda: reader.poll() is not None or speech.logged("ORCA: Starting registry"), 60)
    if reader.poll() is not None:
        with open(said) as output:
            why = output.read().strip()
        if "Another screen reader process" in why:
            print("an Orca of this user started meanwhile, and Orca allows one per user: skipped, to leave it alone")
            return SKIP
        print(f"FAILED Orca did not start: {why}")
        return 1
    if not started:
        print("FAILED Orca did not start its event loop within 60 s")
        return 1

    app_environment = dict(environment)
    # The appearance the run is asked for (VT_APPEARANCE=dark), else light.
    app_environment.update({"VT_DEMO": "1", "VT_REDUCE_MOTION": "1",
                            "VT_APPEARANCE": os.environ.get("VT_APPEARANCE", "light"),
                            "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                            "NO_AT_BRIDGE": "1"})
    program = subprocess.Popen([args.executable], env=app_environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    steps = Steps(speech)
    try:
        app = application("Vellumtide")
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vellumtide$"],
                                capture_output=True, text=True, check=True).stdout.split()[0]
        steps.run("The window comes to the front",
                  lambda: subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True),
                  [r"\bVellumtide\b"])
        if os.environ.get("VT_ORCA_ONLY") != "unopened":
            drive(app, steps)
            program = failingDemo(program, args.executable, app_environment, steps)
        program = nothingToOpenWith(program, args.executable, app_environment, steps, place)
    except Exception as error:  # reported with what was spoken so far
        steps.failures.append(f"the run stopped: {error}")
    finally:
        # Only what this run started; the keeper sees to anything left.
        for process in (program, reader):
            process.terminate()
            try:
                process.wait(15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    print(f"(Orca's log: {log})")
    for failure in steps.failures:
        print("FAILED " + failure)
    return 1 if steps.failures else 0


def drive(app, steps):
    """The walk, step by step: what is done, what Orca must say after it
    (regular expressions over the step's speech joined by " | "), what it
    must not, and where the screen must get to."""
    atspi = pyatspi()
    is_role = lambda e, *roles: e.getRole() in roles
    chip = lambda e: is_role(e, atspi.ROLE_PUSH_BUTTON, atspi.ROLE_RADIO_BUTTON, atspi.ROLE_TOGGLE_BUTTON)
    table = lambda e: is_role(e, atspi.ROLE_TABLE, atspi.ROLE_TABLE_CELL)
    shows = lambda wanted: (lambda: find(app, wanted))
    offerAccept = lambda e: chip(e) and (e.name or "").startswith("Accept")
    threshold = lambda e: chip(e) and re.fullmatch(r"\$\d+", e.name or "") is not None
    checked = lambda e: e.getState().contains(atspi.STATE_CHECKED)
    submission = lambda e: chip(e) and "details" in (e.description or "")
    refresh = lambda e: is_role(e, atspi.ROLE_PUSH_BUTTON) and e.name == "Refresh"
    searchField = lambda e: is_role(e, atspi.ROLE_ENTRY, atspi.ROLE_TEXT) and (e.name or "").startswith("Search")
    count = r"\b\d+ selected"  # "N selected", with " · about …" once estimated
    refreshed = r"(^|\| )notification Refreshed\."  # the page's announcer
    whereAmI = r"return\s*\| Refresh push button\."  # KP_Enter's echo, then what Orca holds
    chosen = lambda: focused(app)

    def focusOn(wanted):
        """A state to reach: the focus on an element `wanted` holds for, in one look at the tree."""
        def ready():
            here = chosen()
            return here is not None and wanted(here)
        return ready

    def spokenName():
        """The focused control's name, as a pattern: known only once it is there."""
        here = chosen()
        if here is None or not here.name:
            raise RuntimeError("nothing named has the focus")
        return re.escape(here.name)

    namedFocus = lambda: spokenName() + r"\.? (\| )?[a-z ]*(button|link|tab|text)\b"

    steps.run("Sessions page", lambda: key("ctrl+2"), ready=shows(lambda e: is_role(e, atspi.ROLE_TABLE)))

    # The source filter chips, one radio group: Tab lands on the chosen one,
    # the arrows move the choice.
    steps.run("Tab to the chosen source chip",
              lambda: tabTo(app, lambda e: chip(e) and e.name.startswith("All"), "the All chip"),
              [r"All\. \| selected radio button"])
    steps.run("Right chooses the next chip", lambda: moveFocus(app, "Right"),
              [lambda: spokenName() + r"\. \| selected radio button"],
              ready=focusOn(lambda e: not e.name.startswith("All") and checked(e)))
    steps.run("Left: All again", lambda: moveFocus(app, "Left"), [r"All\. \| selected radio button"],
              ready=focusOn(lambda e: e.name.startswith("All") and checked(e)))

    # Choosing rows with the keys and with "Select eligible": the whole choice is counted.
    steps.run("Tab into the table", lambda: tabTo(app, table, "the sessions table"))
    steps.run("Space on a row", lambda: key("space"), [r"\b1 selected"])
    steps.run("Ctrl+Down, Ctrl+Space on the next row", lambda: key("ctrl+Down", "ctrl+space"), [r"\b2 selected"])
    steps.run("Ctrl+A", lambda: key("ctrl+a"), [count])
    steps.run("Down: the next row alone", lambda: key("Down"), [r"\b1 selected"])
    # Nothing is eligible in demo mode (no estimates are asked): the button is
    # pressed only where it can be.
    eligible = find(app, lambda e: chip(e) and e.name == "Select eligible")
    if eligible is not None and eligible.getState().contains(atspi.STATE_ENABLED):
        steps.run("Tab to Select eligible",
                  lambda: tabTo(app, lambda e: chip(e) and e.name == "Select eligible", "Select eligible"))
        steps.run("Space on Select eligible", lambda: key("space"), [count])

    # A search with a choice made changes what is shown, not the choice: no count.
    steps.run("Shift+Tab to the search field",
              lambda: tabTo(app, searchField, "the search field", keyName="shift+Tab"), [r"Search"])
    steps.run("A search, then erased", lambda: key("z", "z", "BackSpace", "BackSpace"),
              [r"(^|\| )z( \||$)"], quiet=[count, r"Nothing selected"])
    steps.run("Shift+Tab away from the search", lambda: moveFocus(app, "shift+Tab"),
              [lambda: spokenName()], quiet=[count, r"Nothing selected"])

    # The Dashboard's Refresh: the same named button before and after its
    # wait, and the end of the wait heard.
    steps.run("Ctrl+1: the Dashboard's first control, named", lambda: moveFocus(app, "ctrl+1"),
              [namedFocus], ready=shows(offerAccept))
    steps.run("Tab to Refresh", lambda: tabTo(app, refresh, "Refresh"))
    steps.run("Where am I on Refresh", lambda: key("KP_Enter"), [whereAmI])
    steps.run("Space on Refresh", lambda: key("space"), [refreshed])
    steps.run("Where am I after the wait", lambda: key("KP_Enter"), [whereAmI])

    # Ctrl+5 from it: Payouts' focused control, named. The page's own load
    # is nobody's Refresh: nothing is said of it.
    steps.run("Ctrl+5 from Refresh: Payouts", lambda: moveFocus(app, "ctrl+5"),
              [namedFocus], ready=shows(threshold), quiet=[refreshed])
    steps.run("Tab to Payouts' Refresh", lambda: tabTo(app, refresh, "Refresh"))
    steps.run("Where am I on Payouts' Refresh, loaded", lambda: key("KP_Enter"), [whereAmI])
    steps.run("Space on Payouts' Refresh", lambda: key("space"), [refreshed])
    steps.run("Where am I after Payouts' wait", lambda: key("KP_Enter"), [whereAmI])

    # The threshold chips, one radio group: Tab lands on the chosen $25, Right chooses $50.
    steps.run("Tab to the chosen threshold chip", lambda: tabTo(app, lambda e: threshold(e) and checked(e),
                                                                    "the chosen threshold chip"),
              [r"\$25\. \| selected radio button"])
    steps.run("Right chooses the next threshold", lambda: moveFocus(app, "Right"),
              [r"\$50\. \| selected radio button"],
              ready=focusOn(lambda e: e.name == "$50" and checked(e)))
    steps.run("Left: $25 again", lambda: moveFocus(app, "Left"), [r"\$25\. \| selected radio button"],
              ready=focusOn(lambda e: e.name == "$25" and checked(e)))
    # Two changes in a row, the keys as fast as the X server takes them:
    # each is saved in place, and the toast of the last one is heard.
    steps.run("Right, Right: $100", lambda: key("Right", "Right"), [r"set to \$100\b"],
              ready=focusOn(lambda e: e.name == "$100" and checked(e)))
    steps.run("Left, Left from $100: $25", lambda: key("Left", "Left"), [r"Payout threshold set to \$25\b"],
              ready=focusOn(lambda e: e.name == "$25" and checked(e)))
    thresholdBursts(app, steps, focusOn, checked)

    # The payout-name editor is heard as it opens: the field's name, not only the key.
    change = lambda e: is_role(e, atspi.ROLE_PUSH_BUTTON) and e.name == "Change"
    steps.run("Shift+Tab to Change", lambda: tabTo(app, change, "Change", keyName="shift+Tab"), [r"Change"])
    steps.run("Space on Change: the name field", lambda: key("space"), [r"Name on the gift card"],
              ready=focusOn(lambda e: e.name == "Name on the gift card"))
    steps.run("Escape: Change again", lambda: moveFocus(app, "Escape"), [r"Change"])

    # A submission row that opens and closes.
    steps.run("Submissions", lambda: key("ctrl+4"), ready=shows(submission))
    steps.run("Tab to a submission row", lambda: tabTo(app, submission, "a submission row"))
    steps.run("Space opens it", lambda: key("space"), [r"(^|\| )expanded"])
    steps.run("Space closes it", lambda: key("space"), [r"(^|\| )collapsed"])

    sessionsPointerSteps(app, steps)


def sessionsPointerSteps(app, steps):
    """The Sessions table by pointer and by Ctrl+A: a drag chooses the rows it
    passes, from a choice of several rows and from one (its details open);
    Ctrl+A in a table a search leaves empty keeps the choice; leaving the page
    just after a choice says no empty notification."""
    atspi = pyatspi()
    table = lambda e: e.getRole() == atspi.ROLE_TABLE
    searchField = lambda e: e.getRole() in (atspi.ROLE_ENTRY, atspi.ROLE_TEXT) and (e.name or "").startswith("Search")
    emptyNotification = r"(^|\| )notification\.?\s*(\||$)"

    def rowPlace(row):
        """The screen point of a row's first cell, as the table lays it out now."""
        found = find(app, table)
        cell = found.queryTable().getAccessibleAt(row, 0)
        box = cell.queryComponent().getExtents(atspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def drag(first, last):
        """Button down over one row, moves over the next ones, up over the last:
        each place taken before the button goes down, as a hand aims."""
        places = [rowPlace(r) for r in range(first, last + 1)]
        x, y = places[0]
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"], check=True)
        for x, y in places[1:]:
            time.sleep(0.3)
            subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def click(row):
        x, y = rowPlace(row)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)

    steps.run("Sessions again", lambda: key("ctrl+2"), ready=lambda: find(app, table))
    steps.run("Tab into the table", lambda: tabTo(app, lambda e: e.getRole() in (atspi.ROLE_TABLE, atspi.ROLE_TABLE_CELL),
                                                   "the sessions table"))
    steps.run("Ctrl+A: every row", lambda: key("ctrl+a"), [r"\b[2-9] selected"])
    steps.run("A drag over three rows from all chosen", lambda: drag(0, 2), [r"\b3 selected"],
              quiet=[r"\b1 selected", emptyNotification])
    steps.run("A click on one row: its details", lambda: click(0), [r"\b1 selected"])
    steps.run("A drag over three rows from one chosen", lambda: drag(0, 2), [r"\b3 selected"],
              quiet=[r"\b[124-9] selected", emptyNotification])

    # The button held on a row while the keys take the focus away and back:
    # its release never comes while the keys choose, yet what they choose is
    # said at once, and the release later says nothing more.
    def holdThenTabAway():
        x, y = rowPlace(3)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"], check=True)
        moveFocus(app, "Tab")
        moveFocus(app, "shift+Tab")

    steps.run("The button held on the last row, Tab and Shift+Tab", holdThenTabAway)
    steps.run("Shift+Up twice, the button still held", lambda: key("shift+Up", "shift+Up"), [r"\b3 selected"])
    steps.run("The button let go", lambda: subprocess.run(["xdotool", "mouseup", "1"], check=True),
              quiet=[r"\b[124-9] selected", emptyNotification])

    # Ctrl+A where a search shows no row: nothing chosen changes, nothing is said of it.
    steps.run("Shift+Tab to the search field",
              lambda: tabTo(app, searchField, "the search field", keyName="shift+Tab"), [r"Search"])
    steps.run("A search no row matches", lambda: key("z", "z", "q", "q"),
              ready=lambda: find(app, table).queryTable().nRows == 0)
    steps.run("Tab to the empty table, Ctrl+A", lambda: (moveFocus(app, "Tab"), key("ctrl+a")),
              quiet=[r"Nothing selected", r"\b\d+ selected"])
    steps.run("Shift+Tab, the search erased: the three rows still chosen",
              lambda: (moveFocus(app, "shift+Tab"), key("ctrl+a", "BackSpace")),
              quiet=[r"Nothing selected"],
              ready=lambda: find(app, lambda e: (e.name or "").startswith("3 selected")))

    # The page left a moment after a choice, with Orca behind with its events
    # (held for a few seconds, as on a loaded machine): the announcer it gets
    # to late still reads as the choice, never as an empty notification
    # (Orca may also drop the showing as outdated by the page's hiding).
    steps.run("Tab to the table", lambda: moveFocus(app, "Tab"))

    def chooseAndLeaveWhileOrcaLags():
        os.kill(ORCA.pid, signal.SIGSTOP)
        try:
            key("Down")
            time.sleep(1)
            key("ctrl+1")
            time.sleep(2)
        finally:
            os.kill(ORCA.pid, signal.SIGCONT)

    steps.run("Down, Ctrl+1 a second later, Orca behind", chooseAndLeaveWhileOrcaLags,
              [r"Refresh push button"], quiet=[emptyNotification])


def thresholdBursts(app, steps, focusOn, checked):
    """Quick bursts on the threshold row, from $25 with its chip focused.
    Orca drops a focus change it gets to only after the focus moved on, and
    in the flood of updates a burst brings it drops the toasts: the outcome
    is heard all the same, when the burst ends on a chip it passed and when
    it ends where it began."""
    steps.run("Right, Right, Left from $25: $50, passed on the way",
              lambda: key("Right", "Right", "Left"),
              [r"\$50\. \| selected radio button.*Payout threshold set to \$50\."],
              ready=focusOn(lambda e: e.name == "$50" and checked(e)))
    steps.run("Left, Right from $50: back at $50", lambda: key("Left", "Right"),
              [r"Payout threshold set to \$50\."],
              ready=focusOn(lambda e: e.name == "$50" and checked(e)))
    steps.run("Left: $25 again", lambda: moveFocus(app, "Left"), [r"Payout threshold set to \$25\."],
              ready=focusOn(lambda e: e.name == "$25" and checked(e)))


# ---- the demo account whose loads fail: "Try again" heard --------------------

def failingDemo(previous, executable, environment, steps):
    """Stops the demo run `previous`, starts one whose every load fails, walks
    its failed blocks and returns it (for the caller to stop)."""
    program, app = ownRun(previous, executable, dict(environment, VT_DEMO_STATE="error"), steps, "The failing demo")
    driveFailedBlocks(app, steps)
    return program


def driveFailedBlocks(app, steps):
    """"Try again" on each page's failed block, pressed with Space: "Trying…"
    is heard as it starts and then the block's message when it fails again,
    also when Orca gets to "Trying…" only after the retry has failed (Orca
    held meanwhile, as on a loaded machine); the block is read with its
    message when the focus comes to it."""
    atspi = pyatspi()
    tryAgain = lambda e: e.getRole() == atspi.ROLE_PUSH_BUTTON and e.name == "Try again"
    message = r"Can't reach Vellumtide\. Check your connection and try again\."
    trying = r"(^|\| )notification Trying…"
    failedAgain = r"(^|\| )notification " + message
    # The page's voice, which says the failure when the retry has ended: a
    # page is built anew on each visit, so only this visit's retry names it.
    saidAgain = lambda e: e.getRole() == atspi.ROLE_NOTIFICATION and re.match(message, e.name or "")

    def pressWhileOrcaLags():
        os.kill(ORCA.pid, signal.SIGSTOP)
        try:
            key("space")
            if waitUntil(lambda: find(app, saidAgain), pause=0.5) is None:
                raise RuntimeError("the retry never failed again")
        finally:
            os.kill(ORCA.pid, signal.SIGCONT)

    for page, keyName, title in (("Dashboard", "ctrl+1", "Your dashboard couldn't load"),
                                 ("Submissions", "ctrl+4", "Your submissions couldn't load"),
                                 ("Payouts", "ctrl+5", "Your payouts couldn't load")):
        steps.run(f"{page}, failed", lambda k=keyName: key(k), ready=lambda: find(app, tryAgain))
        steps.run(f"Tab to {page}'s Try again", lambda: tabTo(app, tryAgain, "Try again"),
                  [re.escape(title), message])
        steps.run(f"Space on {page}'s Try again, failing again before Orca gets to it", pressWhileOrcaLags,
                  [trying + r".*" + failedAgain],
                  ready=lambda: find(app, lambda e: tryAgain(e) and e.getState().contains(atspi.STATE_FOCUSED)))
        steps.run(f"Space on {page}'s Try again, failing again", lambda: key("space"), [trying + r".*" + failedAgain],
                  ready=lambda: find(app, lambda e: tryAgain(e) and e.getState().contains(atspi.STATE_FOCUSED)))


# ---- nothing to open the browser with: sign-in and a web link told --------

def ownRun(previous, executable, environment, steps, name):
    """Stops the run `previous` and starts the application anew in
    `environment`, its window in front (the step "`name` comes to the
    front"); returns its process and its accessible application."""
    previous.terminate()
    previous.wait(15)
    program = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop = pyatspi().Registry.getDesktop(0)

    def ours():
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "Vellumtide" and app.get_process_id() == program.pid:
                return app
        return None
    app = waitUntil(ours, 60, 0.2)
    if app is None:
        raise RuntimeError(f"{name}: the application never appeared on the accessibility bus")
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid),
                             "--name", "^Vellumtide$"], capture_output=True, text=True, check=True).stdout.split()[0]
    # Shown active already, it may be announced before this step listens.
    steps.run(f"{name} comes to the front",
              lambda: subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True))
    return program, app


def nothingToOpenWith(previous, executable, environment, steps, place):
    """With no xdg-open and no browser on the path: signing in says that
    sign-in could not open and leaves the focus on its button; the payouts
    page's web link tells why with the address to copy, on "Copy address".
    Returns the last run started, for the caller to stop."""
    atspi = pyatspi()
    button = lambda name: (lambda e: e.getRole() == atspi.ROLE_PUSH_BUTTON and e.name == name)
    focusedOn = lambda app, wanted: (lambda: (lambda here: here is not None and wanted(here))(focused(app)))
    empty = os.path.join(place, "no-browser")
    os.makedirs(empty, exist_ok=True)
    bare = dict(environment, PATH=empty)
    for name in ("BROWSER", "DEFAULT_BROWSER"):
        bare.pop(name, None)

    # Signed out, outside demo mode; whatever it asks of the service goes
    # nowhere past this machine.
    signedOut = dict(bare, https_proxy="http://127.0.0.1:9", HTTPS_PROXY="http://127.0.0.1:9",
                     http_proxy="http://127.0.0.1:9", HTTP_PROXY="http://127.0.0.1:9")
    signedOut.pop("VT_DEMO", None)
    program, app = ownRun(previous, executable, signedOut, steps, "The signed-out window")
    signIn = button("Sign in with Vellumtide")
    steps.run("Tab to Sign in", lambda: tabTo(app, signIn, "Sign in"), [r"Sign in with Vellumtide"])
    steps.run("Space on Sign in, nothing to open the browser", lambda: key("space"),
              [r"(^|\| )notification Couldn't open sign-in\. Try again\."],
              ready=focusedOn(app, signIn))

    program, app = ownRun(program, executable, bare, steps, "The demo")
    link = lambda e: e.getRole() in (atspi.ROLE_PUSH_BUTTON, atspi.ROLE_LINK) and \
        (e.name or "").startswith("Open payouts on ")
    copy = button("Copy address")
    steps.run("Payouts", lambda: key("ctrl+5"), ready=lambda: find(app, link))
    steps.run("Tab to Open payouts", lambda: tabTo(app, link, "Open payouts"), [r"Open payouts on "])
    steps.run("Space on Open payouts, nothing to open the browser", lambda: key("space"),
              [r"Copy address", r"(^|\| )notification Couldn't open the link in your browser\."],
              ready=focusedOn(app, copy))
    steps.run("Space on Copy address", lambda: key("space"), [r"(^|\| )notification Address copied\."])
    steps.run("Escape closes the note", lambda: key("Escape"), [r"Open payouts on "],
              ready=focusedOn(app, link))
    return program


if __name__ == "__main__":
    role = os.environ.get(ROLE)
    if role == "inner":
        sys.exit(inner(sys.argv[1:]))
    if role == "keeper":
        sys.exit(keeper(sys.argv[1:]))
    sys.exit(outer(sys.argv[1:]))
