#!/usr/bin/env python3
"""End-to-end scenarios: the real tavrine on a virtual X server (run under tests/support/with-xvfb),
driven with xdotool and read with xclip and xprop. Each run gets its own temporary XDG homes.

    tavrine_e2e.py --tavrine BUILD/src/app/tavrine --library tests/e2e/library SCENARIO

The window manager scenarios also need --scene-helper (tests/helpers/X11SceneHelper.cpp), which paints
the window behind the panel and reads the screen's pixels; --screenshots DIR keeps the pictures it takes.
window-manager-focus-and-shape runs under openbox, trayless-window-stays-out-of-the-way under weston,
panel-focus-under-window-manager, toggle-focuses-covered-panel and panel-shows-in-place under the one
named by --window-manager (openbox, mutter, kwin_x11, xfwm4, i3, or weston nested on the X server).
slow-session-bus needs --tray-watcher (tests/helpers/TrayWatcherHelper.cpp), a tray's watcher on a
session bus of the scenario's own.

Exits 0 when the scenario passes, 1 when it fails, 77 (skipped) when a tool it needs is missing.
"""

import argparse
import ctypes
import json
import os
import re
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SKIPPED = 77
# Time for a debounced search and its answer to reach the panel, with room for a busy machine.
SEARCH_SETTLES = 2.0
PANEL = "^tavrine Search$"
TRAYLESS = "^tavrine$"
SETTINGS = "^tavrine Settings$"
CHOOSER = "^Choose Library$"


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


# How long a wait may take before it counts as a failure: generous, since a machine busy building
# may take many seconds to start tavrine or show a window; a wait ends as soon as its condition holds.
WAIT_LIMIT = 25.0


