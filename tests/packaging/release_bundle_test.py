#!/usr/bin/env python3
"""The release as a user gets it: built by scripts/release, unpacked into a
temporary folder by the self-updater's own code (which runs its "--version"
health check), and started from there.

  - every library an object of the bundle needs is either in the base system
    (packaging/bundle.py) or resolves inside the bundle;
  - "--version" answers exactly "Vellumtide <version>";
  - the program starts on the offscreen platform in demo mode, maps its
    window, loads no library the bundle ships and no Qt plugin from outside
    the bundle, draws with the bundle's fonts, registers its desktop entry
    (Exec at the unpacked program) and the vellumtide:// default handler in a
    temporary home, and quits cleanly;
  - on X11, the entry passes desktop-file-validate, and a vellumtide://
    address opened through generic xdg-open (no desktop named) and through
    gio reaches the running copy;
  - where a private mount namespace can be had (unshare), "--version" and
    the starts on the offscreen platform, on X11 (Xvfb) and on Wayland
    (headless weston) run with every library that is neither in the bundle
    nor in the base packages (packaging/bundle.py, with what they depend on,
    as dpkg lists them here) replaced by an empty file, and the system's Qt
    plugins and fonts hidden: what a minimal desktop system provides.

  release_bundle_test.py --source <checkout> --program <built vellumtide> --unpacker <vt_release_unpack>
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import time

START_LIMIT = 90  # seconds; a safety limit for a hung start, not a speed check

from checks import check, failures


def build_archive(source, program, out):
    done = subprocess.run([os.path.join(source, "scripts", "release"), "--build-dir", os.path.dirname(program),
                           "--executable", program, "--out", out], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("scripts/release failed:\n" + done.stdout + done.stderr)
    return done.stdout.split()[-1]


def unpack(archive, destination, unpacker, version):
    """Unpacks with the self-updater's own code, which also runs its health
    check ("--version") on the unpacked program; the entries are checked here
    first."""
    with tarfile.open(archive, "r:gz") as tar:
        for member in tar.getmembers():
            check(member.name == "Vellumtide" or member.name.startswith("Vellumtide/"),
                  "archive entry outside the bundle: " + member.name)
            check(member.isfile() or member.isdir(), "archive entry that is not a file or folder: " + member.name)
            expected = 0o755 if member.isdir() or member.name == "Vellumtide/bin/vellumtide" else 0o644
            check(member.mode == expected, "{}: mode {:o}, not {:o}".format(member.name, member.mode, expected))
    os.makedirs(destination)
    done = subprocess.run([unpacker, archive, destination, version], capture_output=True, text=True,
                          env=clean_environment({}))
    if done.returncode != 0:
        sys.exit("the self-updater's unpacking and check refuse the release: " + done.stderr)
    return os.path.join(destination, "Vellumtide")


def elf_objects(bundle):
    for folder, _, files in os.walk(bundle):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def check_libraries(bundle, contents):
    """Every DT_NEEDED of every object is base or resolves into the bundle,
    and nothing any of them needs is missing."""
    shipped = set(os.listdir(os.path.join(bundle, contents.LIBRARY_FOLDER)))
    objects = list(elf_objects(bundle))
    check(len(objects) > len(contents.QT_PLUGINS) + 1, "the bundle holds its libraries")
    environment = clean_environment({})
    for path in objects:
        where = contents.resolved(path, environment)
        for name in contents.needed(path):
            if contents.is_base(name):
                continue
            found = where.get(name)
            check(found and os.path.realpath(found).startswith(bundle + os.sep),
                  "{} needs {}, found at {} instead of inside the bundle".format(path, name, found))
        # What base libraries need in turn comes from the system; at run time
        # a library the bundle ships is already loaded by then (the start
        # below checks that), so only a missing one matters here.
        for name, found in where.items():
            check(found is not None, "{}: {} not found".format(path, name))
    return shipped


# The bundle's plugins each platform must load: the platform itself and, on
# Wayland, the shell integration without which no window gets a role (it
# would still count as shown, so the window alone does not tell).
PLATFORM_PLUGINS = {
    "offscreen": ["platforms/libqoffscreen.so"],
    "xcb": ["platforms/libqxcb.so"],
    "wayland": ["platforms/libqwayland-generic.so", "wayland-shell-integration/libxdg-shell.so"],
}


class Xvfb:
    """A virtual X server on a free display, for the xcb platform."""

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                                         "1280x800x24"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            raise OSError("Xvfb did not start")
        return ("xcb", {"DISPLAY": ":" + number})

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()


class Weston:
    """A headless Wayland compositor, for the wayland platform."""

    def __init__(self, root):
        self.runtime = os.path.join(root, "weston")

    def __enter__(self):
        os.makedirs(self.runtime, mode=0o700)
        environment = clean_environment({"XDG_RUNTIME_DIR": self.runtime})
        self.process = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=wayland-vt",
                                         "--idle-time=0", "--no-config"], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime, "wayland-vt")
        if not wait_for(lambda: os.path.exists(socket_path), self.process):
            raise OSError("weston did not start")
        # An absolute WAYLAND_DISPLAY: the program's own runtime folder is another.
        return ("wayland", {"WAYLAND_DISPLAY": socket_path})

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()


class SessionBus:
    """A private D-Bus session bus, as a desktop session has one (gio talks
    to it when it launches a program); its address, for the environment."""

    def __enter__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.process.stdout.readline().strip()
        if not address:
            raise OSError("dbus-daemon did not start")
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()


def clean_environment(extra):
    """What the desktop gives a program: nothing that points the loader or Qt elsewhere."""
    keep = ("PATH", "LANG", "LC_ALL", "TZ")
    environment = {k: v for k, v in os.environ.items() if k in keep}
    environment.update(extra)
    return environment


def soname(path):
    output = subprocess.run(["readelf", "--dynamic", "--wide", path], capture_output=True, text=True).stdout
    match = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", output)
    return match.group(1) if match else os.path.basename(path)


def mapped_files(pid):
    files = set()
    with open("/proc/{}/maps".format(pid)) as maps:
        for line in maps:
            parts = line.split(None, 5)
            if len(parts) == 6 and parts[5].startswith("/"):
                files.add(parts[5].strip().replace(" (deleted)", ""))
    return files


def ask(socket_path, request):
    """One request to the running application's single-instance socket."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(2)
            s.connect(socket_path)
            s.sendall(request.encode() + b"\n")
            if request != "ping":
                return ""
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(64)
                if not chunk:
                    break
                answer += chunk
            return answer.decode().strip()
    except OSError:
        return None


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_for(condition, process):
    limit = time.monotonic() + START_LIMIT
    while time.monotonic() < limit and process.poll() is None:
        if condition():
            return True
        time.sleep(0.1)
    return False


