#!/usr/bin/env python3
"""PDFs from `aqtool export BOOK OUT.pdf`, read by independent tools.

qpdf checks the file's structure and reads its outline, pdffonts the embedded
subsets, pdfinfo the page size and the document information, pdfimages how
each picture is stored, pdftoppm what is inked on a page; three text
extractors (poppler's pdftotext, Ghostscript's txtwrite and MuPDF's mutool)
read the words and the spaces between them. A full A4 page holds as many lines
as the font's own metrics give, worked out here from the font file's tables;
a Courier New manuscript has as many pages as LibreOffice makes of our Word
document of it.

Environment: AQTOOL (the aqtool binary), AQ_FIXTURES (tests/fixtures) and
AQ_CORPUS (the corpus novel; its cases are skipped when it is missing).
"""
import json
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

# Bold italic too, so that all four styles of the body font are used, and
# pictures in the last chapter: a PNG, a JPEG as it was taken, and a JPEG
# whose EXIF orientation turns it a quarter.
TEXTS = dict(STORM_TEXTS, s4="Last ***words*** of all.")
PICTURE_XML = STORM_XML.replace(
    '<node export="1" id="s4" kind="scene" title="Last"/>',
    '<node export="1" id="s4" kind="scene" title="Last"/>\n'
    '    <node export="1" id="pic1" image="pic1.png" kind="picture" title="The map"/>\n'
    '    <node export="1" id="pic2" image="pic2.jpg" kind="picture" title="A photo"/>\n'
    '    <node export="1" id="pic3" image="pic3.jpg" kind="picture" title="A phone photo"/>')

LINES_XML = """<?xml version="1.0" encoding="utf-8"?>
<manuscript author="Ann" font="Liberation Serif" fontsize="12" linespacing="115" title="Lines" version="1">
  <node export="1" id="c1" kind="chapter" title="One">
    <node export="1" id="s1" kind="scene" title="Long"/>
  </node>
  <research/>
  <unused/>
</manuscript>
"""

# A small book of one chapter, "One", in two scenes: what the characters
# below need from the fonts that stand in for the body font's, from the bidi
# order, and from the text layer.
SMALL_XML = """<?xml version="1.0" encoding="utf-8"?>
<manuscript author="Ann" font="Times New Roman" fontsize="12" linespacing="115" scenebreak="{brk}" title="Small" version="1">
  <node export="1" id="c1" kind="chapter" title="One">
    <node export="1" id="s1" kind="scene" title="First"/>
    <node export="1" id="s2" kind="scene" title="Second"/>
  </node>
  <research/>
  <unused/>
</manuscript>
"""
SHY = "\u00ad"
# name: scene break, first scene, second scene, the words read back.
SMALL_BOOKS = {
    "fleuron": ("\u2766", "Before the break.", "After it.", "One Before the break. \u2766 After it."),
    "asterism": ("***", "First part.\n-> \u2042 <-\nSecond part.", "", "One First part. \u2042 Second part."),
    "cjk": ("***", "Her name was \u738b\u5c0f\u660e in the letter.", "", "One Her name was \u738b\u5c0f\u660e in the letter."),
    "hebrew": ("***", "He wrote \u05e9\u05dc\u05d5\u05dd on the door.", "", "One He wrote \u05e9\u05dc\u05d5\u05dd on the door."),
    "soft hyphen": ("***", f"A won{SHY}der{SHY}ful and ex{SHY}tra{SHY}ordinary day.", "",
                    "One A wonderful and extraordinary day."),
    "bold italic": ("***", "A ***very*** bold word.", "", "One A very bold word."),
}

# Characters that only steer the reading order, which extractors add around
# right-to-left text.
BIDI_CONTROLS = re.compile("[\u200e\u200f\u202a-\u202e\u2066-\u2069]")
RIGHT_TO_LEFT = re.compile("[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]")