def wait_for(what, condition, timeout=WAIT_LIMIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def holds(what, condition, duration=0.6, interval=0.05):
    """The condition stays true for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not condition():
            raise Failure(f"{what} did not hold")
        time.sleep(interval)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=20)


def visible_windows(name):
    result = xdotool("search", "--onlyvisible", "--name", name)
    return result.stdout.split() if result.returncode == 0 else []


def is_visible(name):
    return bool(visible_windows(name))


def focused_window():
    result = xdotool("getwindowfocus")
    return result.stdout.strip() if result.returncode == 0 else ""


def focus(window):
    """Gives a window the keyboard focus and waits until the server says it has it."""
    def focused():
        xdotool("windowactivate", "--sync", window)
        xdotool("windowfocus", "--sync", window)
        return focused_window() == window
    wait_for(f"the focus on window {window}", focused)


def clipboard():
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
    return result.stdout if result.returncode == 0 else None


class Tavrine:
    """One tavrine with its own homes; more processes can be started with the same homes."""

    def __init__(self, executable, library):
        self.executable = executable
        self.library = library
        self.home = tempfile.mkdtemp(prefix="tavrine-e2e-")
        self.env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(self.home, name.lower())
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        self.env["HOME"] = self.home
        self.env["TAVRINE_COLOR_SCHEME"] = "light"
        # No desktop session: no tray and no D-Bus, so the tray-less window stands in.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.processes = []
        self.automation_setup = None
        self.scene_helper = None
        self.tray_watcher = None
        self.window_manager = None
        self.screenshots = None
        self.others = []

    def start(self, *arguments):
        """Starts a process whose standard error goes to a file (see stderr_of)."""
        index = len(self.processes)
        with open(os.path.join(self.home, f"stderr-{index}"), "w") as stderr:
            process = subprocess.Popen([self.executable, *arguments], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=stderr, text=True)
        process.index = index
        self.processes.append(process)
        return process

    def stderr_of(self, process):
        with open(os.path.join(self.home, f"stderr-{process.index}")) as stderr:
            return stderr.read()

    def other_stderr_of(self, process):
        with open(os.path.join(self.home, f"other-stderr-{process.index}")) as stderr:
            return stderr.read()

    def run(self, *arguments, timeout=20):
        return subprocess.run([self.executable, *arguments], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start_with_library(self):
        """Starts the first instance on the fixture library and waits until it is up."""
        process = self.start("--library", self.library)
        wait_for("the tray-less window", lambda: is_visible(TRAYLESS) or process.poll() is not None)
        if process.poll() is not None:
            raise Failure(f"tavrine ended at start with status {process.returncode}: {self.stderr_of(process)}")
        # The import of six files: give it a moment, so the first query has an index to search.
        time.sleep(0.5)
        return process

    def start_other(self, arguments, stdout=subprocess.DEVNULL, own_group=False):
        """Starts another program (a window manager, a helper) that is stopped with tavrine; its standard
        error goes to a file that a failure prints. With own_group, whatever it starts in turn (a
        session bus and the services on it) is stopped with it."""
        index = len(self.others)
        with open(os.path.join(self.home, f"other-stderr-{index}"), "w") as stderr:
            process = subprocess.Popen(arguments, env=self.env, stdout=stdout, stderr=stderr, text=True,
                                       start_new_session=own_group)
        process.own_group = own_group
        process.index = index
        process.name = os.path.basename(arguments[0])
        self.others.append(process)
        return process

    def stop_processes(self):
        for process in self.processes + self.others[::-1]:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if getattr(process, "own_group", False):
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    def stop(self):
        self.stop_processes()
        shutil.rmtree(self.home, ignore_errors=True)


def open_panel_with_hot_key():
    xdotool("key", "ctrl+shift+space")
    wait_for("the search panel after the hot key", lambda: is_visible(PANEL))


def search_and_copy(query, expected):
    xdotool("type", "--delay", "20", query)
    time.sleep(SEARCH_SETTLES)
    xdotool("key", "Return")
    wait_for(f"{expected!r} on the clipboard", lambda: clipboard() == expected)
    wait_for("the panel to hide after Return", lambda: not is_visible(PANEL))


def wait_until_found(query, expected, timeout=30.0):
    """Searches and copies until the entry is found: a slow start (a busy machine) may still be
    indexing the library when the first query is typed. Return without a result copies nothing and
    hides the panel, so each attempt starts afresh."""
    deadline = time.monotonic() + timeout
    while True:
        open_panel_with_hot_key()
        xdotool("type", "--delay", "20", query)
        time.sleep(SEARCH_SETTLES)
        xdotool("key", "Return")
        wait_for("the panel to hide after Return", lambda: not is_visible(PANEL))
        try:
            wait_for(f"{expected!r} on the clipboard", lambda: clipboard() == expected, timeout=2.0)
            return
        except Failure:
            if time.monotonic() > deadline:
                raise


# Scenarios ------------------------------------------------------------------------------------------

def hot_key_search_copies_the_selected_entry(app):
    app.start_with_library()
    open_panel_with_hot_key()
    search_and_copy("flush dns", "resolvectl flush-caches")
    # The next time the panel opens with an empty query and copies another entry.
    open_panel_with_hot_key()
    search_and_copy("zebra", "ZEBRA-42")


def keys_typed_right_after_the_hot_key_are_kept(app):
    app.start_with_library()
    # No pause between the hot key and the typing: the panel is not even mapped when they arrive.
    xdotool("key", "ctrl+shift+space", "type", "--delay", "1", "greeting")
    wait_for("the search panel", lambda: is_visible(PANEL))
    time.sleep(SEARCH_SETTLES)
    xdotool("key", "Return")
    wait_for("the script on the clipboard", lambda: clipboard() == 'print("hello from tavrine")')


def escape_hides_the_panel(app):
    app.start_with_library()
    open_panel_with_hot_key()
    xdotool("type", "--delay", "20", "quokka")
    time.sleep(0.5)
    xdotool("key", "Escape")
    wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))
    if clipboard() not in (None, ""):
        raise Failure(f"Escape put {clipboard()!r} on the clipboard")


def hot_key_while_open_keeps_the_query(app):
    app.start_with_library()
    open_panel_with_hot_key()
    xdotool("type", "--delay", "20", "containers")
    time.sleep(SEARCH_SETTLES)
    xdotool("key", "ctrl+shift+space")
    holds("the panel staying open", lambda: is_visible(PANEL))
    xdotool("key", "Return")
    wait_for("the kept query's entry on the clipboard", lambda: clipboard() == "docker ps --format '{{.Names}}'")


def details_copy_a_variant(app):
    app.start_with_library()
    # A click on a row that is not there yet opens nothing: wait until the entry is found.
    wait_until_found("tar archives", "tar -czf backup.tar.gz folder/")
    open_panel_with_hot_key()
    xdotool("type", "--delay", "20", "tar archives")
    time.sleep(SEARCH_SETTLES)
    # A click on the first row (below the header, inside the window's drag band) opens its details.
    window = visible_windows(PANEL)[0]
    xdotool("mousemove", "--window", window, "380", "90", "click", "1")
    time.sleep(0.5)
    # The first variant's copy button has the keyboard; Tab moves to the second's, Return copies it.
    # Without the overlay, Return would copy the first variant and hide the panel.
    xdotool("key", "Tab", "Return")
    try:
        wait_for("the second variant on the clipboard", lambda: clipboard() == "tar -xzf backup.tar.gz")
    except Failure as failure:
        raise Failure(f"{failure} (the clipboard holds {clipboard()!r}; the panel is "
                      f"{'open' if is_visible(PANEL) else 'hidden'})") from None
    holds("the panel staying open after a copy from the details", lambda: is_visible(PANEL))
    # Escape closes the details, and only the next one hides the panel.
    xdotool("key", "Escape")
    holds("the panel staying open after Escape closed the details", lambda: is_visible(PANEL))
    xdotool("key", "Escape")
    wait_for("the panel to hide after the second Escape", lambda: not is_visible(PANEL))


def second_start_shows_the_running_panel(app):
    first = app.start_with_library()
    if is_visible(PANEL):
        raise Failure("the panel is open before anyone asked for it")
    second = app.run()
    if second.returncode != 0:
        raise Failure(f"the second start ended with {second.returncode}: {second.stderr}")
    wait_for("the first instance's panel", lambda: is_visible(PANEL))
    if first.poll() is not None:
        raise Failure("the first instance ended")
    if len(visible_windows(TRAYLESS)) != 1:
        raise Failure("a second tavrine window appeared")
    # A termination signal quits as the menu's Quit does.
    first.terminate()
    wait_for("tavrine to end on SIGTERM", lambda: first.poll() is not None)
    if first.returncode != 0:
        raise Failure(f"SIGTERM ended tavrine with status {first.returncode}")


def toggle_shows_and_hides_the_panel(app):
    app.start_with_library()
    if app.run("--toggle").returncode != 0:
        raise Failure("tavrine --toggle failed")
    wait_for("the panel after --toggle", lambda: is_visible(PANEL))
    if app.run("--toggle").returncode != 0:
        raise Failure("the second tavrine --toggle failed")
    wait_for("the panel to hide after --toggle", lambda: not is_visible(PANEL))


def trayless_window_offers_the_actions(app):
    process = app.start_with_library()
    said = app.stderr_of(process)
    if said.count("no system tray") != 1:
        raise Failure(f"standard error should mention the missing tray once: {said!r}")
    window = visible_windows(TRAYLESS)[0]
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    search, _, _, settings_button, quit_button = trayless_buttons(app, window)

    click_in_window(window, *search)
    wait_for("the panel from the Search button", lambda: is_visible(PANEL))
    xdotool("key", "Escape")
    wait_for("the panel to hide", lambda: not is_visible(PANEL))

    click_in_window(window, *settings_button)
    wait_for("the settings window", lambda: is_visible(SETTINGS))
    settings = visible_windows(SETTINGS)[0]
    wait_for("the settings window to take the focus", lambda: focused_window() == settings)

    click_in_window(window, *quit_button)
    wait_for("tavrine to quit", lambda: process.poll() is not None)
    if process.returncode != 0:
        raise Failure(f"Quit ended tavrine with status {process.returncode}")


def start_up_failure_says_why(app):
    # The data folder is a file: the database cannot be opened.
    blocked = os.path.join(app.home, "blocked")
    open(blocked, "w").close()
    app.env["XDG_DATA_HOME"] = blocked
    result = app.run(timeout=30)
    if result.returncode == 0:
        raise Failure("tavrine started without its database")
    if "Unable to start tavrine: " not in result.stderr:
        raise Failure(f"standard error does not say why: {result.stderr!r}")


def serve_each_connection(listener, take):
    """Listens on the bound socket and, from a thread of its own, hands each connection it accepts to
    `take`, until the socket is closed."""
    listener.listen(16)

    def serve():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            take(connection)

    threading.Thread(target=serve, daemon=True).start()


class SilentBus:
    """A session bus that takes every connection and never answers, as one whose daemon hangs; with
    greets, it answers the client's authentication and falls silent after. It listens on a Unix socket
    at path, or with tcp on a port of the loopback address."""

    def __init__(self, path, greets, tcp=False):
        self.greets = greets
        if tcp:
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.bind(("127.0.0.1", 0))
            self.address = f"tcp:host=127.0.0.1,port={self.listener.getsockname()[1]}"
        else:
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listener.bind(path)
            self.address = f"unix:path={path}"
        self.connections = []
        serve_each_connection(self.listener, self.take)

    def take(self, connection):
        self.connections.append(connection)
        if self.greets:
            threading.Thread(target=self.greet, args=(connection,), daemon=True).start()

    @staticmethod
    def greet(connection):
        try:
            if connection.recv(256):
                connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


def start_on_a_silent_session_bus(app):
    """A session bus that takes the connection and never answers, over a Unix socket or (after a dead
    one) over tcp: tavrine starts anyway within a few seconds, with the tray-less window, says so once,
    answers --toggle and ends on SIGTERM."""
    dead = os.path.join(app.home, "no-bus-here")
    for greets, tcp in ((False, False), (True, False), (False, True)):
        bus = SilentBus(os.path.join(app.home, f"bus-{int(greets)}"), greets, tcp)
        app.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={dead};{bus.address}" if tcp else bus.address
        try:
            process = app.start("--library", app.library)
            wait_for("the tray-less window", lambda: is_visible(TRAYLESS) or process.poll() is not None,
                     timeout=10)
            if process.poll() is not None:
                raise Failure(f"tavrine ended at start with status {process.returncode}")
            said = app.stderr_of(process)
            if said.count("did not answer") != 1:
                raise Failure(f"standard error should say once that the bus did not answer: {said!r}")
            toggle(app)
            wait_for("the panel after --toggle", lambda: is_visible(PANEL))
            process.terminate()
            wait_for("tavrine to end on SIGTERM", lambda: process.poll() is not None, timeout=10)
            if process.returncode != 0:
                raise Failure(f"SIGTERM ended tavrine with status {process.returncode}")
        finally:
            bus.close()


def start_private_bus(app):
    """A session bus of the scenario's own, with no services that start on demand; returns its address."""
    config = os.path.join(app.home, "bus.conf")
    with open(config, "w") as file:
        file.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={app.home}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
""")
    if shutil.which("dbus-daemon") is None:
        raise Skipped("dbus-daemon is not installed")
    daemon = app.start_other(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                              "--print-address=1"], stdout=subprocess.PIPE)
    return line_within(daemon.stdout, 10).strip()


def line_within(stream, timeout):
    """The next line a program writes, or "" when none comes within timeout seconds. Read from the pipe
    itself: a buffered readline would keep a second line that came with the first where select never
    sees it."""
    pending = getattr(stream, "pending_bytes", b"")
    deadline = time.monotonic() + timeout
    while b"\n" not in pending:
        ready, _, _ = select.select([stream.fileno()], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(stream.fileno(), 65536) if ready else b""
        if not chunk:
            stream.pending_bytes = pending
            return ""
        pending += chunk
    line, _, rest = pending.partition(b"\n")
    stream.pending_bytes = rest
    return line.decode("utf-8", "replace") + "\n"


class SlowBus:
    """Stands between its clients and a real bus, and hands each client every line of the
    authentication and every message after `delay` seconds, one after the other, for its first
    `slow_for` seconds (for good when None), as the bus of a session still starting."""

    def __init__(self, path, upstream, delay, slow_for=None):
        self.upstream = upstream
        self.delay = delay
        self.slow_until = None if slow_for is None else time.monotonic() + slow_for
        self.address = f"unix:path={path}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        serve_each_connection(self.listener, self.take)

    def take(self, client):
        bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        bus.connect(self.upstream)
        threading.Thread(target=self.relay, args=(client, bus), daemon=True).start()
        threading.Thread(target=self.relay_slowly, args=(bus, client), daemon=True).start()

    @staticmethod
    def relay(source, target):
        try:
            while data := source.recv(65536):
                target.sendall(data)
        except OSError:
            pass
        for end in (source, target):
            end.close()

    @staticmethod
    def next_piece(buffer):
        """The length of the first whole line or message in buffer, or 0."""
        if buffer[:1] in (b"l", b"B"):
            if len(buffer) < 16:
                return 0
            order = "little" if buffer[:1] == b"l" else "big"
            body = int.from_bytes(buffer[4:8], order)
            fields = int.from_bytes(buffer[12:16], order)
            length = 16 + (fields + 7) // 8 * 8 + body
            return length if len(buffer) >= length else 0
        end = buffer.find(b"\r\n")
        return end + 2 if end >= 0 else 0

    def relay_slowly(self, source, target):
        buffer = b""
        try:
            while data := source.recv(65536):
                buffer += data
                while length := self.next_piece(buffer):
                    if self.slow_until is None or time.monotonic() < self.slow_until:
                        time.sleep(self.delay)
                    target.sendall(buffer[:length])
                    buffer = buffer[length:]
        except OSError:
            pass
        for end in (source, target):
            end.close()

    def close(self):
        self.listener.close()


def slow_session_bus_keeps_the_tray(app):
    """A session bus that answers every message a second late (for its first seconds, or for good), a
    tray's watcher that answers 2.5 s late, one that answers nothing for its first seconds (a desktop
    still starting) and one that starts after tavrine: tavrine keeps the bus (it says nothing of a silent
    one), opens the panel at --toggle from a second start while it starts, ends on SIGTERM, and registers
    its tray icon however slowly the tray answers; until it is shown, the tray-less window stands in. On
    the bus slow for good, --toggle answers at once throughout and the icon's menu works."""
    if app.tray_watcher is None:
        raise Skipped("needs --tray-watcher")
    address = start_private_bus(app)
    upstream = address.split("=", 1)[1].split(",")[0]
    # The bus's delay and for how long, the watcher's and for how long, when the watcher starts,
    # whether the icon comes.
    rows = ((1.0, 8, 0, None, 0, True), (0, None, 2500, 4000, 0, True), (0, None, -1, 4000, 0, True),
            (0, None, 0, None, 3, True), (1.0, None, 0, None, 0, True))
    for index, (delay, slow_for, answer_after, answer_for, later, icon) in enumerate(rows):
        app.env["DBUS_SESSION_BUS_ADDRESS"] = address
        arguments = ["--answer-after", str(answer_after)] + (["--for", str(answer_for)] if answer_for else [])

        def start_watcher():
            app.env["DBUS_SESSION_BUS_ADDRESS"] = address
            started = app.start_other([app.tray_watcher, *arguments], stdout=subprocess.PIPE)
            if line_within(started.stdout, 10).strip() != "ready":
                raise Failure("the tray's watcher did not start")
            return started

        watcher = None if later else start_watcher()
        slow = SlowBus(os.path.join(app.home, f"slow-{index}"), upstream, delay, slow_for) if delay else None
        app.env["DBUS_SESSION_BUS_ADDRESS"] = slow.address if slow else address
        try:
            process = app.start("--library", app.library)
            wait_for("the instance lock", lambda: os.path.exists(
                os.path.join(app.env["XDG_RUNTIME_DIR"], "tavrine.lock")))
            toggle(app)
            wait_for("the panel after --toggle", lambda: is_visible(PANEL))
            if delay and slow_for is None:
                # While the icon is still being offered to the slow bus, the interface thread answers.
                for _ in range(4):
                    toggle_promptly(app)
            if later:
                wait_for("the tray-less window before the tray starts", lambda: is_visible(TRAYLESS))
                time.sleep(later)
                watcher = start_watcher()
            registered = line_within(watcher.stdout, WAIT_LIMIT if icon else 3)
            if icon and not registered.startswith("registered "):
                raise Failure(f"no tray icon registered with the watcher: {registered!r}")
            if not icon and (registered or not is_visible(TRAYLESS)):
                raise Failure(f"a watcher slow for good should leave the window: {registered!r}")
            said = app.stderr_of(process)
            if "without the session bus" in said:
                raise Failure(f"tavrine gave the bus up: {said!r}")
            if icon:
                wait_for("the tray-less window to give way to the icon", lambda: not is_visible(TRAYLESS))
            if delay and slow_for is None:
                # Quit from the tray's menu, the way out the icon offers.
                tray_menu_works(app, address, registered.split()[1])()
                wait_for("tavrine to end at Quit in the tray's menu", lambda: process.poll() is not None,
                         timeout=10)
            process.terminate()
            wait_for("tavrine to end on SIGTERM", lambda: process.poll() is not None, timeout=10)
            if process.returncode != 0:
                raise Failure(f"tavrine ended with status {process.returncode}")
        finally:
            if slow:
                slow.close()
            if watcher:
                watcher.terminate()
                watcher.wait()


def toggle_promptly(app):
    """--toggle, answered within 3 s (it takes some 0.2 s; Qt's tray held the interface thread for 13 s and
    more on a bus that answers each message a second late)."""
    began = time.monotonic()
    toggle(app)
    took = time.monotonic() - began
    if took > 3.0:
        raise Failure(f"--toggle took {took:.2f} s")


