#!/usr/bin/env python3
"""PDFs from `aqtool export BOOK OUT.pdf`, read by independent tools.

qpdf checks the file's structure (the incremental update included), pdffonts
the embedded subsets, pdfinfo the page size and the document information,
pdftotext that the words are those of `aqtool plain`, in the same order, and
where each line went: a full A4 page holds as many lines as the font's own
metrics give, worked out here from the font file's tables.

Environment: AQTOOL (the aqtool binary), AQ_FIXTURES (tests/fixtures) and
AQ_CORPUS (the corpus novel; its case is skipped when it is missing).
"""
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from test_docx_interop import (AQTOOL, CORPUS, FIXTURES, NOTES_PARAGRAPHS, STORM_NOTES, STORM_TEXTS, STORM_XML, run,
                               words, write_texts)

LIBERATION_SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"

# Bold italic too, so that all four styles of the body font are used, and a
# picture in the last chapter.
TEXTS = dict(STORM_TEXTS, s4="Last ***words*** of all.")
PICTURE_XML = STORM_XML.replace(
    '<node export="1" id="s4" kind="scene" title="Last"/>',
    '<node export="1" id="s4" kind="scene" title="Last"/>\n'
    '    <node export="1" id="pic1" image="pic1.png" kind="picture" title="The map"/>')

LINES_XML = """<?xml version="1.0" encoding="utf-8"?>
<manuscript author="Ann" font="Liberation Serif" fontsize="12" linespacing="115" title="Lines" version="1">
  <node export="1" id="c1" kind="chapter" title="One">
    <node export="1" id="s1" kind="scene" title="Long"/>
  </node>
  <research/>
  <unused/>
</manuscript>
"""


def png(width, height):
    """A PNG of one colour, made by hand."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x20\x80\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_book(folder, xml, texts):
    os.makedirs(os.path.join(folder, "content"))
    os.makedirs(os.path.join(folder, "pictures"))
    with open(os.path.join(folder, "pictures", "pic1.png"), "wb") as f:
        f.write(png(40, 30))
    with open(os.path.join(folder, "project.xml"), "w", encoding="utf-8") as f:
        f.write(xml)
    for node, text in texts.items():
        with open(os.path.join(folder, "content", node + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)


def body_text(pdf, head):
    """pdftotext's text in the order it is drawn, without the running heads
    ("<head><page number>"). Its layout mode would join a line that ends in
    a dash ("FRIEND,--") to the next paragraph, and read a glyph the font
    lacks (U+FFFD in Liberation Serif) as a gap that splits the line."""
    text = run("pdftotext", "-raw", "-enc", "UTF-8", pdf, "-")
    pattern = re.compile("^" + re.escape(head) + r"\d+$")
    return "\n".join(line for line in text.splitlines() if not pattern.match(line.strip()))


def font_tables(path):
    """units per em, OS/2 Windows ascent and descent, hhea ascender, descender and line gap."""
    with open(path, "rb") as f:
        data = f.read()
    tables = {}
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = offset
    upem = struct.unpack(">H", data[tables[b"head"] + 18:tables[b"head"] + 20])[0]
    ascender, descender, gap = struct.unpack(">hhh", data[tables[b"hhea"] + 4:tables[b"hhea"] + 10])
    win_ascent, win_descent = struct.unpack(">HH", data[tables[b"OS/2"] + 74:tables[b"OS/2"] + 78])
    return upem, win_ascent, win_descent, ascender, descender, gap


class Books:
    """Books made once for all cases."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="aq-pdf-interop-")
        self.storm = os.path.join(self.dir, "Storm.aqproj")
        write_book(self.storm, PICTURE_XML, TEXTS)
        write_texts(self.storm, "notes", STORM_NOTES)
        self.lines = os.path.join(self.dir, "Lines.aqproj")
        sentence = "It is a truth universally acknowledged that a single man in possession of a good fortune"
        write_book(self.lines, LINES_XML, {"s1": " ".join([sentence] * 200)})
        self.drafts = {}
        for name in ("draft.txt", "bom-crlf.txt", "latin1.txt"):
            book = os.path.join(self.dir, name.replace(".", "-") + ".aqproj")
            run(AQTOOL, "import-text", book, os.path.join(FIXTURES, "drafts", name), "--title", "Draft",
                "--author", "Ann")
            self.drafts[name] = book

    def export(self, book, name, *options):
        out = os.path.join(self.dir, name)
        self.assert_printed(run(AQTOOL, "export", book, out, *options), out)
        return out

    @staticmethod
    def assert_printed(printed, out):
        if printed != out + "\n":
            raise AssertionError(f"aqtool export printed {printed!r}")


BOOKS = None


def setUpModule():
    global BOOKS
    BOOKS = Books()


def tearDownModule():
    shutil.rmtree(BOOKS.dir, ignore_errors=True)