def png(width, height):
    """A PNG of one colour, made by hand."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x20\x80\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def turned(jpeg):
    """The JPEG with an EXIF segment whose orientation (6) turns it a quarter clockwise."""
    exif = b"Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0"
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + jpeg[2:]


def write_book(folder, xml, texts):
    os.makedirs(os.path.join(folder, "content"))
    os.makedirs(os.path.join(folder, "pictures"))
    with open(os.path.join(FIXTURES, "pictures", "photo.jpg"), "rb") as f:
        photo = f.read()
    for name, data in (("pic1.png", png(40, 30)), ("pic2.jpg", photo), ("pic3.jpg", turned(photo))):
        with open(os.path.join(folder, "pictures", name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "project.xml"), "w", encoding="utf-8") as f:
        f.write(xml)
    for node, text in texts.items():
        with open(os.path.join(folder, "content", node + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)


def without_heads(text, head):
    """The text without its running heads ("<head><page number>") and blank lines."""
    pattern = re.compile("^" + re.escape(head) + r"\d+$")
    return "\n".join(line for line in text.splitlines() if line.strip() and not pattern.match(line.strip()))


def body_text(pdf, head):
    """pdftotext's text in the order it is drawn, without the running heads.
    Its layout mode would join a line that ends in a dash ("FRIEND,--") to the
    next paragraph."""
    return without_heads(run("pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"), head)


EXTRACTORS = {
    "pdftotext": lambda pdf: run("pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"),
    "ghostscript": lambda pdf: run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                   "-sOutputFile=-", pdf),
    "mupdf": lambda pdf: run("mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf),
}


def assert_qpdf_finds_no_error(testcase, pdf):
    """qpdf --check passes the file: its structure and every stream sound."""
    result = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    testcase.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    testcase.assertIn("No syntax or stream encoding errors found", result.stdout)


def embedded_fonts(testcase, pdf):
    """The names of the PDF's fonts (without the subset tag), each checked by
    pdffonts to be embedded as a subset with a Unicode map."""
    fonts = set()
    for row in run("pdffonts", pdf).splitlines()[2:]:
        fields = row.split()
        name, emb, sub, uni = fields[0], fields[-5], fields[-4], fields[-3]
        with testcase.subTest(pdf=os.path.basename(pdf), font=name):
            testcase.assertRegex(name, r"^[A-Z]{6}\+", row)
            testcase.assertEqual((emb, sub, uni), ("yes", "yes", "yes"), row)
        fonts.add(name.split("+", 1)[1])
    return fonts


def tokens(text):
    """The text's words as written, split at white space, without the
    characters that only steer the reading order."""
    return BIDI_CONTROLS.sub("", text).split()


def as_placed(token):
    """A word as Ghostscript and MuPDF read it: its characters in the order
    they stand on the page, with no bidirectional reordering, so a
    right-to-left word comes out reversed. They read LibreOffice's PDF of
    the same text so too: PDFs hold right-to-left text in visual order, and
    only pdftotext puts it back into reading order."""
    return token[::-1] if RIGHT_TO_LEFT.search(token) else token


# The extractors that put right-to-left text back into reading order.
READS_BIDI = {"pdftotext"}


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


def page_count(pdf):
    return int(re.search(r"(?m)^Pages:\s+(\d+)$", run("pdfinfo", pdf)).group(1))


def word_boxes(pdf, page):
    """(word, xMin, yMin, xMax, yMax) of every word pdftotext finds on a page."""
    boxes = run("pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-")
    return [(m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)))
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                                 boxes)]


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
        self.small = {}
        for name, (scene_break, first, second, _) in SMALL_BOOKS.items():
            book = os.path.join(self.dir, name.replace(" ", "-") + ".aqproj")
            write_book(book, SMALL_XML.replace("{brk}", scene_break), {"s1": first, "s2": second})
            self.small[name] = book
        self._corpus = None

    def corpus(self):
        """The corpus novel imported as a writer would (made on first use)."""
        if self._corpus is None:
            self._corpus = os.path.join(self.dir, "Pride.aqproj")
            run(AQTOOL, "import-text", self._corpus, CORPUS, "--title", "Pride and Prejudice", "--author",
                "Jane Austen")
        return self._corpus

    def export(self, book, name, *options):
        out = os.path.join(self.dir, name)
        printed = run(AQTOOL, "export", book, out, *options)
        if printed != out + "\n":
            raise AssertionError(f"aqtool export printed {printed!r}")
        return out


BOOKS = None


def setUpModule():
    global BOOKS
    BOOKS = Books()


def tearDownModule():
    shutil.rmtree(BOOKS.dir, ignore_errors=True)


class PdfStructure(unittest.TestCase):
    """qpdf, pdffonts, pdfinfo and pdfimages on the Storm book (its font, Times
    New Roman, is not installed: the PDF is set in its metric twin, Liberation
    Serif)."""

    @classmethod
    def setUpClass(cls):
        cls.pdf = BOOKS.export(BOOKS.storm, "storm.pdf", "--title-page", "--colours", "--captions")
        cls.letter = BOOKS.export(BOOKS.storm, "storm-letter.pdf", "--paper", "letter")

    def test_qpdf_finds_no_error(self):
        for pdf in (self.pdf, self.letter, BOOKS.export(BOOKS.lines, "lines-check.pdf")):
            with self.subTest(pdf=os.path.basename(pdf)):
                assert_qpdf_finds_no_error(self, pdf)

    def test_every_font_embedded_as_a_subset(self):
        fonts = set()
        for pdf in [self.pdf] + [BOOKS.export(book, name + "-fonts.pdf") for name, book in BOOKS.small.items()]:
            fonts |= embedded_fonts(self, pdf)
        # The body font in its four styles, and the fonts that stand in for
        # the characters it lacks (a fleuron, CJK).
        self.assertLessEqual({"LiberationSerif", "LiberationSerif-Bold", "LiberationSerif-BoldItalic",
                              "LiberationSerif-Italic", "WenQuanYiMicroHei"}, fonts)
        self.assertTrue(fonts & {"DejaVuSerif", "DejaVuSans", "Symbola"}, fonts)

    def test_page_size_and_document_information(self):
        info = run("pdfinfo", self.pdf)
        self.assertRegex(info, r"(?m)^Title:\s+Storm$")
        self.assertRegex(info, r"(?m)^Author:\s+Ann Author$")
        self.assertRegex(info, r"(?m)^Creator:\s+Alderquill$")
        self.assertRegex(info, r"(?m)^CreationDate:\s+\S")
        self.assertRegex(info, r"(?m)^Page size:\s+595 x 842 pts \(A4\)$")
        # Title page, the part's page, one page for each chapter.
        self.assertRegex(info, r"(?m)^Pages:\s+4$")
        self.assertRegex(run("pdfinfo", self.letter), r"(?m)^Page size:\s+612 x 792 pts \(letter\)$")

    def test_outline_lists_the_parts_and_chapters_at_their_pages(self):
        outline = json.loads(run("qpdf", "--json", "--json-key=outlines", self.pdf))["outlines"]

        def entries(items, depth=0):
            for item in items:
                yield depth, item["title"], item["destpageposfrom1"]
                yield from entries(item["kids"], depth + 1)

        # Pages counted from 1: the title page, the part, then one page a chapter.
        self.assertEqual(list(entries(outline)), [(0, "Book One", 2), (1, "Chapter 1: Arrival", 3),
                                                  (1, "The Storm", 4)])

    def test_pictures_stored_as_they_came(self):
        rows = [row.split() for row in run("pdfimages", "-list", self.pdf).splitlines()[2:]]
        # page num type width height color comp bpc enc ...
        self.assertEqual([(row[3], row[4], row[8]) for row in rows], [
            ("40", "30", "image"),  # the PNG, losslessly
            ("40", "30", "jpeg"),   # the JPEG, its own bytes
            ("30", "40", "image"),  # the turned JPEG, upright and losslessly
        ])
        # The JPEG's bytes are the file's own.
        extracted = os.path.join(BOOKS.dir, "storm-images")
        run("pdfimages", "-j", "-f", "4", "-l", "4", self.pdf, extracted)
        with open(os.path.join(FIXTURES, "pictures", "photo.jpg"), "rb") as f:
            photo = f.read()
        with open(extracted + "-001.jpg", "rb") as f:
            self.assertEqual(f.read(), photo)

    def test_running_head_and_page_numbers(self):
        pages = run("pdftotext", "-enc", "UTF-8", self.pdf, "-").split("\f")
        self.assertNotIn("Ann Author / Storm", pages[0])  # the title page has no head
        for number, page in enumerate(pages[1:4], start=1):
            self.assertIn(f"Ann Author / Storm / {number}", page)


class LongRunningHead(unittest.TestCase):
    """A 71-character author and a 104-character title: the head is shortened
    with "…" (the title first) and lies between the margins, ending at the
    right one."""

    def test_head_between_the_margins(self):
        book = os.path.join(BOOKS.dir, "Long.aqproj")
        author = "Anne Elisabeth Marguerite de la Tour-Montgomery and Catherine Wellesley"
        title = "The Remarkable and Entirely True History of the Lighthouse Keeper's Daughter and the Long Winter Storms."
        self.assertEqual((len(author), len(title)), (71, 104))
        write_book(book, LINES_XML.replace('author="Ann"', f'author="{author}"').replace('title="Lines"',
                                                                                             f'title="{title}"'),
                   {"s1": "A few words."})
        pdf = BOOKS.export(book, "long.pdf")
        head = [box for box in word_boxes(pdf, 1) if box[2] < 72 - 5]  # above the text column
        self.assertGreater(len(head), 3, head)
        text = " ".join(box[0] for box in head)
        self.assertTrue(text.startswith("Anne Elisabeth"), text)
        self.assertIn("\u2026", text)
        self.assertTrue(text.endswith("/ 1"), text)
        self.assertGreaterEqual(min(box[1] for box in head), 72 - 0.5)
        self.assertAlmostEqual(max(box[3] for box in head), 595 - 72, delta=0.5)


class NotesPdf(unittest.TestCase):
    """`aqtool export --notes` as a PDF: sound for qpdf, and pdftotext reads the
    notes of the ticked items under their titles, with the notes' running head
    from page 1 (no title page even when asked)."""

    @classmethod
    def setUpClass(cls):
        cls.pdf = BOOKS.export(BOOKS.storm, "storm-notes.pdf", "--notes", "--title-page")

    def test_qpdf_finds_no_error(self):
        assert_qpdf_finds_no_error(self, self.pdf)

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


class ThreeExtractors(unittest.TestCase):
    """pdftotext, Ghostscript and MuPDF each read the manuscript's words in
    order, and the spaces between them: every space is drawn, so no extractor
    has to guess where one word ends ("Thechapter")."""

    def check(self, pdf, head, expected):
        self.assertGreater(len(expected), 2)  # a comparison of two empty lists proves nothing
        for tool, extract in EXTRACTORS.items():
            with self.subTest(tool=tool):
                want = expected if tool in READS_BIDI else [as_placed(token) for token in expected]
                self.assertEqual(tokens(without_heads(extract(pdf), head)), want)

    def test_small_books(self):
        for name, book in BOOKS.small.items():
            with self.subTest(book=name):
                self.check(BOOKS.export(book, name.replace(" ", "-") + "-words.pdf"), "Ann / Small / ",
                           SMALL_BOOKS[name][3].split())

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus(self):
        pdf = BOOKS.export(BOOKS.corpus(), "corpus.pdf")
        expected = words(run(AQTOOL, "plain", BOOKS.corpus()))
        for tool, extract in EXTRACTORS.items():
            with self.subTest(tool=tool):
                self.assertEqual(words(without_heads(extract(pdf), "Jane Austen / Pride and Prejudice / ")),
                                 expected)


class InkOnThePage(unittest.TestCase):
    """The centred fleuron of a scene break is printed: pdftoppm's rendering
    of the page has ink inside the box where pdftotext finds it."""

    def test_fleuron_is_inked(self):
        pdf = BOOKS.export(BOOKS.small["fleuron"], "fleuron-ink.pdf")
        boxes = [box for box in word_boxes(pdf, 1) if box[0] == "\u2766"]
        self.assertEqual(len(boxes), 1, word_boxes(pdf, 1))
        _, x0, y0, x1, y1 = boxes[0]
        self.assertAlmostEqual((x0 + x1) / 2, 595 / 2, delta=1)  # centred on the column
        prefix = os.path.join(BOOKS.dir, "fleuron-page")
        run("pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", pdf, prefix)
        pgm = [name for name in os.listdir(BOOKS.dir) if name.startswith("fleuron-page")][0]
        with open(os.path.join(BOOKS.dir, pgm), "rb") as f:
            data = f.read()
        match = re.match(rb"P5\s+(\d+)\s+(\d+)\s+\d+\s", data)
        width, height, header = int(match.group(1)), int(match.group(2)), match.end()
        dark = 0
        for y in range(int(y0), min(height, int(math.ceil(y1)))):
            row = data[header + y * width:header + (y + 1) * width]
            dark += sum(1 for x in range(int(x0), min(width, int(math.ceil(x1)))) if row[x] < 128)
        self.assertGreater(dark, 10, "the fleuron's box is blank")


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
        tops = set()
        for _, _, y_min, _, y_max in word_boxes(pdf, 2):
            if y_min >= 72 - 5:  # below the running head
                tops.add(round(y_max, 1))
        self.assertEqual(len(tops), expected, f"line height {line_height:.4f}")
        # And the lines are that far apart.
        ordered = sorted(tops)
        for a, b in zip(ordered, ordered[1:]):
            self.assertAlmostEqual(b - a, line_height, delta=0.15)


class CourierAgainstLibreOffice(unittest.TestCase):
    """A manuscript in Courier New, which is not installed, is set in its
    metric twin: its PDF has as many pages (within 3 %) as LibreOffice makes of
    our Word document of the same book, which names Courier New."""

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_page_count(self):
        book = os.path.join(BOOKS.dir, "Courier.aqproj")
        shutil.copytree(BOOKS.corpus(), book)
        xml = os.path.join(book, "project.xml")
        with open(xml, encoding="utf-8") as f:
            text = f.read()
        with open(xml, "w", encoding="utf-8") as f:
            f.write(re.sub(r'font="[^"]*"', 'font="Courier New"', text, count=1))
        ours = page_count(BOOKS.export(book, "courier.pdf"))
        docx = BOOKS.export(book, "courier.docx")
        outdir = tempfile.mkdtemp(dir=BOOKS.dir)
        profile = "file://" + os.path.join(BOOKS.dir, "lo-profile")
        run("soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", outdir,
            docx, timeout=900)
        theirs = page_count(os.path.join(outdir, "courier.pdf"))
        self.assertLessEqual(abs(ours - theirs), 0.03 * theirs, f"{ours} pages against LibreOffice's {theirs}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