def tray_menu_works(app, address, service):
    """The tray icon's menu, asked for as a tray asks for it (com.canonical.dbusmenu on the icon's name):
    it lists the menu's entries, and choosing Settings opens the settings window. Returns what chooses
    Quit in it."""
    if shutil.which("gdbus") is None:
        raise Skipped("gdbus is not installed")

    def call(method, *arguments):
        result = subprocess.run(["gdbus", "call", "--address", address, "--dest", service, "--object-path",
                                 "/MenuBar", "--method", f"com.canonical.dbusmenu.{method}", *arguments],
                                capture_output=True, text=True, timeout=WAIT_LIMIT)
        if result.returncode != 0:
            raise Failure(f"{method} on the tray's menu failed: {result.stderr}")
        return result.stdout

    layout = call("GetLayout", "0", "--", "-1", "[]")
    entries = {label: int(number) for number, label in
               re.findall(r"<\((\d+), \{[^}]*'label': <'([^']*)'>", layout)}
    if list(entries) != ["Search", "Import Markdown Directory...", "Rescan", "Settings", "Quit"]:
        raise Failure(f"the tray's menu lists {list(entries)}: {layout}")
    call("Event", str(entries["Settings"]), "clicked", "<0>", "0")
    wait_for("the settings window after Settings in the tray's menu", lambda: is_visible(SETTINGS))
    toggle_promptly(app)
    return lambda: call("Event", str(entries["Quit"]), "clicked", "<0>", "0")


def open_creator():
    """Clicks the panel header's create button (it takes no keyboard focus): the last of its buttons,
    18 px in from the card's right edge, in the middle of the 64 px header; the card lies 8 px inside
    the panel window."""
    window = visible_windows(PANEL)[0]
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).stdout.split())
    x = int(geometry["X"]) + int(geometry["WIDTH"]) - 8 - 18 - 14
    y = int(geometry["Y"]) + 8 + 32
    # The panel's entrance is a picture over its widgets until it ends.
    time.sleep(0.5)
    # From elsewhere, so the button sees the pointer arrive.
    xdotool("mousemove", str(x - 60), str(y + 60), "sleep", "0.1", "mousemove", str(x), str(y), "sleep", "0.1",
            "click", "1")
    # The Name field has the keyboard once the creator shows; nothing tells X so, so give it a moment.
    time.sleep(0.5)


def keys(*names):
    for name in names:
        xdotool("key", "--delay", "30", name)


def type_text(text):
    xdotool("type", "--delay", "20", text)


# Each entry: how to fill the creator from its Name field, the file it must write, what the file holds,
# and a query that finds it with the text Return copies.
CREATED_ENTRIES = [
    {
        "fill": [("type", "Purge journal logs"), ("key", "Tab"), ("type", "System/Logs"),
                 ("key", "Tab", "Tab", "Tab"), ("type", "journalctl --vacuum-time=2weeks")],
        "file": "Commands/System/Logs/purge-journal-logs.md",
        "holds": ["type: command", "name: Purge journal logs", "journalctl --vacuum-time=2weeks"],
        "query": "purge journal",
        "copied": "journalctl --vacuum-time=2weeks",
    },
    {
        # The type card before Name, two to the right of Command: Bug.
        "fill": [("key", "shift+Tab", "Right", "Right", "space", "Tab"), ("type", "Kestrel sync stalls"),
                 ("key", "Tab", "Tab"), ("type", "sync, kestrel"), ("key", "Tab", "Tab"),
                 ("type", "KESTREL-314"), ("key", "Tab"), ("type", "Restart the sync daemon.")],
        "file": "Bugs/kestrel-314.md",
        "holds": ["type: bug", "bug_id: KESTREL-314", "Restart the sync daemon."],
        "query": "kestrel sync",
        "copied": "KESTREL-314",
    },
    {
        # Script: three cards to the right; its language from the first language button, bash.
        "fill": [("key", "shift+Tab", "Right", "Right", "Right", "space", "Tab"), ("type", "Greet the walrus"),
                 ("key", "Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "Tab", "Tab"),
                 ("type", "echo walrus says hello")],
        "file": "Scripts/greet-the-walrus.md",
        "holds": ["type: script", "name: Greet the walrus", "echo walrus says hello"],
        "query": "walrus",
        "copied": "echo walrus says hello",
    },
]


def creator_writes_entries_found_at_once(app):
    # A copy of the fixture library: this scenario writes into it.
    library = os.path.join(app.home, "library")
    shutil.copytree(app.library, library)
    app.library = library
    app.start_with_library()
    for entry in CREATED_ENTRIES:
        open_panel_with_hot_key()
        open_creator()
        for step in entry["fill"]:
            if step[0] == "type":
                type_text(step[1])
            else:
                keys(*step[1:])
        keys("ctrl+Return")
        path = os.path.join(library, entry["file"])
        wait_for(f"{entry['file']} in the library folder", lambda: os.path.exists(path))
        # The model indexes the written file and closes the creator; the search field has the keyboard.
        time.sleep(1.0)
        with open(path) as written:
            text = written.read()
        for part in entry["holds"]:
            if part not in text:
                raise Failure(f"{entry['file']} does not hold {part!r}: {text!r}")
        if not is_visible(PANEL):
            raise Failure("the panel closed after creating an entry")
        search_and_copy(entry["query"], entry["copied"])


EXAMPLE_AUTOMATIONS = ("launch-report", "nightly-digest")


def automations_run_through_the_ledger(app):
    """A first session left the engine on, the library chosen and two example automations switched on
    (the helper does what the plugin screens will); this start runs both unattended: the app-launch
    report ten seconds after the start, the daily digest whose occurrence came while tavrine was
    closed. Their output is in the run history, and each is one finished job of the ledger."""
    if not app.automation_setup:
        raise Failure("no --automation-setup helper was given")
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "plugins")
    setup = subprocess.run([app.automation_setup, app.library,
                            *(os.path.join(examples, name) for name in EXAMPLE_AUTOMATIONS)],
                           env=app.env, capture_output=True, text=True, timeout=60)
    if setup.returncode != 0:
        raise Failure(f"the automation setup failed: {setup.stderr!r}")
    plugins = os.path.join(app.env["XDG_DATA_HOME"], "tavrine", "Plugins")

    def runs():
        try:
            with open(os.path.join(plugins, "history.json")) as history:
                records = json.load(history)
        except (OSError, ValueError):
            return None
        by_plugin = {record["pluginID"]: record for record in records}
        wanted = {"examples." + name for name in EXAMPLE_AUTOMATIONS}
        return by_plugin if wanted <= by_plugin.keys() else None

    process = app.start()
    wait_for("the tray-less window", lambda: is_visible(TRAYLESS) or process.poll() is not None)
    if process.poll() is not None:
        raise Failure(f"tavrine ended at start with status {process.returncode}")
    # Ten seconds of app-launch delay, then the next turn of the 15-second loop.
    by_plugin = wait_for("both automations in the run history", runs, timeout=60, interval=0.5)
    expected = {
        "examples.launch-report": ("app-launch", "Launch report for examples.launch-report:at-launch",
                                   "6 entries"),
        "examples.nightly-digest": ("scheduled", "Digest for examples.nightly-digest:morning",
                                    " changed in the last day"),
    }
    for plugin, (trigger, heading, count) in expected.items():
        record = by_plugin[plugin]
        if record["status"] != "succeeded" or record["trigger"] != trigger:
            raise Failure(f"{plugin} ended {record['status']} on {record['trigger']}: {record['standardError']!r}")
        lines = record["standardOutput"].splitlines()
        if len(lines) < 2 or lines[0] != f"{heading} (event {record['eventID']})" or count not in lines[1]:
            raise Failure(f"{plugin} wrote {record['standardOutput']!r}")

    app.stop_processes()
    with sqlite3.connect(os.path.join(plugins, "automation-jobs.sqlite")) as ledger:
        jobs = ledger.execute("SELECT plugin_id, status, attempt, run_id FROM plugin_jobs").fetchall()
    if sorted(jobs) != sorted((plugin, "succeeded", 1, by_plugin[plugin]["id"]) for plugin in expected):
        raise Failure(f"the ledger holds {jobs!r}")


BACKDROP = "^tavrine e2e backdrop$"
# The window behind the panel: a colour nothing of the panel's themes draws.
BACKDROP_COLOR = "3CB371"


def window_manager_present():
    result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                            timeout=10)
    return result.returncode == 0 and "window id #" in result.stdout


def window_geometry(window):
    """The window's position on the screen and its size."""
    shell = xdotool("getwindowgeometry", "--shell", window).stdout.split()
    values = {key: int(value) for key, value in (line.split("=", 1) for line in shell) if key != "SCREEN"}
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def screen_colors(app, name, points, env=None):
    """Saves a picture of the screen (of the display in `env`, else tavrine's) and answers the colour of
    each point, as RRGGBB."""
    folder = app.screenshots or app.home
    path = os.path.join(folder, f"{name}.png")
    result = subprocess.run([app.scene_helper, "capture", path, *(f"{x},{y}" for x, y in points)],
                            env=env or app.env, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise Failure(f"no picture of the screen: {result.stderr.strip()}")
    return result.stdout.split()


def check_panel_surroundings(app, name, expected_outside):
    """Opens the panel over the backdrop and checks the room around its card, the card's corners and
    the card itself."""
    open_panel_with_hot_key()
    # The entrance's fade and the first paint.
    time.sleep(0.8)
    x, y, width, height = window_geometry(visible_windows(PANEL)[0])
    inset = 8  # the card lies this far inside the window; the rest is room for its shadow
    outside = [(x + 2, y + height // 2), (x + width // 2, y + 3), (x + width - 3, y + height // 3),
               (x + width // 2, y + height - 2),
               # just inside the card's bounding box, outside its rounded corners
               (x + inset + 1, y + inset + 1), (x + width - inset - 2, y + height - inset - 2)]
    inside = [(x + width // 2, y + height // 2), (x + inset + 40, y + height - inset - 12)]
    colors = screen_colors(app, name, outside + inside)
    around, card = colors[:len(outside)], colors[len(outside):]
    if any(color != expected_outside for color in around):
        raise Failure(f"{name}: around the card the screen shows {around}, not {expected_outside} "
                      f"(points {outside})")
    if any(color == BACKDROP_COLOR for color in card):
        raise Failure(f"{name}: the card shows the window behind it at {inside}: {card}")
    xdotool("key", "Escape")
    wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))


def show_backdrop(app):
    """Maps the backdrop window and answers its id. A window mapped while openbox is still starting can
    stay unmapped: such a helper is started once more."""
    for attempt in (1, 2):
        helper = app.start_other([app.scene_helper, "backdrop", BACKDROP_COLOR, "tavrine e2e backdrop"])
        deadline = time.monotonic() + WAIT_LIMIT / 2
        while time.monotonic() < deadline:
            windows = visible_windows(BACKDROP)
            if windows:
                return windows[0]
            if helper.poll() is not None:
                raise Failure(f"the backdrop helper ended with {helper.returncode}: {app.other_stderr_of(helper)!r}")
            time.sleep(0.05)
        helper.terminate()
        helper.wait(timeout=10)
    raise Failure(f"timed out twice after {WAIT_LIMIT / 2:.0f} s waiting for the backdrop window")


# Queries of the fixture library and what Return copies for each.
COPIES = [("flush dns", "resolvectl flush-caches"), ("zebra", "ZEBRA-42"),
          ("containers", "docker ps --format '{{.Names}}'"), ("greeting", 'print("hello from tavrine")')]
# What the clipboard may offer for copied text: the text's own types and the selection protocol's.
TEXT_TARGETS = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "text/plain", "text/plain;charset=utf-8",
                "UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"}


def clipboard_targets():
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], capture_output=True,
                            text=True, timeout=10)
    return set(result.stdout.split()) if result.returncode == 0 else set()