class PdfStructure(unittest.TestCase):
    """qpdf, pdffonts and pdfinfo on the Storm book (its font, Times New Roman,
    is not installed: the PDF is set in the first fallback, Liberation Serif)."""

    @classmethod
    def setUpClass(cls):
        cls.pdf = BOOKS.export(BOOKS.storm, "storm.pdf", "--title-page", "--colours", "--captions")
        cls.letter = BOOKS.export(BOOKS.storm, "storm-letter.pdf", "--paper", "letter")

    def test_qpdf_finds_no_error(self):
        for pdf in (self.pdf, self.letter, BOOKS.export(BOOKS.lines, "lines-check.pdf")):
            with self.subTest(pdf=os.path.basename(pdf)):
                result = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("No syntax or stream encoding errors found", result.stdout)

    def test_body_font_embedded_as_subsets_in_four_styles(self):
        rows = run("pdffonts", self.pdf).splitlines()[2:]
        fonts = {}
        for row in rows:
            fields = row.split()
            name, emb, sub, uni = fields[0], fields[-5], fields[-4], fields[-3]
            self.assertRegex(name, r"^[A-Z]{6}\+", row)
            self.assertEqual((emb, sub, uni), ("yes", "yes", "yes"), row)
            fonts[name.split("+", 1)[1]] = row
        self.assertEqual(sorted(fonts), ["LiberationSerif", "LiberationSerif-Bold", "LiberationSerif-BoldItalic",
                                         "LiberationSerif-Italic"])

    def test_page_size_title_and_author(self):
        info = run("pdfinfo", self.pdf)
        self.assertRegex(info, r"(?m)^Title:\s+Storm$")
        self.assertRegex(info, r"(?m)^Author:\s+Ann Author$")
        self.assertRegex(info, r"(?m)^Producer:\s+Alderquill$")
        self.assertRegex(info, r"(?m)^Page size:\s+595 x 842 pts \(A4\)$")
        # Title page, the part's page, one page for each chapter.
        self.assertRegex(info, r"(?m)^Pages:\s+4$")
        self.assertRegex(run("pdfinfo", self.letter), r"(?m)^Page size:\s+612 x 792 pts \(letter\)$")

    def test_picture_embedded(self):
        rows = run("pdfimages", "-list", self.pdf).splitlines()[2:]
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(rows[0].split()[3:5], ["40", "30"])

    def test_running_head_and_page_numbers(self):
        pages = run("pdftotext", "-enc", "UTF-8", self.pdf, "-").split("\f")
        self.assertNotIn("Ann Author / Storm", pages[0])  # the title page has no head
        for number, page in enumerate(pages[1:4], start=1):
            self.assertIn(f"Ann Author / Storm / {number}", page)


class NotesPdf(unittest.TestCase):
    """`aqtool export --notes` as a PDF: sound for qpdf, and pdftotext reads the
    notes of the ticked items under their titles, with the notes' running head
    from page 1 (no title page even when asked)."""

    @classmethod
    def setUpClass(cls):
        cls.pdf = BOOKS.export(BOOKS.storm, "storm-notes.pdf", "--notes", "--title-page")

    def test_qpdf_finds_no_error(self):
        result = subprocess.run(["qpdf", "--check", self.pdf], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_title_and_words(self):
        self.assertRegex(run("pdfinfo", self.pdf), r"(?m)^Title:\s+Storm \(notes\)$")
        self.assertEqual(words(body_text(self.pdf, "Ann Author / Storm (notes) / ")), words(" ".join(NOTES_PARAGRAPHS)))
        first = run("pdftotext", "-f", "1", "-l", "1", "-enc", "UTF-8", self.pdf, "-")
        self.assertIn("Ann Author / Storm (notes) / 1", first)


class SameWordsAsPlain(unittest.TestCase):
    """pdftotext reads the same words, in the same order, as `aqtool plain`."""

    def check(self, book, name, head, plain=None):
        read = words(body_text(BOOKS.export(book, name + ".pdf"), head))
        if plain is None:
            plain = words(run(AQTOOL, "plain", book))
        self.assertGreater(len(plain), 2, name)  # a comparison of two empty lists proves nothing
        self.assertEqual(read, plain, name)

    def test_small_books(self):
        for name, book in BOOKS.drafts.items():
            with self.subTest(book=name):
                self.check(book, name, "Ann / Draft / ")

    def test_storm_without_its_left_out_chapter(self):
        plain = words(run(AQTOOL, "plain", BOOKS.storm))
        left_out = words("Left Out Words of a chapter left out.")
        start = plain.index(left_out[0])
        self.assertEqual(plain[start:start + len(left_out)], left_out)
        self.check(BOOKS.storm, "storm-words", "Ann Author / Storm / ", plain[:start] + plain[start + len(left_out):])

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus(self):
        corpus = os.path.join(BOOKS.dir, "Pride.aqproj")
        run(AQTOOL, "import-text", corpus, CORPUS, "--title", "Pride and Prejudice", "--author", "Jane Austen")
        self.check(corpus, "corpus", "Jane Austen / Pride and Prejudice / ")


class LinesOnAFullPage(unittest.TestCase):
    """A page full of one paragraph in Liberation Serif 12 pt at 115 % holds
    floor((770 - 72 + 0.01) / line height) lines, the line height being the
    font's natural spacing (OS/2 Windows ascent and descent plus what the hhea
    line spacing adds to them) times the size and 1.15."""

    def test_a4_page(self):
        self.assertTrue(os.path.exists(LIBERATION_SERIF), "fonts-liberation2 is not installed")
        upem, win_ascent, win_descent, ascender, descender, gap = font_tables(LIBERATION_SERIF)
        extra = max(0, ascender - descender + gap - win_ascent - win_descent)
        line_height = 12 * (win_ascent + win_descent + extra) / upem * 1.15
        expected = math.floor((842 - 72 - 72 + 0.01) / line_height)

        pdf = BOOKS.export(BOOKS.lines, "lines.pdf")
        self.assertRegex(run("pdffonts", pdf), r"\+LiberationSerif ")
        boxes = run("pdftotext", "-f", "2", "-l", "2", "-bbox", pdf, "-")
        tops = set()
        for match in re.finditer(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">', boxes):
            if float(match.group(1)) >= 72 - 5:  # below the running head
                tops.add(round(float(match.group(2)), 1))
        self.assertEqual(len(tops), expected, f"line height {line_height:.4f}")
        # And the lines are that far apart.
        ordered = sorted(tops)
        for a, b in zip(ordered, ordered[1:]):
            self.assertAlmostEqual(b - a, line_height, delta=0.15)


if __name__ == "__main__":
    unittest.main(verbosity=2)
