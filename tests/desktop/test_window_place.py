#!/usr/bin/env python3
"""The main window's remembered place on a real X11 desktop: Xvfb with openbox
drawing title bars, which the offscreen platform of the ui tests does not have.
The place in Settings.ini is the corner of the window's frame, title bar
included: a window restored there keeps its title bar on the screen, and a
window closed where it was opened remembers the same place again."""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

APP = os.environ["AQ_APP"]
AQTOOL = os.environ["AQTOOL"]
SCREEN = (1366, 768)


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError(f"gave up waiting for {what}")


class Desktop:
    """A virtual screen with a window manager, for the whole test class."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root"))

    def x(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True).stdout

    def close(self):
        for process in (self.manager, self.server):
            process.terminate()
            process.wait()


class TestWindowPlace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="aq-place-")
        self.addCleanup(shutil.rmtree, self.home)
        self.config = os.path.join(self.home, ".config")
        self.settings = os.path.join(self.config, "Alderquill", "Settings.ini")
        book = os.path.join(self.home, "Place.aqproj")
        subprocess.run([AQTOOL, "new", book], check=True, capture_output=True)
        os.makedirs(os.path.dirname(self.settings))
        with open(self.settings, "w") as f:
            f.write(f"[General]\nLastBook={book}\n")

    def remember(self, left, top, width, height):
        settings = self.read_settings()
        settings["Window"] = {"Left": left, "Top": top, "Width": width, "Height": height, "Maximized": 0}
        with open(self.settings, "w") as f:
            settings.write(f, space_around_delimiters=False)

    def read_settings(self):
        settings = configparser.ConfigParser(interpolation=None)
        settings.optionxform = str
        settings.read(self.settings)
        return settings

    def start(self):
        """Starts the program on the book and returns (process, window id)."""
        env = dict(self.desktop.env, HOME=self.home, XDG_CONFIG_HOME=self.config)
        program = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))

        def framed_window():
            tree = self.desktop.x("xwininfo", "-root", "-tree")
            match = re.search(r'^\s*(0x[0-9a-f]+) "Alderquill - Place"', tree, re.M)
            if match and "_NET_FRAME_EXTENTS" in self.desktop.x("xprop", "-id", match.group(1)):
                return match.group(1)
            return None

        window = wait_for("the main window in its frame", framed_window)
        return program, window

    def frame(self, window):
        """The frame's rectangle on the screen and the title bar's height, once
        the window manager has stopped moving it."""
        last = None

        def settled():
            nonlocal last
            now = self.measure(window)
            same, last = now == last, now
            return now if same else None

        return wait_for("the frame to settle", settled)

    def measure(self, window):
        info = self.desktop.x("xwininfo", "-id", window)
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        extents = self.desktop.x("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = map(int, re.findall(r"\d+", extents.split("=")[1]))
        inside_left, inside_top = number("Absolute upper-left X"), number("Absolute upper-left Y")
        return (inside_left - left, inside_top - top, number("Width") + left + right,
                number("Height") + top + bottom), top

    def test_restored_frames_keep_their_title_bars_on_the_screen(self):
        cases = [
            # remembered place -> where the frame's corner lands
            ("a place in the middle", (50, 100, 800, 500), (50, 100)),
            ("as tall as the screen allows, at its top", (120, 0, 1100, SCREEN[1] - 40), (120, 0)),
            ("too low: moved up, the frame's room kept below", (30, 400, 1100, 720), (30, 8)),
        ]
        for name, place, corner in cases:
            with self.subTest(name):
                self.remember(*place)
                program, window = self.start()
                (left, top, width, height), title = self.frame(window)
                program.kill()
                program.wait()
                self.assertEqual((left, top), corner)
                self.assertGreater(title, 0, "openbox drew no title bar")
                self.assertLessEqual(top + height, SCREEN[1], "the frame passes the screen's bottom")

    def test_a_window_closed_where_it_opened_remembers_the_same_place(self):
        self.remember(60, 40, 900, 600)
        for _ in range(2):
            program, window = self.start()
            self.desktop.x("xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+q")
            self.assertEqual(program.wait(timeout=30), 0)
            place = self.read_settings()["Window"]
            self.assertEqual([int(place[key]) for key in ("Left", "Top", "Width", "Height")], [60, 40, 900, 600])


if __name__ == "__main__":
    unittest.main(verbosity=2)