def copies_land_beside_a_clipboard_keeper(app):
    """A clipboard manager takes the clipboard whenever it is left without an owner, as XWayland's does
    under weston: every copy lands all the same, and the clipboard then offers the copied text alone."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    keeper = app.start_other([app.scene_helper, "keep-clipboard"], stdout=subprocess.PIPE)
    if keeper.stdout.readline().strip() != "watching":
        raise Failure(f"the clipboard keeper does not watch: {app.other_stderr_of(keeper)!r}")
    app.start_with_library()
    copies = COPIES[:3]
    for number, (query, expected) in enumerate(copies, 1):
        open_panel_with_hot_key()
        xdotool("type", "--delay", "20", query)
        time.sleep(SEARCH_SETTLES)
        xdotool("key", "Return")
        try:
            wait_for(f"{expected!r} on the clipboard", lambda: clipboard() == expected, timeout=5)
        except Failure as failure:
            raise Failure(f"copy {number} of {len(copies)} was lost: {failure}; the clipboard holds "
                          f"{clipboard()!r}") from None
        wait_for("the panel to hide after Return", lambda: not is_visible(PANEL))
    targets = clipboard_targets()
    if "UTF8_STRING" not in targets or not targets <= TEXT_TARGETS:
        raise Failure(f"after a copy the clipboard offers {sorted(targets)}")


def focus_returns_without_a_window_manager(app):
    """Without a window manager, the panel hidden by Escape, or by Return after a copy, gives the keyboard
    back to the window that had it (instead of the root window, which sends the keys to whatever lies
    under the pointer)."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    if window_manager_present():
        raise Skipped("a window manager runs on this display")
    backdrop = show_backdrop(app)
    app.start_with_library()
    # The pointer over the tray-less window, where the keys would go from the root window.
    window = visible_windows(TRAYLESS)[0]
    x, y, width, height = window_geometry(window)
    xdotool("mousemove", str(x + width // 2), str(y + height // 2))
    for hide in ("Escape", "Return"):
        focus(backdrop)
        open_panel_with_hot_key()
        panel = visible_windows(PANEL)[0]
        wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel)
        if hide == "Return":
            xdotool("type", "--delay", "20", "zebra")
            time.sleep(SEARCH_SETTLES)
        xdotool("key", hide)
        wait_for(f"the panel to hide after {hide}", lambda: not is_visible(PANEL))
        try:
            wait_for("the focus back on the window that had it", lambda: focused_window() == backdrop, timeout=5)
        except Failure as failure:
            raise Failure(f"after {hide}, {failure}: the focus is on {focused_window()}, the window "
                          f"before was {backdrop}") from None
    if clipboard() != "ZEBRA-42":
        raise Failure(f"Return copied {clipboard()!r}")


def active_window():
    """The window the window manager says is active, as xdotool writes window ids."""
    result = subprocess.run(["xprop", "-root", "-notype", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True,
                            timeout=10)
    words = result.stdout.split()
    if result.returncode != 0 or not words or not words[-1].startswith("0x"):
        return ""
    return str(int(words[-1], 16))


def start_openbox_behind_a_focused_window(app):
    """Starts openbox with a window of our own that has the focus, and answers that window."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    start_window_manager(app, "openbox")
    backdrop = show_backdrop(app)
    focus(backdrop)
    return backdrop


def has_focus(window):
    return focused_window() == window and active_window() == window


def toggle(app):
    result = app.run("--toggle")
    if result.returncode != 0:
        raise Failure(f"tavrine --toggle ended with {result.returncode}: {result.stderr}")


def toggle_brings_a_panel_without_focus_forward(app):
    """Under a window manager: --toggle on a panel that is shown while another window has the focus
    brings it forward with the focus; only on the focused panel does it hide it."""
    backdrop = start_openbox_behind_a_focused_window(app)
    app.start_with_library()
    focus(backdrop)
    toggle(app)
    wait_for("the panel after --toggle", lambda: is_visible(PANEL))
    panel = visible_windows(PANEL)[0]
    wait_for("the panel to take the focus", lambda: has_focus(panel))

    # The user works in another window; the panel stays up behind the focus.
    focus(backdrop)
    wait_for("the window manager to call the other window active", lambda: active_window() == backdrop)
    if not is_visible(PANEL):
        raise Failure("the panel hid when it lost the focus")
    toggle(app)
    try:
        wait_for("the shown panel to take the focus after --toggle", lambda: has_focus(panel), timeout=5)
    except Failure as failure:
        state = "shown" if is_visible(PANEL) else "hidden"
        raise Failure(f"{failure}: the panel is {state}, the focus on {focused_window()}, "
                      f"the active window {active_window()} (the panel is {panel})") from None
    holds("the panel staying up", lambda: is_visible(PANEL))

    toggle(app)
    wait_for("the focused panel to hide after --toggle", lambda: not is_visible(PANEL))


def send_request(app, request):
    """Hands a request to the running tavrine on its socket, as a second start does, without the time
    that start takes."""
    with socket.socket(socket.AF_UNIX) as connection:
        connection.settimeout(WAIT_LIMIT)
        connection.connect(os.path.join(app.env["XDG_RUNTIME_DIR"], "tavrine.socket"))
        connection.sendall((json.dumps({"request": request}) + "\n").encode())
        answer = connection.makefile().readline()
    if answer != "ok\n":
        raise Failure(f"tavrine answered {answer!r} to {request!r}")


def is_mapped(window):
    result = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=10)
    return "IsViewable" in result.stdout


def toggle_soon_after_a_hide(app):
    """Under openbox: --toggle (the hot key under Wayland) right after Return or Escape hid the panel, or
    while it still fades out, shows it with the focus, and the next --toggle hides it."""
    backdrop = start_openbox_behind_a_focused_window(app)
    app.start_with_library()
    focus(backdrop)
    for closer, moment in (("Escape", "hidden"), ("Return", "hidden"), ("Escape", "fading out"),
                           ("Escape", "hidden")):
        what = f"--toggle with the panel {moment} after {closer}"
        send_request(app, "toggle")
        wait_for("the panel after --toggle", lambda: is_visible(PANEL))
        panel = visible_windows(PANEL)[0]
        wait_for("the panel to take the focus", lambda: has_focus(panel))
        if closer == "Return":
            type_text("zebra")
            time.sleep(SEARCH_SETTLES)
        xdotool("key", closer)
        if moment == "hidden":
            wait_for(f"the panel to hide after {closer}", lambda: not is_mapped(panel), interval=0)
        send_request(app, "toggle")
        wait_for(f"the panel to take the focus after {what}",
                 lambda: is_mapped(panel) and has_focus(panel), timeout=5)
        send_request(app, "toggle")
        try:
            wait_for(f"the panel to hide at the next --toggle, after {what}", lambda: not is_mapped(panel),
                     timeout=5)
        except Failure:
            xdotool("key", "Escape")
            raise


def trayless_window_leaves_the_focus_where_it_is(app):
    """Under a window manager, a start at login: the tray-less window comes up behind the window the
    user works in, which keeps the focus."""
    backdrop = start_openbox_behind_a_focused_window(app)
    app.start_with_library()
    window = visible_windows(TRAYLESS)[0]
    # The window manager has placed and stacked the new window by now; give it a moment more to hand
    # over a focus it was asked for.
    time.sleep(0.5)
    if not has_focus(backdrop):
        raise Failure(f"the tray-less window {window} took the focus: it is on {focused_window()}, "
                      f"the active window {active_window()}, not the user's window {backdrop}")
    # The user can still use it, with the mouse.
    click_in_window(window, *trayless_buttons(app, window)[0])
    wait_for("the panel from the Search button", lambda: is_visible(PANEL))


def window_manager_gives_focus_and_shapes_the_panel(app):
    """Under a window manager that does not composite, with another window focused: the hot key gives
    the panel the keyboard, the typed query is searched and Return copies; the panel shows the window
    behind it around its card, not black. A compositing manager's claim on the screen brings the
    translucent panel back, and its end the shaped one."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    for tool in ("openbox", "xprop"):
        if shutil.which(tool) is None:
            raise Skipped(f"{tool} is not installed (scripts/install-deps installs it)")
    app.start_other(["openbox", "--sm-disable"])
    wait_for("openbox to manage the screen", window_manager_present)
    backdrop = show_backdrop(app)
    app.start_with_library()

    focus(backdrop)
    open_panel_with_hot_key()
    panel = visible_windows(PANEL)[0]
    wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel)
    search_and_copy("flush dns", "resolvectl flush-caches")

    focus(backdrop)
    check_panel_surroundings(app, "without-compositor", BACKDROP_COLOR)

    claim = app.start_other([app.scene_helper, "claim-compositor"], stdout=subprocess.PIPE)
    if claim.stdout.readline().strip() != "claimed":
        raise Failure("the helper could not claim the compositing manager's selection")
    # Nothing composites here: the translucent margin reaches the screen black, as a compositor's
    # panel would be drawn before it blends it.
    check_panel_surroundings(app, "with-compositor-claim", "000000")

    claim.terminate()
    claim.wait(timeout=10)
    check_panel_surroundings(app, "after-compositor-ended", BACKDROP_COLOR)


# Window managers the panel is checked under, and how each starts on the display. scripts/test installs
# them all (scripts/install-deps --window-managers); a run without one skips it.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--replace"],
    "kwin_x11": ["dbus-run-session", "--", "kwin_x11", "--replace"],
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--replace"],
    "i3": ["i3", "-c", "{home}/i3-config"],
    # Nested: weston's output is a window on the X server, and tavrine runs on weston's XWayland.
    "weston": ["weston", "--backend=x11-backend.so", "--xwayland", "--idle-time=0", "--width={width}",
               "--height={height}", "--socket=tavrine-e2e", "--log={home}/weston.log"],
}