# Where the dynamic loader and Qt look for libraries and plugins.
LIBRARY_FOLDERS = ("/lib", "/lib64", "/lib32", "/libx32", "/usr/lib", "/usr/lib64", "/usr/lib32", "/usr/libx32",
                   "/usr/local/lib")


def libraries_beyond_base(bundle, contents):
    """Every shared object under the library folders (by its real path) that
    neither the base packages nor the bundle hold: what a minimal desktop
    system may lack."""
    allowed = {os.path.realpath(f) for f in contents.base_files()}
    found = set()
    for top in sorted({os.path.realpath(f) for f in LIBRARY_FOLDERS if os.path.isdir(f)}):
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.realpath(os.path.join(folder, name))
                if contents.SHARED_OBJECT.fullmatch(name) and os.path.isfile(path) and path not in allowed \
                        and not path.startswith(bundle + os.sep):
                    found.add(path)
    return sorted(found)


def hidden_command(bundle, contents, root, program):
    """The program started in a private mount namespace where every library
    beyond the base system and the bundle is an empty file, and the system's
    Qt plugins and the fonts the bundle carries are empty folders."""
    hidden = libraries_beyond_base(bundle, contents)
    listing = os.path.join(root, "hidden-libraries.txt")
    with open(listing, "w", encoding="utf-8") as f:
        f.writelines(path + "\n" for path in hidden)
    empty = os.path.join(root, "empty")
    os.makedirs(empty, exist_ok=True)
    try:
        plugins = contents.qt_plugin_folder()
    except contents.BundleError:
        plugins = None
    folders = [f for f in [plugins] + [font[0] for font in contents.FONTS] if f and os.path.isdir(f)]
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hidden_run.py")
    command = unshare() + [sys.executable, runner, listing, empty] + folders + ["--", program]
    return command, len(hidden)


