#!/usr/bin/env python3
"""The Debian package as a writer installs it, checked by independent tools.

make-package has made the .deb from this build with cpack and unpacked it
with dpkg-deb into a scratch root (nothing is installed on this machine).
desktop-file-validate, appstreamcli, lintian and man read its parts; the
programs in the root run as installed; the guide is read back by qpdf,
pdffonts and pdftotext; aqtool's bash completion runs in bash.

Environment: AQ_PACKAGE (the folder holding the .deb and root/), AQ_VERSION
(the project's version), AQ_BUILD_AQTOOL (this build's aqtool), AQ_GUIDE_BOOK
(the guide's book in the sources), AQ_BUILD_GUIDE (the guide set by the build)
and AQ_COMPLETION (the completion script in the sources); AQTOOL and
AQ_FIXTURES for the PDF checks shared with the interop tests.
"""
import glob
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop"))
from test_docx_interop import run, words  # noqa: E402
from test_pdf_interop import assert_qpdf_finds_no_error, embedded_fonts, without_heads  # noqa: E402

PACKAGE = os.environ["AQ_PACKAGE"]
VERSION = os.environ["AQ_VERSION"]
BUILD_AQTOOL = os.environ["AQ_BUILD_AQTOOL"]
GUIDE_BOOK = os.environ["AQ_GUIDE_BOOK"]
BUILD_GUIDE = os.environ["AQ_BUILD_GUIDE"]
COMPLETION = os.environ["AQ_COMPLETION"]

ROOT = os.path.join(PACKAGE, "root")
APP_ID = "org.alderquill.Alderquill"
DESKTOP = os.path.join(ROOT, "usr/share/applications", APP_ID + ".desktop")
METAINFO = os.path.join(ROOT, "usr/share/metainfo", APP_ID + ".metainfo.xml")
INSTALLED_AQTOOL = os.path.join(ROOT, "usr/bin/aqtool")
GUIDE = os.path.join(ROOT, "usr/share/alderquill/Read Me First.pdf")
MAINTAINER = "The Alderquill developers <dev@alderquill.example>"

# The warnings and pedantic hints accepted, each with its reason; any other
# fails, as does every error.
ACCEPTED_APPSTREAM = {
    # (pedantic) The id is the reverse domain name decided for the
    # application, whose name is written with a capital as desktop ids usually are.
    "cid-contains-uppercase-letter": "the decided application id",
}
# lintian gives no warning. Its informational tags, which fail nothing, are
# left as they are: package-contains-documentation-outside-usr-share-doc (the
# guide lies where Help looks for it, beside the program's data, which systems
# that leave out /usr/share/doc keep too); hardening-no-bindnow and
# hardening-no-fortify-functions (the test build has no hardening flags,
# scripts/package builds with Debian's); binary-has-unneeded-section (the
# compiler's .comment, a few bytes).
ACCEPTED_LINTIAN = {}


def deb():
    (path,) = glob.glob(os.path.join(PACKAGE, "*.deb"))
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entry[key] = value
    return entry


def command_names(aqtool):
    """The commands aqtool's own usage lists."""
    return re.findall(r"(?m)^  ([a-z][a-z-]*)(?: |$)", run(aqtool, "--help"))