class Seat:
    """Where the user's keys and clicks come in and the screen is seen: the X server the test runs on.
    Under weston that is not tavrine's X server: the keys reach weston's output window, and weston hands
    them to the window it gave the keyboard, as it does a real keyboard's."""

    def __init__(self):
        self.env = dict(os.environ)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True, timeout=20)

    def click(self, point):
        x, y = point
        # From elsewhere first, so the window under the pointer sees it arrive.
        self.xdotool("mousemove", str(x - 40), str(y - 40), "sleep", "0.1", "mousemove", str(x), str(y),
                     "sleep", "0.1", "click", "1")


def read_text(path):
    try:
        with open(path, errors="replace") as file:
            return file.read()
    except OSError:
        return ""


def screen_size():
    width, height = xdotool("getdisplaygeometry").stdout.split()
    return int(width), int(height)


def start_window_manager(app, manager, size=None):
    """Starts the window manager (under weston, moves tavrine and the queries to weston's XWayland, on an
    output of `size` when given, else of the X server's) and answers the seat."""
    command = WINDOW_MANAGERS[manager]
    program = command[2] if command[0] == "dbus-run-session" else command[0]
    for tool in (command[0], program, "xprop"):
        if shutil.which(tool) is None:
            raise Skipped(f"{tool} is not installed (scripts/install-deps --window-managers installs it)")
    if manager == "i3":
        # Without a configuration i3 starts its setup wizard.
        with open(os.path.join(app.home, "i3-config"), "w") as config:
            config.write("# i3 config file (v4)\nfont pango:monospace 8\n")
    width, height = size or screen_size()
    seat = Seat()
    process = app.start_other([part.format(home=app.home, width=width, height=height) for part in command],
                              own_group=True)
    if manager == "weston":
        log = os.path.join(app.home, "weston.log")

        def xwayland_display():
            if process.poll() is not None:
                raise Failure(f"weston ended with status {process.returncode}: {read_text(log)!r}")
            found = re.search(r"xserver listening on display (:\d+)", read_text(log))
            return found and found.group(1)

        display = wait_for("weston's XWayland", xwayland_display)
        output = re.search(r"x11 output \d+x\d+, window id (\d+)", read_text(log)).group(1)
        seat.xdotool("windowfocus", "--sync", output)
        os.environ["DISPLAY"] = app.env["DISPLAY"] = display
    wait_for(f"{manager} to manage the screen", window_manager_present)
    return seat


def backdrop_point(manager):
    """A point of the backdrop, on the seat, that neither the panel nor the tray-less window covers: under
    weston the unmanaged tray-less window lies in the bottom right corner."""
    width, height = screen_size()
    return (60, height - 60) if manager == "weston" else (width - 60, height - 60)


def copies_land_under_weston(app):
    """Under weston, whose XWayland takes a clipboard left without an owner: copy after copy lands, and
    weston lives on."""
    seat = start_window_manager(app, "weston")
    weston = app.others[-1]
    app.start_with_library()
    for number, (query, expected) in enumerate(COPIES, 1):
        # Under Wayland the hot key is a desktop binding to tavrine (README).
        app.run("--show")
        wait_for("the search panel", lambda: is_visible(PANEL))
        panel = visible_windows(PANEL)[0]
        wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel)
        seat.xdotool("type", "--delay", "20", query)
        time.sleep(SEARCH_SETTLES)
        seat.xdotool("key", "Return")
        try:
            wait_for(f"{expected!r} on the clipboard", lambda: clipboard() == expected, timeout=5)
        except Failure as failure:
            state = "lives" if weston.poll() is None else f"ended with status {weston.returncode}"
            raise Failure(f"copy {number} was lost ({failure}); weston {state}") from None
        wait_for("the panel to hide after Return", lambda: not is_visible(PANEL))
    if weston.poll() is not None:
        raise Failure(f"weston ended with status {weston.returncode}")


def stacking_order():
    """The windows the window manager manages, bottom to top, as xdotool writes window ids; None where
    it does not say."""
    result = subprocess.run(["xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                            text=True, timeout=10)
    ids = [str(int(word, 16)) for word in result.stdout.replace(",", " ").split() if word.startswith("0x")]
    return ids or None


def frame_heights(windows):
    """How high the X server stacks each window's top-level ancestor (the window manager's frame), 0 the
    lowest: what the screen shows, whatever the window manager says (i3 keeps its own list)."""
    def frame(window):
        while True:
            lines = subprocess.run(["xwininfo", "-id", window, "-tree"], capture_output=True, text=True,
                                   timeout=10).stdout
            root = re.search(r"Root window id: (0x[0-9a-f]+)", lines).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", lines).group(1)
            if int(parent, 16) == int(root, 16):
                return int(window, 0)
            window = parent
    lines = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=10).stdout
    # xwininfo names the children top first.
    children = [int(word, 16) for word in re.findall(r"^\s+(0x[0-9a-f]+)", lines, re.MULTILINE)][::-1]
    return [children.index(frame(window)) for window in windows]


def client_area(window):
    """The window's own area on the screen, without the window manager's frame (xdotool counts a title
    bar twice)."""
    lines = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=10).stdout
    values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)", lines,
                             re.MULTILINE))
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
            int(values["Height"]))


def click_in_window(window, x, y):
    """Clicks at a point of the window, coming from elsewhere so the widget there sees the pointer
    arrive."""
    # xdotool reads a negative number as an option.
    xdotool("mousemove", "--window", window, str(max(x - 40, 0)), str(max(y - 40, 0)), "sleep", "0.1", "mousemove",
            "--window", window, str(x), str(y), "sleep", "0.1", "click", "1")