def unshare():
    """A private mount namespace: root needs no user namespace for one."""
    return ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--mount"]


def namespace_available(root):
    """Whether this machine gives us a private mount namespace to bind in."""
    probe = os.path.join(root, "probe")
    open(probe, "w").close()
    try:
        return subprocess.run(unshare() + ["mount", "--bind", "/dev/null", probe],
                              capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def run_version(command, environment, version):
    done = subprocess.run(command + ["--version"], env=environment, capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=30)
    check(done.returncode == 0 and done.stdout == "Vellumtide {}\n".format(version).encode(),
          "--version answered {!r} (status {}, errors {!r})".format(done.stdout, done.returncode, done.stderr[-500:]))


def smoke_start(label, command, bundle, shipped, root, home=None, display=None):
    """Starts the unpacked program (in a fresh home unless one is given) on a
    display (platform name and its variables; offscreen by default); returns
    what is in the home afterwards."""
    print("-- start " + label)
    home = home or os.path.join(root, label, "home")
    runtime = os.path.join(root, label, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700)
    platform, display_variables = display or ("offscreen", {})
    environment = clean_environment(dict(display_variables, **{
        "HOME": home, "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": platform, "VT_DEMO": "1",
        "QT_LOGGING_RULES": "vt.fonts.debug=true;vt.signin.info=true",
    }))
    socket_path = os.path.join(runtime, "vellumtide", "instance")
    output = os.path.join(root, label, "output.txt")
    with open(output, "wb") as log:
        process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, cwd=root)
    try:
        mapped = wait_for(lambda: ask(socket_path, "ping") == "pong mapped", process)
        check(mapped, label + ": the window never mapped")
        if mapped:
            loaded = {os.path.realpath(p) for p in mapped_files(process.pid)}
            print("   plugins loaded: " + " ".join(sorted(os.path.relpath(p, bundle) for p in loaded
                                                      if p.startswith(os.path.join(bundle, "plugins")))))
            for plugin in PLATFORM_PLUGINS[platform]:
                check(os.path.join(bundle, "plugins", plugin) in loaded,
                      "{}: the bundle's {} is not loaded".format(label, plugin))
            for path in sorted(mapped_files(process.pid)):
                inside = os.path.realpath(path).startswith(bundle + os.sep)
                if inside or not re.search(r"\.so(\.\d+)*$", path):
                    continue
                check("/plugins/" not in path, "{}: a Qt plugin from outside the bundle: {}".format(label, path))
                check(soname(path) not in shipped,
                      "{}: loaded the system's {} though the bundle ships it".format(label, path))
        entry = os.path.join(home, ".local/share/applications/vellumtide.desktop")
        mimeapps = os.path.join(home, ".config/mimeapps.list")
        # Unquoted: generic xdg-open runs the first word of Exec as it stands.
        exec_line = "\nExec={} %u\n".format(os.path.join(bundle, "bin", "vellumtide"))
        handler = "\nx-scheme-handler/vellumtide=vellumtide.desktop\n"
        registered = wait_for(lambda: exec_line in read(entry) and handler in "\n" + read(mimeapps), process)
        check(registered, "{}: the start registered no entry running {} as the vellumtide:// handler:\n{}\n{}".format(
            label, os.path.join(bundle, "bin", "vellumtide"), read(entry), read(mimeapps)))
        if registered and platform == "xcb":
            check_openers(label, entry, environment, output, process)
        check(ask(socket_path, "quit") is not None, label + ": the quit request was not taken")
        try:
            status = process.wait(START_LIMIT)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "{}: ended with status {}".format(label, status))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(output, encoding="utf-8", errors="replace") as f:
        said = f.read()
    fonts = os.path.join(bundle, "share", "fonts")
    check('Inter from "{}/'.format(fonts) in said and 'Material Icons from "{}/'.format(fonts) in said,
          label + ": the fonts did not come from the bundle:\n" + said)
    if failures:
        print(said)
    written = []
    for folder, _, files in os.walk(home):
        written += [os.path.relpath(os.path.join(folder, name), home) for name in files]
    return sorted(written)