class PackageFile(unittest.TestCase):
    """The .deb itself: its name, its control fields and its contents."""

    def test_name_and_control_fields(self):
        self.assertEqual(os.path.basename(deb()), f"alderquill_{VERSION}_amd64.deb")
        fields = {}
        for line in run("dpkg-deb", "--field", deb(), "Package", "Version", "Architecture", "Maintainer",
                        "Depends", "Recommends", "Section", "Description").splitlines():
            key, sep, value = line.partition(": ")
            if sep and not line.startswith(" "):
                fields[key] = value
        self.assertEqual(fields["Package"], "alderquill")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Maintainer"], MAINTAINER)
        depends = [alternative.strip() for alternative in fields["Depends"].split(",")]
        # What dpkg-shlibdeps found the programs link, with versions...
        for library in ("libqt6core6", "libqt6widgets6", "libzip4", "libcairo2", "libhunspell"):
            with self.subTest(library=library):
                self.assertTrue(any(d.startswith(library) for d in depends), fields["Depends"])
        # ...and what they load without linking it.
        for package in ("libqt6svg6", "qt6-image-formats-plugins", "hunspell-en-us | hunspell-dictionary",
                        "qt6-speech-flite-plugin | qt6-speech-speechd-plugin", "fonts-liberation2",
                        "fonts-dejavu-core", "fonts-dejavu-extra"):
            with self.subTest(package=package):
                self.assertIn(package, depends)
        self.assertIn("fonts-wqy-microhei", fields["Recommends"])

    def test_everything_lies_under_usr(self):
        listing = run("dpkg-deb", "--contents", deb())
        # perms, owner, size, date, time, then the path, which may hold spaces
        paths = [line.split(None, 5)[5] for line in listing.splitlines() if not line.startswith("d")]
        self.assertTrue(paths)
        for path in paths:
            with self.subTest(path=path):
                self.assertTrue(path.startswith("./usr/"), path)

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", deb()], capture_output=True, text=True)
        tags = re.findall(r"(?m)^([EWIPX]): alderquill[^:]*: (\S+)(.*)$", result.stdout)
        errors = [f"{tag}{rest}" for level, tag, rest in tags if level == "E"]
        self.assertEqual(errors, [], result.stdout)
        warnings = {tag for level, tag, _ in tags if level == "W"}
        self.assertLessEqual(warnings, set(ACCEPTED_LINTIAN), result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class DesktopIntegration(unittest.TestCase):
    """The desktop file, the AppStream metadata and the icons, where the desktop
    looks for them and naming each other."""

    def test_desktop_file_validates_silently(self):
        result = subprocess.run(["desktop-file-validate", DESKTOP], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_metainfo_validates_without_errors(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", METAINFO],
                                capture_output=True, text=True)
        issues = re.findall(r"(?m)^([EWIP]): \S+?: (\S+)", result.stdout)
        self.assertEqual([tag for level, tag in issues if level == "E"], [], result.stdout)
        self.assertLessEqual({tag for level, tag in issues if level != "I"}, set(ACCEPTED_APPSTREAM),
                             result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_metainfo_names_the_desktop_file_and_programs(self):
        component = ET.parse(METAINFO).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("metadata_license"), "CC0-1.0")
        self.assertEqual(component.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        launchable = component.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.assertTrue(os.path.isfile(os.path.join(ROOT, "usr/share/applications", launchable.text)))
        for binary in component.iter("binary"):
            with self.subTest(binary=binary.text):
                self.assertTrue(os.access(os.path.join(ROOT, "usr/bin", binary.text), os.X_OK))

    def test_desktop_file_names_the_program_and_its_icons(self):
        entry = desktop_entry(DESKTOP)
        self.assertTrue(os.access(os.path.join(ROOT, "usr/bin", entry["Exec"].split()[0]), os.X_OK))
        icons = os.path.join(ROOT, "usr/share/icons/hicolor")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertTrue(os.path.isfile(os.path.join(icons, "scalable/apps", APP_ID + ".svg")))
        for size in (48, 128, 256):
            with self.subTest(size=size):
                self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}/apps", APP_ID + ".png")),
                                 (size, size))

    def test_desktop_file_matches_the_programs_window(self):
        """On X11 a desktop ties a window to its desktop file by the window's
        class: the installed program's main window, shown on a virtual
        display, has the class StartupWMClass names."""
        scratch = tempfile.mkdtemp(prefix="aq-window-")
        try:
            script = r"""
"$0" & program=$!
for _ in $(seq 300); do
  window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Alderquill": .*/\1/p' | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] && xprop -id "$window" WM_CLASS
kill "$program"
wait "$program" 2>/dev/null
exit 0
"""
            environment = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, ".config"))
            environment.pop("QT_QPA_PLATFORM", None)
            printed = run("xvfb-run", "-a", "sh", "-c", script, os.path.join(ROOT, "usr/bin/alderquill"),
                          env=environment)
        finally:
            shutil.rmtree(scratch)
        match = re.search(r'WM_CLASS\(STRING\) = "[^"]*", "([^"]*)"', printed)
        self.assertTrue(match, printed)
        self.assertEqual(desktop_entry(DESKTOP)["StartupWMClass"], match.group(1))

    def test_the_same_version_everywhere(self):
        newest = ET.parse(METAINFO).getroot().find("releases/release")
        self.assertEqual(newest.get("version"), VERSION)
        self.assertRegex(newest.get("date"), r"^\d{4}-\d\d-\d\d$")
        with gzip.open(os.path.join(ROOT, "usr/share/doc/alderquill/changelog.gz"), "rt") as f:
            newest_entry = f.readline()
        self.assertTrue(newest_entry.startswith(f"alderquill ({VERSION}) "), newest_entry)


class InstalledPrograms(unittest.TestCase):
    """The programs run from the unpacked root as installed."""

    def test_version(self):
        self.assertEqual(run(INSTALLED_AQTOOL, "--version"), f"aqtool {VERSION}\n")

    def test_makes_and_exports_a_book(self):
        scratch = tempfile.mkdtemp(prefix="aq-package-")
        try:
            book = os.path.join(scratch, "First.aqproj")
            run(INSTALLED_AQTOOL, "new", os.path.join(scratch, "First"), "--author", "Ann")
            info = json.loads(run(INSTALLED_AQTOOL, "info", book, "--json"))
            self.assertEqual((info["title"], info["author"]), ("First", "Ann"))
            pdf = os.path.join(scratch, "First.pdf")
            self.assertEqual(run(INSTALLED_AQTOOL, "export", book, pdf), pdf + "\n")
            assert_qpdf_finds_no_error(self, pdf)
        finally:
            shutil.rmtree(scratch)

    def test_documents_where_debian_keeps_them(self):
        doc = os.path.join(ROOT, "usr/share/doc/alderquill")
        self.assertEqual(sorted(os.listdir(doc)), ["changelog.gz", "copyright"])
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                             "copyright-format/1.0/\n"))
        self.assertIn("License: GPL-3+\n", copyright)
        self.assertTrue(os.path.isfile(os.path.join(ROOT, "usr/share/bash-completion/completions/aqtool")))


