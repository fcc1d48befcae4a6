#!/usr/bin/python3
"""What Orca says over the demo account's screens, read from its own log.

Starts Orca (speech going only to its debug log) and the application in demo
mode under a virtual X server and a session bus of their own, acts as a
keyboard user does (keys through xdotool; AT-SPI only to put the focus on a
named control, as a screen reader's own navigation would), then reads every
"SPEECH OUTPUT" line Orca logged during each step and checks it for what
that step must be told.

    orca_speech.py <vellumtide executable> [--log FILE]

Exit status: 0 when every step was spoken as it must be, 1 when one was not,
77 when Orca, xdotool, Xvfb or dbus-run-session is missing.
"""

import argparse
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INNER = "VT_ORCA_INNER"
SKIP = 77


def outer(arguments):
    for tool in ("orca", "xdotool", "xvfb-run", "dbus-run-session"):
        if not shutil.which(tool):
            print(f"{tool} is not installed: skipped")
            return SKIP
    environment = dict(os.environ)
    for name in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
        environment.pop(name, None)
    environment[INNER] = "1"
    command = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
               "/usr/bin/python3", os.path.abspath(__file__)] + arguments
    # On a loaded machine the AT-SPI registry may time out registering with
    # its own bus, and then nothing is ever listed: no fault of the program,
    # so such a run is made again (twice at most).
    for attempt in range(3):
        run = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout, end="")
        if run.returncode == 0 or "Couldn't connect to accessibility bus" not in run.stdout:
            break
        print(f"(the accessibility bus did not answer: run {attempt + 2})")
    return run.returncode


# ---- the accessibility tree, as a screen reader's navigation finds it -------

def pyatspi():
    import pyatspi as module  # only inside: it connects to the bus on import
    return module


def application(name, limit=60):
    atspi = pyatspi()
    end = time.monotonic() + limit
    while time.monotonic() < end:
        desktop = atspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise RuntimeError(f"{name} never appeared on the accessibility bus")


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


def waitFor(root, wanted, what, limit=15):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        hit = find(root, wanted)
        if hit is not None:
            return hit
        time.sleep(0.2)
    raise RuntimeError(f"never found {what}")


def role(name):
    atspi = pyatspi()
    return {"table": atspi.ROLE_TABLE, "page tab": atspi.ROLE_PAGE_TAB,
            "push button": atspi.ROLE_PUSH_BUTTON, "radio button": atspi.ROLE_RADIO_BUTTON}[name]


def focused(app):
    atspi = pyatspi()
    return find(app, lambda e: e.getRole() != atspi.ROLE_FRAME and e.getState().contains(atspi.STATE_FOCUSED))


def tabTo(app, wanted, what, limit=40):
    """Tab, as a keyboard user does, until the focus is on what wanted() holds for."""
    for _ in range(limit):
        here = focused(app)
        if here is not None and wanted(here):
            return here
        key("Tab")
    raise RuntimeError(f"Tab never reached {what}")


# ---- keys and steps --------------------------------------------------------

def key(*keys):
    for k in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
        time.sleep(0.6)


class Steps:
    """Each step's time span, so that Orca's timestamped lines fall into it."""

    def __init__(self):
        self.spans = []

    def run(self, name, action, expected, settle=1.5):
        start = datetime.datetime.now()
        action()
        time.sleep(settle)
        self.spans.append((name, start, datetime.datetime.now(), expected))