# What the running copy logs when a vellumtide:// address reaches it with no
# sign-in waiting (the demo account never waits for one).
CALLBACK_ARRIVED = "ignored a sign-in callback with no attempt waiting"


def check_openers(label, entry, environment, output, process):
    """The registered entry is valid, and a vellumtide:// address opened the
    ways a browser hands it on reaches the running copy: through xdg-open in
    its generic mode (no known desktop: window managers such as i3 or sway)
    and through gio."""
    validated = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    check(validated.returncode == 0 and not validated.stdout.strip(),
          "{}: desktop-file-validate finds fault with the entry:\n{}{}".format(label, validated.stdout, read(entry)))
    # What a window manager's session gives: a display, a bus, no desktop name.
    opener_environment = {k: v for k, v in environment.items()
                          if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_LOGGING_RULES")}
    address = "vellumtide://auth/callback?code=c0de&state=5tate"
    for number, opener in enumerate((["xdg-open", address], ["gio", "open", address]), start=1):
        done = subprocess.run(opener, env=opener_environment, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=START_LIMIT)
        arrived = wait_for(lambda: read(output).count(CALLBACK_ARRIVED) >= number, process)
        check(done.returncode == 0 and arrived,
              "{}: {} handed the address on with status {} ({}), and the running copy {}".format(
                  label, opener[0], done.returncode, (done.stdout + done.stderr).strip(),
                  "got it" if arrived else "never got it"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--unpacker", required=True, help="vt_release_unpack")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.source, "packaging"))
    import bundle as contents

    root = tempfile.mkdtemp(prefix="vt-release-test-")
    try:
        archive = build_archive(args.source, os.path.abspath(args.program), os.path.join(root, "dist"))
        version = re.search(r"Vellumtide-(.+)-linux-", os.path.basename(archive)).group(1)
        bundle = os.path.realpath(unpack(archive, os.path.join(root, "unpacked"), args.unpacker, version))
        size = sum(os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(bundle) for n in names)
        print("archive {} bytes, unpacked {} bytes".format(os.path.getsize(archive), size))
        shipped = check_libraries(bundle, contents)
        for package in ("fonts-inter", "fonts-material-design-icons-iconfont", "libqt6core6", "libicu72"):
            check(os.path.isfile(os.path.join(bundle, contents.DOC_FOLDER, package, "copyright")),
                  "no licence of {} in the bundle".format(package))
        print("bundled libraries: " + " ".join(sorted(shipped)))

        program = os.path.join(bundle, "bin", "vellumtide")
        run_version([program], clean_environment({}), version)
        written = smoke_start("plain", [program], bundle, shipped, root)
        print("a start wrote under the home: " + ", ".join(written))

        # Moved as a whole, as the self-updater's swap moves it: it still
        # runs, and its next start points the entry at the new place.
        moved = os.path.join(root, "moved", "Vellumtide")
        os.makedirs(os.path.dirname(moved))
        os.rename(bundle, moved)
        run_version([os.path.join(moved, "bin", "vellumtide")], clean_environment({}), version)
        smoke_start("moved", [os.path.join(moved, "bin", "vellumtide")], moved, shipped, root,
                    home=os.path.join(root, "plain", "home"))
        os.rename(moved, bundle)

        command = [program]
        if namespace_available(root):
            command, count = hidden_command(bundle, contents, root, program)
            print("-- with the {} libraries beyond the base packages ({}), Qt's plugins and the fonts "
                  "hidden".format(count, " ".join(contents.base_packages())))
            run_version(command, clean_environment({}), version)
            smoke_start("hidden", command, bundle, shipped, root)
        else:
            print("-- no private mount namespace here (unshare): the runs with the system's copies hidden "
                  "are plain runs")
        # The X11 and Wayland platforms with the plugins they load in turn.
        for label, tool, server in (("xcb", "Xvfb", Xvfb()), ("wayland", "weston", Weston(root))):
            if not shutil.which(tool):
                check(False, "{} is not installed (scripts/setup installs it)".format(tool))
                continue
            with server as display, SessionBus() as bus:
                smoke_start(label, command, bundle, shipped, root, display=(display[0], dict(display[1], **bus)))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        sys.exit("{} check(s) failed".format(len(failures)))
    print("release bundle: all checks passed")


if __name__ == "__main__":
    main()