class ManualPages(unittest.TestCase):
    """man renders both pages at 80 columns without a warning, and aqtool's
    page lists every command the program has."""

    def render(self, name):
        page = os.path.join(ROOT, "usr/share/man/man1", name + ".1.gz")
        result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return result.stdout

    def test_alderquill(self):
        self.assertIn("alderquill - a writing application for novelists", self.render("alderquill"))

    def test_aqtool_lists_every_command(self):
        text = self.render("aqtool")
        self.assertIn(f"aqtool {VERSION}", text)
        commands = command_names(INSTALLED_AQTOOL)
        self.assertGreater(len(commands), 10)
        for command in commands:
            with self.subTest(command=command):
                self.assertRegex(text, rf"(?m)^ +{re.escape(command)}( |$)")


class Guide(unittest.TestCase):
    """Read Me First.pdf, set from the guide's book by the build: what the
    package installs, sound for qpdf, its fonts embedded, and its words those
    of the book. The book is read from a copy, as reading a book leaves its
    lock file in it."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="aq-guide-")
        cls.book = shutil.copytree(GUIDE_BOOK, os.path.join(cls.scratch, "Read Me First.aqproj"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_installed_guide_is_the_built_one(self):
        with open(GUIDE, "rb") as installed, open(BUILD_GUIDE, "rb") as built:
            self.assertEqual(installed.read(), built.read())

    def test_sound_with_its_fonts_embedded(self):
        assert_qpdf_finds_no_error(self, GUIDE)
        self.assertTrue(embedded_fonts(self, GUIDE))

    def test_words_are_the_books(self):
        info = json.loads(run(BUILD_AQTOOL, "info", self.book, "--json"))
        head = f"{info['author']} / {info['title']} / "
        printed = words(without_heads(run("pdftotext", "-raw", "-enc", "UTF-8", GUIDE, "-"), head))
        expected = words(run(BUILD_AQTOOL, "plain", self.book))
        self.assertTrue(expected)
        # In order; a title page may stand before them.
        rest = iter(printed)
        missing = [word for word in expected if word not in rest]
        self.assertEqual(missing, [], f"words of the book not in the PDF, in order: {missing[:20]}")

    def test_nothing_is_left_out(self):
        result = subprocess.run([BUILD_AQTOOL, "export", self.book, os.path.join(self.scratch, "guide.pdf")],
                                capture_output=True, text=True)
        # What a document lacks (a picture, a character no font has) is said on standard error.
        self.assertEqual((result.returncode, result.stderr), (0, ""))


class BashCompletion(unittest.TestCase):
    """aqtool's completion in bash, against this build's aqtool."""

    def complete(self, *line):
        words = [BUILD_AQTOOL, *line]
        script = (f'source "{COMPLETION}"\n'
                  'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _aqtool\n'
                  'printf "%s\\n" "${COMPREPLY[@]}"\n')
        return sorted(filter(None, run("bash", "-c", script, "bash", *words).splitlines()))

    def test_commands_and_options(self):
        cases = [
            (("",), sorted(command_names(BUILD_AQTOOL) + ["--help", "--version"])),
            (("im",), ["import-docx", "import-text"]),
            (("export", "Book", "--p"), ["--paper"]),
            (("export", "Book", "--paper", ""), ["a4", "letter"]),
            (("tidy", "Book", "--"), ["--force", "--help", "--kinds"]),
            (("goal", "Book", "--deadline", ""), ["none"]),
            (("new", "Book", "--author", ""), []),
        ]
        for line, expected in cases:
            with self.subTest(line=" ".join(line)):
                self.assertEqual(self.complete(*line), expected)

    def test_files_and_folders_for_arguments(self):
        scratch = tempfile.mkdtemp(prefix="aq-complete-")
        try:
            os.mkdir(os.path.join(scratch, "Novel.aqproj"))
            open(os.path.join(scratch, "Notes.txt"), "w").close()
            prefix = os.path.join(scratch, "N")
            self.assertEqual(self.complete("info", prefix),
                             [os.path.join(scratch, "Notes.txt"), os.path.join(scratch, "Novel.aqproj")])
            self.assertEqual(self.complete("backup", "Book", "--folder", prefix),
                             [os.path.join(scratch, "Novel.aqproj")])
        finally:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    unittest.main()