def speech(log):
    """(time, text) of every SPEECH OUTPUT line in Orca's debug log."""
    out = []
    line = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(voice=\S+)?\{")
    today = datetime.date.today()
    with open(log, encoding="utf-8", errors="replace") as f:
        for text in f:
            m = line.match(text)
            if m:
                at = datetime.datetime.combine(today, datetime.time.fromisoformat(m.group(1)))
                out.append((at, m.group(2)))
    return out


def sessions(home):
    """A few real Claude Code sessions (the shared fixtures) for the Sessions page to list."""
    shared = os.environ.get("VT_SHARED_DIR")
    if not shared:
        raise RuntimeError("VT_SHARED_DIR names no folder of shared fixtures")
    source = os.path.join(shared, "fixtures", "real", "claude_code")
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
    for folder in ("home", "runtime", "config", "data", "orca"):
        os.makedirs(os.path.join(place, folder), exist_ok=True)
    os.chmod(os.path.join(place, "runtime"), 0o700)
    sessions(os.path.join(place, "home"))
    environment.update({
        "HOME": os.path.join(place, "home"),
        "XDG_RUNTIME_DIR": os.path.join(place, "runtime"),
        "XDG_CONFIG_HOME": os.path.join(place, "config"),
        "XDG_DATA_HOME": os.path.join(place, "data"),
        "GSETTINGS_BACKEND": "memory",
        "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC",
    })
    # Orca's speech goes to its log alone; its own windows stay shut.
    reader = subprocess.Popen(
        ["orca", "--replace", "-u", os.path.join(place, "orca"), "--debug-file", log,
         "-d", "speech", "-d", "braille", "-d", "braille-monitor", "-d", "main-window", "-d", "splash-window"],
        env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app_environment = dict(environment)
    app_environment.update({"VT_DEMO": "1", "VT_REDUCE_MOTION": "1", "VT_APPEARANCE": "light",
                            "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                            "NO_AT_BRIDGE": "1"})
    time.sleep(4)  # Orca registers its listeners
    program = subprocess.Popen([args.executable], env=app_environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    steps = Steps()
    failures = []
    try:
        app = application("Vellumtide")
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vellumtide$"],
                                capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        time.sleep(2)
        drive(app, steps)
    except Exception as error:  # reported with what was spoken so far
        failures.append(f"the run stopped: {error}")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        time.sleep(1)
        reader.send_signal(signal.SIGTERM)
        try:
            reader.wait(15)
        except subprocess.TimeoutExpired:
            reader.kill()

    said = speech(log)
    for name, start, end, expected in steps.spans:
        lines = [text for at, text in said if start <= at <= end]
        print(f"== {name}")
        for text in lines:
            print(f"   SPEECH OUTPUT: '{text}'")
        joined = " | ".join(lines)
        for pattern in expected:
            if not re.search(pattern, joined):
                failures.append(f"{name}: nothing said matches /{pattern}/")
    print(f"(Orca's log: {log})")
    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


def drive(app, steps):
    atspi = pyatspi()
    is_role = lambda e, *roles: e.getRole() in roles
    chip = lambda e: is_role(e, atspi.ROLE_PUSH_BUTTON, atspi.ROLE_RADIO_BUTTON, atspi.ROLE_TOGGLE_BUTTON)
    table = lambda e: is_role(e, atspi.ROLE_TABLE, atspi.ROLE_TABLE_CELL)

    steps.run("Sessions page", lambda: key("ctrl+2"), [])
    waitFor(app, lambda e: is_role(e, atspi.ROLE_TABLE), "the sessions table")

    # The source filter chips: the chosen one says so.
    steps.run("Tab to the chosen source chip",
              lambda: tabTo(app, lambda e: chip(e) and e.name.startswith("All"), "the All chip"),
              [r"All\. \| selected radio button"])
    steps.run("Tab to the next chip", lambda: key("Tab"), [r"\| not selected radio button"])
    steps.run("Space chooses it", lambda: key("space"), [r"(^|\| )selected radio button"])
    steps.run("Shift+Tab, Space: All again", lambda: key("shift+Tab", "space"), [r"(^|\| )selected radio button"])

    # Choosing rows with the keys and with "Select eligible".
    steps.run("Tab into the table", lambda: tabTo(app, table, "the sessions table"), [])
    steps.run("Space on a row", lambda: key("space"), [r"\b1 selected"])
    steps.run("Ctrl+Down, Ctrl+Space on the next row", lambda: key("ctrl+Down", "ctrl+space"), [r"\b2 selected"])
    steps.run("Ctrl+A", lambda: key("ctrl+a"), [r"\b\d+ selected"])
    steps.run("Down: the next row alone", lambda: key("Down"), [r"\b1 selected"])
    # Nothing is eligible in demo mode (no estimates are asked): the button is
    # pressed only where it can be.
    eligible = find(app, lambda e: chip(e) and e.name == "Select eligible")
    if eligible is not None and eligible.getState().contains(atspi.STATE_ENABLED):
        steps.run("Tab to Select eligible",
                  lambda: tabTo(app, lambda e: chip(e) and e.name == "Select eligible", "Select eligible"), [])
        steps.run("Space on Select eligible", lambda: key("space"), [r"\b\d+ selected"])

    # The dashboard's tab with its badge, and an offer's Accept.
    steps.run("Dashboard", lambda: key("ctrl+1"), [])
    steps.run("Tab to the Dashboard tab",
              lambda: tabTo(app, lambda e: is_role(e, atspi.ROLE_PAGE_TAB) and e.name == "Dashboard", "the tab"),
              [r"Dashboard page tab\. \| \d+ offers?\."])
    steps.run("Tab to an offer's Accept",
              lambda: tabTo(app, lambda e: chip(e) and e.name.startswith("Accept"), "an Accept button"),
              [r"Accept offer, [^|]+, \$\d+\.\d\d push button"])

    # The threshold chips on Payouts.
    steps.run("Payouts", lambda: key("ctrl+5"), [])
    steps.run("Tab to a threshold chip",
              lambda: tabTo(app, lambda e: chip(e) and re.fullmatch(r"\$\d+", e.name or "") is not None,
                            "a threshold chip"),
              [r"\$\d+\. \| (not )?selected radio button"])

    # A submission row that opens and closes.
    steps.run("Submissions", lambda: key("ctrl+4"), [])
    steps.run("Tab to a submission row",
              lambda: tabTo(app, lambda e: chip(e) and "details" in (e.description or ""), "a submission row"), [])
    steps.run("Space opens it", lambda: key("space"), [r"(^|\| )expanded"])
    steps.run("Space closes it", lambda: key("space"), [r"(^|\| )collapsed"])


if __name__ == "__main__":
    if os.environ.get(INNER):
        sys.exit(inner(sys.argv[1:]))
    sys.exit(outer(sys.argv[1:]))