def trayless_buttons(app, window, env=None):
    """The tray-less window's buttons, top to bottom (Search, Import Markdown Directory..., Rescan, Settings,
    Quit), as points of the window: they take no keys, so the user clicks them. Read from the screen (of
    the display in `env`, else tavrine's), down a line inside every button left of its label: each is a
    run of rows unlike the window's background."""
    x, y, width, height = client_area(window)
    column = 16
    colors = screen_colors(app, "trayless-window", [(x + column, y + row) for row in range(height)], env=env)
    background = colors[0]
    runs, start = [], None
    for row, color in enumerate(colors + [background]):
        if color != background and start is None:
            start = row
        elif color == background and start is not None:
            # Taller than a line of text, which a single column crosses in short strokes.
            if row - start >= 15:
                runs.append((start, row))
            start = None
    if len(runs) < 5:
        raise Failure(f"the tray-less window shows {len(runs)} buttons, not 5 (rows {runs})")
    return [(width // 2, (top + bottom) // 2) for top, bottom in runs[-5:]]


def settings_stays_above_the_panel(app, manager, panel):
    """The panel's gear opens Settings above the panel, with the keyboard. Settings stays above the panel
    whichever has the keyboard or came up last: after a click on the panel or on a result (which window
    managers raise), the hot key and --toggle on the shown panel and on a hidden one, and a click back on
    Settings. Where the two overlap the screen shows Settings
    as it looks alone, and the window manager stacks it above the panel. A chooser opened from Settings
    lies above both."""
    _, _, width, _ = window_geometry(panel)
    # The gear: left of the create button, in the middle of the card's 64-px header.
    click_in_window(panel, width - 8 - 18 - 14 - 40, 8 + 32)
    wait_for("the settings window after a click on the gear", lambda: is_visible(SETTINGS))
    settings = visible_windows(SETTINGS)[0]
    wait_for("the settings window to take the keyboard focus", lambda: focused_window() == settings)
    if manager == "weston":
        # Weston stacks X11 windows as it likes, names no order and places them where X does not say: the
        # seat's pixels cannot be matched with X's geometry.
        return

    px, py, pw, ph = client_area(panel)
    sx, sy, sw, sh = client_area(settings)
    # Inside both, below the panel's header (its caret blinks) and above its footer.
    left, right = max(px, sx) + 20, min(px + pw, sx + sw) - 20
    top, bottom = max(py + 8 + 64, sy) + 20, min(py + ph - 8 - 28, sy + sh) - 10
    if right - left < 60 or bottom - top < 60:
        raise Failure(f"Settings {(sx, sy, sw, sh)} hardly overlaps the panel {(px, py, pw, ph)}")
    points = [(left + (right - left) * i // 3, top + (bottom - top) * j // 2) for i in range(4) for j in range(3)]
    # Outside the other window: the panel's card left of Settings, Settings below the panel.
    on_panel = (max(8 + 10, (sx - px) // 2), ph - 8 - 14) if sx - px > 30 else (pw - 8 - 10, ph - 8 - 14)
    on_settings = (sw // 6, sh - 30)

    def settled_colors(name):
        # The screen once it holds still; black (a window the compositor shows before its first paint) is
        # given the same few seconds to go.
        colors = screen_colors(app, f"{manager}-settings-{name}", points)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            time.sleep(0.3)
            again = screen_colors(app, f"{manager}-settings-{name}", points)
            if again == colors and "000000" not in again:
                break
            colors = again
        return colors

    def stacked_above(name):
        # The window manager's restacking; then Settings stays above for a second, so that a restack
        # coming later is seen too.
        time.sleep(0.3)
        deadline = time.monotonic() + 1.0
        while True:
            panel_height, settings_height = frame_heights([panel, settings])
            if settings_height < panel_height:
                raise Failure(f"{name}: the panel lies above Settings (the window manager says {stacking_order()})")
            if time.monotonic() > deadline:
                return settled_colors(name)
            time.sleep(0.1)

    def focus_by_click(window, point, what):
        click_in_window(window, *point)
        wait_for(f"{what} to take the keyboard focus at a click", lambda: focused_window() == window)

    seen = {"opened": stacked_above("opened")}
    # Settings stays above the panel however the panel takes the keyboard: a click on it, a click that
    # opens a result's details, the hot key and --toggle.
    focus_by_click(panel, on_panel, "the panel")
    seen["panel clicked"] = stacked_above("panel-clicked")
    focus_by_click(settings, on_settings, "Settings")
    # The first result's badge, left of Settings.
    focus_by_click(panel, (8 + 20, 8 + 64 + 24), "the panel at a click on a result")
    seen["details opened"] = stacked_above("details-opened")
    xdotool("key", "Escape")
    summons = (("hot key", lambda: xdotool("key", "ctrl+shift+space")), ("toggle", lambda: toggle(app)))
    for name, summon in summons:
        focus_by_click(settings, on_settings, "Settings")
        summon()
        wait_for(f"the panel to take the keyboard focus at the {name}", lambda: focused_window() == panel)
        seen[f"panel by {name}"] = stacked_above(f"panel-by-{name}")
    # The panel hidden while Settings stays: the hot key or --toggle maps the panel anew, below Settings.
    for name, summon in summons:
        xdotool("key", "Escape")
        wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))
        focus_by_click(settings, on_settings, "Settings")
        summon()
        wait_for(f"the hidden panel to take the keyboard focus at the {name}", lambda: focused_window() == panel)
        seen[f"panel shown by {name}"] = stacked_above(f"panel-shown-by-{name}")
    focus_by_click(settings, on_settings, "Settings")
    seen["clicked"] = stacked_above("clicked")

    # The library's "Change..." in Settings opens a chooser above both.
    click_in_window(settings, sw - 113, 239)
    wait_for("the library chooser", lambda: is_visible(CHOOSER))
    chooser = visible_windows(CHOOSER)[0]
    wait_for("the chooser to take the keyboard focus", lambda: focused_window() == chooser)
    order = stacking_order()
    if order and chooser in order and any(window in order and order.index(window) > order.index(chooser)
                                          for window in (panel, settings)):
        raise Failure(f"the window manager stacks the chooser below the panel or Settings ({order})")
    xdotool("key", "Escape")
    wait_for("the chooser to close at Escape", lambda: not is_visible(CHOOSER))

    # Settings alone, for the colours it shows there.
    focus_by_click(panel, on_panel, "the panel")
    xdotool("key", "Escape")
    wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))
    alone = settled_colors("alone")
    for name, colors in seen.items():
        black = [point for point, seen_color, own in zip(points, colors, alone) if seen_color == "000000" != own]
        if black:
            raise Failure(f"{name}: Settings shows black at {len(black)} of {len(points)} points ({black}) "
                          f"seconds after it opened: {colors}, alone {alone}")
        same = sum(seen_color == own for seen_color, own in zip(colors, alone))
        # A widget may paint a little differently with the focus elsewhere.
        if same < len(points) * 3 // 4:
            raise Failure(f"{name}: where Settings and the panel overlap the screen shows Settings at only {same} "
                          f"of {len(points)} points ({points}): {colors}, alone {alone}")
    print(f"{manager}: Settings stays above the panel: {', '.join(seen)}")


def panel_takes_the_keyboard_and_stays_above(app):
    """With a normal window focused, showing the panel gives it the keyboard: the typed query reaches its
    field and Return copies the top result. A click on the window behind leaves the panel above it, and
    a click back into the field gives the panel the keys again. The panel's gear opens Settings above
    the panel."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    manager = app.window_manager
    seat = start_window_manager(app, manager)
    backdrop = show_backdrop(app)
    app.start_with_library()
    behind = backdrop_point(manager)

    def show_panel():
        # Under Wayland the hot key is a desktop binding to tavrine (README): the grab sees keys only
        # while one of XWayland's windows has the keyboard.
        if manager == "weston":
            app.run("--show")
        else:
            seat.xdotool("key", "ctrl+shift+space")
        wait_for("the search panel", lambda: is_visible(PANEL))
        panel = visible_windows(PANEL)[0]
        wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel)
        return panel

    def check_panel_above(name):
        # The window manager's restacking and the panel's fade-in.
        time.sleep(0.8)
        windows = visible_windows(PANEL)
        if not windows:
            raise Failure(f"{name}: the panel is no longer shown")
        x, y, panel_width, panel_height = window_geometry(windows[0])
        card = [(x + panel_width // 2, y + panel_height // 2), (x + 40, y + panel_height - 20)]
        if BACKDROP_COLOR in screen_colors(app, f"{manager}-{name}", card, env=seat.env):
            raise Failure(f"{name}: the window behind covers the panel at {card}")
        return x, y

    def copy_typed(query, expected):
        seat.xdotool("type", "--delay", "20", query)
        time.sleep(SEARCH_SETTLES)
        seat.xdotool("key", "Return")
        wait_for(f"{expected!r} on the clipboard", lambda: clipboard() == expected)
        wait_for("the panel to hide after Return", lambda: not is_visible(PANEL))

    def focus_behind():
        click_to_focus(seat, behind, backdrop, "the window behind")

    focus_behind()
    show_panel()
    check_panel_above("shown")
    copy_typed("flush dns", "resolvectl flush-caches")
    if manager == "weston":
        # Weston keeps no X11 window above the others (README).
        settings_stays_above_the_panel(app, manager, show_panel())
        return

    panel = show_panel()
    focus_behind()
    x, y = check_panel_above("after-a-click-behind")
    # Into the search field, right of the magnifier in the card's header.
    seat.click((x + 200, y + 8 + 32))
    wait_for("the panel to take the keyboard focus at a click", lambda: focused_window() == panel)
    copy_typed("zebra", "ZEBRA-42")

    settings_stays_above_the_panel(app, manager, show_panel())


TYPING = "^tavrine e2e typing$"


def type_while_tavrine_starts(app, seat):
    """Starts tavrine and types a line, word by word, from before its tray-less window comes up until a
    moment after; answers the line typed and the tavrine started."""
    process = app.start("--library", app.library)
    words = []

    def type_word(word):
        seat.xdotool("type", "--delay", "20", word + " ")
        words.append(word)

    deadline = time.monotonic() + WAIT_LIMIT
    while not is_visible(TRAYLESS):
        if process.poll() is not None:
            raise Failure(f"tavrine ended at start with status {process.returncode}: {app.stderr_of(process)}")
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for the tray-less window")
        type_word(f"w{len(words)}")
    # A window manager hands a new window the keyboard once it has mapped it.
    for word in ("echo", "typed-after-start"):
        time.sleep(0.3)
        type_word(word)
    seat.xdotool("key", "Return")
    return " ".join(words), process


def read_line(stream, what, timeout=5.0):
    line = line_within(stream, timeout)
    if not line:
        raise Failure(f"nothing reached {what} in {timeout:.0f} s")
    return line.rstrip("\n")


def typed_line_lands_while_tavrine_starts(app):
    """Under the window manager named, with the user typing in a window while tavrine starts (at login):
    the tray-less window comes up and the whole line lands in the user's window, an X11 one and, under
    weston, a native Wayland terminal too. The tray-less window still works with the mouse."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    manager = app.window_manager
    seat = start_window_manager(app, manager)
    typing = app.start_other([app.scene_helper, "typing", TYPING[1:-1]], stdout=subprocess.PIPE)
    wait_for("the typing window", lambda: is_visible(TYPING))
    window = visible_windows(TYPING)[0]
    width, height = screen_size()
    seat.click((width // 2, height // 2))
    wait_for("the typing window to take the keyboard focus", lambda: focused_window() == window)
    typed, process = type_while_tavrine_starts(app, seat)
    landed = read_line(typing.stdout, "the X11 window typed in")
    if landed.strip() != typed:
        raise Failure(f"keys typed in an X11 window while tavrine started were lost: it got {landed!r}, "
                      f"not {typed!r}")
    if manager != "weston":
        # Elsewhere the tray-less window may come up behind the window typed in.
        return
    # With the mouse: the seat's pixels and pointer are those of weston's output, on which the unmanaged
    # tray-less window lies where X places it.
    trayless = visible_windows(TRAYLESS)[0]
    x, y, _, _ = client_area(trayless)
    search_x, search_y = trayless_buttons(app, trayless, env=seat.env)[0]
    seat.click((x + search_x, y + search_y))
    wait_for("the panel from the Search button", lambda: is_visible(PANEL))
    panel = visible_windows(PANEL)[0]
    wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel)

    process.terminate()
    process.wait(timeout=10)
    # A terminal of weston's own: its shell writes each line it reads to a file.
    lines = os.path.join(app.home, "terminal-lines")
    shell = os.path.join(app.home, "terminal-shell")
    with open(shell, "w") as script:
        script.write(f"#!/bin/sh\nstty -echo\n: > {lines}.ready\n"
                     f"while IFS= read -r line; do printf '%s\\n' \"$line\" >> {lines}; done\n")
    os.chmod(shell, 0o755)
    # As in a Wayland session, tavrine too is told of weston's socket.
    app.env["WAYLAND_DISPLAY"] = "tavrine-e2e"
    app.start_other(["weston-terminal", "--maximized", f"--shell={shell}"])
    wait_for("the terminal's shell", lambda: os.path.exists(lines + ".ready"))
    # Weston gives the new terminal the keyboard as it maps it.
    time.sleep(0.5)
    typed, _ = type_while_tavrine_starts(app, seat)
    wait_for("the line typed in the terminal", lambda: os.path.exists(lines))
    time.sleep(0.2)
    landed = read_text(lines).rstrip("\n")
    if landed.strip() != typed:
        raise Failure(f"keys typed in a Wayland terminal while tavrine started were lost: it got {landed!r}, "
                      f"not {typed!r}")


def panel_shows_in_place(app):
    """Under the window manager named: shown ten times, after Escape or after a click on another window
    and --toggle, the panel shows where it showed the first time, centred across the screen and whole
    on it, and the seat's screen shows its card there."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    manager = app.window_manager
    seat = start_window_manager(app, manager)
    backdrop = show_backdrop(app)
    app.start_with_library()
    width, height = screen_size()
    behind = backdrop_point(manager)
    places = []
    for show in range(10):
        toggle(app)
        wait_for("the search panel", lambda: is_visible(PANEL))
        wait_for("the panel to take the keyboard focus", panel_has_focus)
        if show % 3 == 2:
            # Another window takes the keyboard; --toggle brings the panel back (weston maps it anew).
            wait_for("the window manager to call the panel active", panel_is_active)
            click_to_focus(seat, behind, backdrop, "the window behind")
            toggle(app)
            wait_for("the panel to take the keyboard after --toggle", panel_has_focus)
        x, y, panel_width, panel_height = client_area(visible_windows(PANEL)[0])
        places.append((x, y))
        if x < 0 or y < 0 or x + panel_width > width or y + panel_height > height:
            raise Failure(f"show {show + 1}: the panel lies off the {width}x{height} screen: {places}")
        if show not in (0, 9):
            seat.xdotool("key", "Escape")
            wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))
            continue
        # On the seat's screen, the first and the last time: the panel's card, once the compositor has
        # faded it in (which a busy machine slows), where X places it, and the window behind once it hid.
        card = [(x + panel_width // 2, y + panel_height // 2), (x + 40, y + panel_height - 20)]

        def card_shown():
            first = screen_colors(app, f"{manager}-show-{show}", card, env=seat.env)
            time.sleep(0.2)
            again = screen_colors(app, f"{manager}-show-{show}", card, env=seat.env)
            return again if again == first and BACKDROP_COLOR not in again else None
        try:
            shown = wait_for("the panel's card on the screen", card_shown)
        except Failure:
            raise Failure(f"show {show + 1}: the screen shows no panel at {card}, where X places it "
                          f"({places})") from None
        seat.xdotool("key", "Escape")
        wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))
        # Weston fades a closed window out.
        try:
            wait_for("the panel to leave the screen",
                     lambda: screen_colors(app, f"{manager}-hidden-{show}", card, env=seat.env) != shown)
        except Failure:
            raise Failure(f"show {show + 1}: the hidden panel stays on the screen at {card}") from None
    print(f"{manager}: the panel's place over {len(places)} shows: {places}")
    if len(set(places)) != 1:
        raise Failure(f"the panel moved between shows: {places}")
    x, y = places[0]
    if abs(x + 380 - width // 2) > 1 or y < 0 or y + 520 > height:
        raise Failure(f"the panel at {places[0]} is not centred across the {width}x{height} screen, or not on it")


def rectangles_overlap(first, second):
    (ax, ay, aw, ah), (bx, by, bw, bh) = first, second
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def trayless_window_stays_out_of_the_way(app):
    """Under weston, on a small screen where the unmanaged tray-less window's corner lies over the panel's
    footer: it never covers the panel while the panel is shown. Its Hide button puts it away: --toggle
    still shows and hides the panel, and it stays away until tavrine is started again."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    seat = start_window_manager(app, "weston", size=(1024, 640))
    app.start_with_library()
    trayless = visible_windows(TRAYLESS)[0]
    corner = client_area(trayless)

    def show_panel():
        toggle(app)
        wait_for("the search panel", lambda: is_visible(PANEL))
        wait_for("the panel to take the keyboard focus", panel_has_focus)
        return client_area(visible_windows(PANEL)[0])

    def hide_panel():
        seat.xdotool("key", "Escape")
        wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))

    panel = show_panel()
    if not rectangles_overlap(panel, corner):
        raise Failure(f"the panel {panel} and the tray-less window {corner} do not overlap on this screen")
    # Weston shows an unmanaged window above every other.
    holds("the tray-less window staying off the panel", lambda: not is_mapped(trayless), duration=1.0)
    screen_colors(app, "weston-panel-over-the-corner", [(0, 0)], env=seat.env)
    hide_panel()
    wait_for("the tray-less window back once the panel hid", lambda: is_mapped(trayless))

    x, y, width, _ = client_area(trayless)
    # Hide, right of the line on the key, in the window's top right corner (once weston has drawn it).
    time.sleep(1.0)
    screen_colors(app, "weston-trayless-window", [(x + width - 24, y + 22)], env=seat.env)
    seat.click((x + width - 12 - 12, y + 12 + 10))
    wait_for("the tray-less window to go at a click on Hide", lambda: not is_mapped(trayless))
    for _ in range(2):
        show_panel()
        hide_panel()
        holds("the tray-less window staying away", lambda: not is_mapped(trayless), duration=0.6)
    # Started again, tavrine shows the panel, and the window comes back once the panel goes.
    result = app.run()
    if result.returncode != 0:
        raise Failure(f"a second tavrine ended with {result.returncode}: {result.stderr}")
    wait_for("the panel at a second start", lambda: is_visible(PANEL))
    wait_for("the panel to take the keyboard focus", panel_has_focus)
    hide_panel()
    wait_for("the tray-less window back after a second start", lambda: is_visible(TRAYLESS))


def panel_has_focus():
    """The shown panel has the keyboard. Under weston each show maps a new window (it places a window
    only where it was created), so the panel is looked up anew."""
    return focused_window() in visible_windows(PANEL)


def panel_is_active():
    """The shown panel has the keyboard, and the window manager has called it active: it is done with
    the activation it gives a window it maps."""
    window = focused_window()
    return window in visible_windows(PANEL) and active_window() == window


def click_to_focus(seat, point, window, what):
    """Gives the window the keyboard with a click at a point of the seat's screen. Weston gives every
    window it maps the keyboard whenever it gets to it, which a busy machine delays: a click made before
    that is undone, and the next one holds."""
    for attempt in (1, 2, 3):
        seat.click(point)
        try:
            return wait_for(f"{what} to take the keyboard focus", lambda: focused_window() == window,
                            timeout=WAIT_LIMIT / 3)
        except Failure:
            if attempt == 3:
                raise Failure(f"{what} ({window}) did not take the keyboard at three clicks: the focus is on "
                              f"{focused_window()}, the window manager calls {active_window()} active, the panel "
                              f"is {visible_windows(PANEL)}") from None


def toggle_focuses_a_covered_panel(app):
    """Under the window manager named, with the panel shown while another window has the keyboard (and
    may cover it): --toggle gives the panel the keyboard, also where the window manager refuses to
    activate a window (weston; sway by default), so the keys typed next reach it; --toggle on the
    focused panel hides it."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    seat = start_window_manager(app, app.window_manager)
    backdrop = show_backdrop(app)
    app.start_with_library()
    behind = backdrop_point(app.window_manager)
    toggle(app)
    wait_for("the search panel", lambda: is_visible(PANEL))
    wait_for("the panel to take the keyboard focus", panel_has_focus)

    def click_behind():
        wait_for("the window manager to call the panel active", panel_is_active)
        click_to_focus(seat, behind, backdrop, "the window behind")
        if not is_visible(PANEL):
            raise Failure("the panel hid when it lost the focus")

    def toggle_forward():
        toggle(app)
        try:
            wait_for("the shown panel to take the keyboard after --toggle",
                     panel_has_focus, timeout=5)
        except Failure as failure:
            state = "shown" if is_visible(PANEL) else "hidden"
            raise Failure(f"{failure}: the panel is {state}, the focus on {focused_window()} "
                          f"(the panel is {visible_windows(PANEL)}, the window behind {backdrop})") from None

    click_behind()
    toggle_forward()
    toggle(app)
    wait_for("the focused panel to hide after --toggle", lambda: not is_visible(PANEL))

    toggle(app)
    wait_for("the panel to take the keyboard focus", panel_has_focus)
    click_behind()
    toggle_forward()
    # The keys typed next are the panel's: Escape hides it.
    seat.xdotool("type", "--delay", "20", "zebra")
    seat.xdotool("key", "Escape")
    wait_for("the panel to hide at an Escape typed after --toggle", lambda: not is_visible(PANEL))
    if xdotool("getwindowfocus", "getwindowname").stdout.strip() == PANEL[1:-1]:
        raise Failure("the hidden panel kept the keyboard")


def set_clipboard(text):
    """Puts text on the clipboard (xclip stays to serve it until another program takes it)."""
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(f"{text!r} on the clipboard", lambda: clipboard() == text)


def panel_query(seat):
    """The text in the focused panel's search field, copied from it with Ctrl+A and Ctrl+C (an empty
    field copies nothing)."""
    mark = "tavrine e2e: nothing copied"
    set_clipboard(mark)
    seat.xdotool("key", "ctrl+a", "ctrl+c")
    try:
        wait_for("the field's text on the clipboard", lambda: clipboard() != mark, timeout=2)
    except Failure:
        return ""
    return clipboard()


def start_typing_scene(app):
    """Starts the window manager named ("none": a bare X server), a window to type in (as a terminal)
    and tavrine, and gives that window the keyboard; answers the seat, the window's helper and the
    window."""
    if not app.scene_helper:
        raise Failure("no --scene-helper was given")
    seat = Seat() if app.window_manager == "none" else start_window_manager(app, app.window_manager)
    typing = app.start_other([app.scene_helper, "typing", TYPING[1:-1]], stdout=subprocess.PIPE)
    wait_for("the typing window", lambda: is_visible(TYPING))
    window = visible_windows(TYPING)[0]
    app.start_with_library()
    focus_typing_window(seat, window)
    return seat, typing, window


def focus_typing_window(seat, window):
    """A click gives the typing window the keyboard, as the user gives it; without a window manager the
    user's program takes it."""
    if window_manager_present():
        # Where neither the panel nor the tray-less window lies.
        seat.click(backdrop_point(None))
    else:
        xdotool("windowfocus", "--sync", window)
    wait_for("the typing window to take the keyboard focus", lambda: focused_window() == window)


def wait_for_focused_panel():
    """The panel shown and focused, in one look: a panel still fading out from the last hide is visible a
    moment more, then hides before the show."""
    shown = []

    def focused_panel():
        panels = visible_windows(PANEL)
        shown[:] = panels[:1]
        return bool(panels) and focused_window() == panels[0]

    wait_for("the search panel to show with the keyboard focus", focused_panel)
    return shown[0]


def hide_panel(seat):
    seat.xdotool("key", "Escape")
    wait_for("the panel to hide after Escape", lambda: not is_visible(PANEL))


def a_stopped_tavrine_leaves_the_keyboard_working(app):
    """Tavrine stopped (as Ctrl+Z, a debugger or heavy swapping stop it) before the hot key, or 50 ms
    after it: the keys typed next reach the window the user types in (after a click on it, where the
    hot key had moved the focus already), and none of them lands in the panel once tavrine runs again."""
    seat, typing, window = start_typing_scene(app)
    tavrine = app.processes[0]
    set_clipboard("tavrine e2e: untouched")
    for number, moment in enumerate(("before the hot key", "50 ms after the hot key")):
        if moment.startswith("before"):
            os.kill(tavrine.pid, signal.SIGSTOP)
            seat.xdotool("key", "ctrl+shift+space")
        else:
            seat.xdotool("key", "ctrl+shift+space")
            time.sleep(0.05)
            os.kill(tavrine.pid, signal.SIGSTOP)
        try:
            if moment.startswith("50"):
                focus_typing_window(seat, window)
            word = f"typed{number}"
            seat.xdotool("type", "--delay", "20", word)
            seat.xdotool("key", "Return")
            landed = read_line(typing.stdout, f"the typing window with tavrine stopped {moment}")
            if landed != word:
                raise Failure(f"with tavrine stopped {moment} the typing window got {landed!r}, not {word!r}")
        finally:
            os.kill(tavrine.pid, signal.SIGCONT)
        # Running again, tavrine shows the panel the hot key asked for, with nothing typed meanwhile. The
        # window manager may keep the keyboard for the window the user has typed in since: a click in the
        # field gives the panel the keys.
        wait_for("the search panel", lambda: is_visible(PANEL))
        panel = visible_windows(PANEL)[0]
        try:
            wait_for("the panel to take the keyboard focus", lambda: focused_window() == panel, timeout=2)
        except Failure:
            x, y, _, _ = window_geometry(panel)
            seat.click((x + 200, y + 8 + 32))
            wait_for("the panel to take the keyboard focus at a click", lambda: focused_window() == panel)
        query = panel_query(seat)
        if query:
            raise Failure(f"with tavrine stopped {moment} the panel's field got {query!r}")
        hide_panel(seat)
        focus_typing_window(seat, window)


# Words typed straight after the hot key: each letter lost or moved shows.
TYPED_WORDS = ["quilt", "brave", "cloud", "dwarf", "ember", "fjord", "gauze", "haiku", "irony", "jumbo"]


def spin(count):
    """Busy loops that keep the machine loaded (two per core): answers them, for stop_spinning."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def stop_spinning(spinners):
    for spinner in spinners:
        spinner.kill()
        spinner.wait()


def typed_elsewhere(seat, typing, window):
    """What reached the typing window meanwhile: the line it answers once Return is typed in it."""
    focus_typing_window(seat, window)
    seat.xdotool("key", "Return")
    return read_line(typing.stdout, "the typing window")


def expect_words_in_panel_only(results, elsewhere, typed):
    """Every word (typed, the panel's query) whole in the panel, and no letter in the typing window."""
    wrong = [(word, query) for word, query in results if query != word]
    if wrong or elsewhere:
        raise Failure(f"words typed {typed} reached the panel as {wrong}; the window typed in got {elsewhere!r}")


def letters_typed_after_the_hot_key_reach_the_panel(app):
    """With the user's window focused, the hot key and a word typed straight after it (xdotool's 12 ms
    between keys, --delay for another pace): every letter reaches the panel's field, in order, none the
    window typed in; with --load, also while two busy loops per core load the machine."""
    seat, typing, window = start_typing_scene(app)
    words = (TYPED_WORDS * (app.tries // len(TYPED_WORDS) + 1))[:app.tries]
    spinners = spin(2 * (os.cpu_count() or 1)) if app.load else []
    results = []
    try:
        for word in words:
            focus_typing_window(seat, window)
            seat.xdotool("key", "ctrl+shift+space", "type", "--delay", str(app.delay), word)
            wait_for_focused_panel()
            results.append((word, panel_query(seat)))
            hide_panel(seat)
    finally:
        stop_spinning(spinners)
    elsewhere = typed_elsewhere(seat, typing, window)
    letters = sum(len(word) for word, _ in results)
    kept = sum(sum(a == b for a, b in zip(word, query)) if len(query) == len(word) else 0
               for word, query in results)
    whole = [query for word, query in results if query == word]
    print(f"{app.window_manager}{' under load' if app.load else ''}: {kept} of {letters} letters in place, "
          f"{len(whole)} of {len(results)} words whole, {len(elsewhere)} letters in the window typed in")
    expect_words_in_panel_only(results, elsewhere, "after the hot key")


def letters_typed_after_a_hot_key_during_a_hide_reach_the_panel(app):
    """The panel hidden with Escape and the hot key pressed again at once, 0 to 180 ms later (while the
    panel fades out, 140 ms, as it ends, or just after, when the window manager gives the focus back),
    with a word typed straight after it: every letter reaches the new query, in order, none the window
    typed in, none is lost in the query the show clears."""
    seat, typing, window = start_typing_scene(app)
    words = (TYPED_WORDS * (app.tries // len(TYPED_WORDS) + 1))[:app.tries]
    spinners = spin(2 * (os.cpu_count() or 1)) if app.load else []
    results = []
    try:
        seat.xdotool("key", "ctrl+shift+space")
        wait_for_focused_panel()
        for number, word in enumerate(words):
            seat.xdotool("key", "Escape")
            time.sleep(0.02 * (number % 10))
            seat.xdotool("key", "ctrl+shift+space", "type", "--delay", str(app.delay), word)
            wait_for_focused_panel()
            results.append((word, panel_query(seat)))
    finally:
        stop_spinning(spinners)
    hide_panel(seat)
    elsewhere = typed_elsewhere(seat, typing, window)
    whole = [query for word, query in results if query == word]
    print(f"{app.window_manager}{' under load' if app.load else ''}: {len(whole)} of {len(results)} words whole "
          f"after a hot key during the hide, {len(elsewhere)} letters in the window typed in")
    expect_words_in_panel_only(results, elsewhere, "after a hot key during the hide")


class StoppedThread:
    """Stops one thread of a child process (ptrace), the others running on: an interface thread held up
    by a loaded machine, swapping or a long piece of work, while the hot key's own thread reads on."""
    SEIZE, INTERRUPT, DETACH = 0x4206, 0x4207, 17

    def __init__(self, tid):
        self.tid = tid
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]

    def __enter__(self):
        if self.libc.ptrace(self.SEIZE, self.tid, None, None) != 0:
            raise Skipped(f"cannot trace tavrine's thread: {os.strerror(ctypes.get_errno())}")
        self.libc.ptrace(self.INTERRUPT, self.tid, None, None)
        os.waitpid(self.tid, 0x40000000)  # __WALL: until the thread has stopped
        return self

    def __exit__(self, *_):
        self.libc.ptrace(self.DETACH, self.tid, None, None)


def letters_typed_while_the_interface_waits_reach_the_panel(app):
    """Tavrine's interface thread held up from before the hot key until 1.5 s after it while the word is
    typed, slowly, around that moment (the second half after 1.2 s): every letter still reaches the
    panel's field, in order, none the window typed in."""
    seat, typing, window = start_typing_scene(app)
    tavrine = app.processes[0]
    for word in ("quilt", "brave"):
        focus_typing_window(seat, window)
        with StoppedThread(tavrine.pid):
            seat.xdotool("key", "ctrl+shift+space", "type", "--delay", "12", word[:2])
            time.sleep(1.2)
            seat.xdotool("type", "--delay", "12", word[2:])
            time.sleep(0.3)
        wait_for_focused_panel()
        query = panel_query(seat)
        hide_panel(seat)
        focus_typing_window(seat, window)
        seat.xdotool("key", "Return")
        elsewhere = read_line(typing.stdout, "the typing window")
        if query != word or elsewhere:
            raise Failure(f"{word!r} typed while tavrine's interface waited reached the panel as {query!r}, "
                          f"the window typed in as {elsewhere!r}")


def a_held_hot_key_types_nothing(app):
    """The hot key held for 2 s, so that the keyboard repeats it, then a word typed: the panel's field
    holds the word alone, no space before it, whether Space or the modifiers come up first (Space then
    repeats a moment longer without them)."""
    seat, typing, window = start_typing_scene(app)
    for first_up, then_up in (("space", "ctrl+shift"), ("ctrl+shift", "space")):
        focus_typing_window(seat, window)
        seat.xdotool("keydown", "ctrl+shift+space", "sleep", "2", "keyup", first_up, "sleep", "0.3", "keyup",
                     then_up)
        seat.xdotool("type", "--delay", "20", "held")
        wait_for_focused_panel()
        query = panel_query(seat)
        if query != "held":
            raise Failure(f"after the hot key held for 2 s, {first_up} up first, the field holds {query!r}")
        hide_panel(seat)


SCENARIOS = {
    "hot-key-search-copies": hot_key_search_copies_the_selected_entry,
    "typed-keys-kept": keys_typed_right_after_the_hot_key_are_kept,
    "escape-hides": escape_hides_the_panel,
    "hot-key-keeps-query": hot_key_while_open_keeps_the_query,
    "detail-copies-variant": details_copy_a_variant,
    "second-start-shows-panel": second_start_shows_the_running_panel,
    "toggle": toggle_shows_and_hides_the_panel,
    "trayless-window": trayless_window_offers_the_actions,
    "start-up-failure": start_up_failure_says_why,
    "silent-session-bus": start_on_a_silent_session_bus,
    "slow-session-bus": slow_session_bus_keeps_the_tray,
    "creator-writes-entries": creator_writes_entries_found_at_once,
    "automations-run": automations_run_through_the_ledger,
    "window-manager-focus-and-shape": window_manager_gives_focus_and_shapes_the_panel,
    "toggle-brings-panel-forward": toggle_brings_a_panel_without_focus_forward,
    "trayless-window-keeps-focus-away": trayless_window_leaves_the_focus_where_it_is,
    "panel-focus-under-window-manager": panel_takes_the_keyboard_and_stays_above,
    "copies-land-beside-clipboard-keeper": copies_land_beside_a_clipboard_keeper,
    "copies-land-under-weston": copies_land_under_weston,
    "focus-returns-without-window-manager": focus_returns_without_a_window_manager,
    "toggle-soon-after-hide": toggle_soon_after_a_hide,
    "toggle-focuses-covered-panel": toggle_focuses_a_covered_panel,
    "panel-shows-in-place": panel_shows_in_place,
    "trayless-window-stays-out-of-the-way": trayless_window_stays_out_of_the_way,
    "typed-line-lands-while-starting": typed_line_lands_while_tavrine_starts,
    "stopped-tavrine-leaves-keyboard-working": a_stopped_tavrine_leaves_the_keyboard_working,
    "letters-after-hot-key-reach-panel": letters_typed_after_the_hot_key_reach_the_panel,
    "letters-after-hot-key-during-hide-reach-panel": letters_typed_after_a_hot_key_during_a_hide_reach_the_panel,
    "held-hot-key-types-nothing": a_held_hot_key_types_nothing,
    "letters-while-interface-waits-reach-panel": letters_typed_while_the_interface_waits_reach_the_panel,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavrine", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--automation-setup", help="the helper that prepares the automations scenario")
    parser.add_argument("--scene-helper", help="the helper that paints and reads the screen")
    parser.add_argument("--tray-watcher", help="the helper that stands for a tray's watcher on the bus")
    parser.add_argument("--screenshots", help="a folder that keeps the pictures of the screen taken")
    parser.add_argument("--window-manager", choices=sorted(WINDOW_MANAGERS) + ["none"], default="openbox",
                        help="the window manager of the panel-focus and hot key scenarios (none: bare X)")
    parser.add_argument("--tries", type=int, default=10, help="words typed after the hot key")
    parser.add_argument("--delay", type=int, default=12, help="ms between the keys of a word typed")
    parser.add_argument("--load", action="store_true", help="two busy loops per core while the words are typed")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    options = parser.parse_args()
    for tool in ("xdotool", "xclip"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (scripts/install-deps installs it)")
            return SKIPPED
    if "DISPLAY" not in os.environ:
        print("skipped: no X display; run under tests/support/with-xvfb")
        return SKIPPED
    app = Tavrine(os.path.abspath(options.tavrine), os.path.abspath(options.library))
    app.automation_setup = options.automation_setup and os.path.abspath(options.automation_setup)
    app.scene_helper = options.scene_helper and os.path.abspath(options.scene_helper)
    app.tray_watcher = options.tray_watcher and os.path.abspath(options.tray_watcher)
    app.window_manager = options.window_manager
    app.tries, app.delay, app.load = options.tries, options.delay, options.load
    if options.screenshots:
        app.screenshots = os.path.abspath(options.screenshots)
        os.makedirs(app.screenshots, exist_ok=True)
    try:
        SCENARIOS[options.scenario](app)
    except Skipped as skipped:
        print(f"skipped: {skipped}")
        return SKIPPED
    except Failure as failure:
        print(f"FAILED {options.scenario}: {failure}")
        for process in app.processes:
            print(f"  tavrine #{process.index}: status {process.poll()}; stderr: {app.stderr_of(process)!r}")
        for process in app.others:
            print(f"  {process.name}: status {process.poll()}; stderr: {app.other_stderr_of(process)!r}")
        return 1
    finally:
        app.stop()
    print(f"passed {options.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
