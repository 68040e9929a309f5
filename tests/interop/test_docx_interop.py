#!/usr/bin/env python3
"""Word documents from `aqtool export`, read by independent tools.

python-docx checks the structure (paragraphs, styles, page, indents, running
head, page field), pandoc checks that the words are those of `aqtool plain`,
in the same order, and LibreOffice lays the documents out as PDF pages.

Environment: AQTOOL (the aqtool binary), AQ_FIXTURES (tests/fixtures) and
AQ_CORPUS (the corpus novel; its cases are skipped when it is missing).
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_COLOR_INDEX
from docx.shared import RGBColor, Twips

AQTOOL = os.environ["AQTOOL"]
FIXTURES = os.environ["AQ_FIXTURES"]
CORPUS = os.environ.get("AQ_CORPUS", "")

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

# A book written by hand, so that every kind of paragraph and run is known.
STORM_XML = """<?xml version="1.0" encoding="utf-8"?>
<manuscript author="Ann Author" firstlines="marked" font="Times New Roman" fontsize="12" linespacing="115" scenebreak="* * *" title="Storm" version="1">
  <node export="1" id="p1" kind="part" title="Book One"/>
  <node export="1" id="c1" kind="chapter" title="Chapter 1: Arrival">
    <node export="1" id="s1" kind="scene" title="Night"/>
    <node export="1" id="s2" kind="scene" title="Morning"/>
    <node export="1" id="s3" kind="scene" title="Empty"/>
  </node>
  <node export="0" id="c9" kind="chapter" title="Left Out">
    <node export="1" id="s9" kind="scene" title="Never"/>
  </node>
  <node export="1" id="c2" kind="chapter" title="The Storm">
    <node export="1" id="s4" kind="scene" title="Last"/>
  </node>
  <research/>
  <unused/>
</manuscript>
"""
STORM_TEXTS = {
    "s1": "<- It was a *dark* and **stormy** night & the \"wind\" <howled>.\n"
    "She said __nothing__ at all, {red}red{/red} and {=yellow}yellow{/=yellow}.\n"
    "\n\n"
    "Two blank lines above.\n"
    "#\n"
    "-> Paris, 1851 <-\n"
    "After the break, flush.\n"
    "\t\tIndented twice.\n",
    "s2": "Second scene, caf\u00e9 \u2014 \u201cquoted\u201d.",
    "s3": "  \n",
    "s9": "Words of a chapter left out.",
    "s4": "Last words.",
}
# Notes of chapters and scenes (none of them in the manuscript); the notes
# document holds those of the ticked items with visible text, in story order.
STORM_NOTES = {
    "c1": "Chapter notes, *style* & {red}colour{/red}.",
    "s1": "-> Centred note <-\n\n\n\tIndented note.",
    "s3": "  \n",
    "c9": "Left-out chapter note.",
    "s9": "Left-out scene note.",
    "s4": "Last <note>.",
}
NOTES_PARAGRAPHS = ["Chapter 1: Arrival", "Chapter notes, style & colour.", "Night", "Centred note",
                    "Indented note.", "The Storm", "Last", "Last <note>."]
STORM_PARAGRAPHS = [
    None,  # the word-count line, checked on its own
    "Storm",
    "by",
    "Ann Author",
    "Book One",
    "Chapter 1: Arrival",
    'It was a dark and stormy night & the "wind" <howled>.',
    "She said nothing at all, red and yellow.",
    "",
    "",
    "Two blank lines above.",
    "* * *",
    "Paris, 1851",
    "After the break, flush.",
    "Indented twice.",
    "* * *",
    "Second scene, caf\u00e9 \u2014 \u201cquoted\u201d.",
    "The Storm",
    "Last words.",
]


def run(*args, **kw):
    result = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def words(text):
    """The words of a text, compared without case or punctuation."""
    found = []
    for token in text.split():
        token = re.sub(r"[^\w]", "", token.lower())
        if token:
            found.append(token)
    return found


def write_texts(book, folder, texts):
    """Item texts of a book written by hand: content/<id>.txt or notes/<id>.txt."""
    os.makedirs(os.path.join(book, folder), exist_ok=True)
    for node, text in texts.items():
        with open(os.path.join(book, folder, node + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)


class Books:
    """Books made once for all cases: imported drafts, the hand-written Storm
    and the corpus novel."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="aq-interop-")
        self.small = {}
        for name in ("draft.txt", "bom-crlf.txt", "latin1.txt"):
            book = os.path.join(self.dir, name.replace(".", "-") + ".aqproj")
            run(AQTOOL, "import-text", book, os.path.join(FIXTURES, "drafts", name), "--title", "Draft",
                "--author", "Ann")
            self.small[name] = book
        self.storm = os.path.join(self.dir, "Storm.aqproj")
        os.makedirs(self.storm)
        with open(os.path.join(self.storm, "project.xml"), "w", encoding="utf-8") as f:
            f.write(STORM_XML)
        write_texts(self.storm, "content", STORM_TEXTS)
        write_texts(self.storm, "notes", STORM_NOTES)
        self.small["storm"] = self.storm
        self.corpus = None
        if CORPUS and os.path.exists(CORPUS):
            self.corpus = os.path.join(self.dir, "Pride.aqproj")
            run(AQTOOL, "import-text", self.corpus, CORPUS, "--title", "Pride and Prejudice", "--author",
                "Jane Austen")
            # A manuscript for submission is double-spaced: the writer's setting.
            xml_path = os.path.join(self.corpus, "project.xml")
            with open(xml_path, encoding="utf-8") as f:
                xml = f.read()
            with open(xml_path, "w", encoding="utf-8") as f:
                f.write(xml.replace('linespacing="115"', 'linespacing="200"', 1))

    def export(self, book, name, *options):
        out = os.path.join(self.dir, name)
        run(AQTOOL, "export", book, out, *options)
        return out


BOOKS = None


def setUpModule():
    global BOOKS
    BOOKS = Books()


def tearDownModule():
    shutil.rmtree(BOOKS.dir, ignore_errors=True)


class DocxStructure(unittest.TestCase):
    """python-docx opens the document and finds what the layout promises."""

    @classmethod
    def setUpClass(cls):
        cls.path = BOOKS.export(BOOKS.storm, "storm.docx", "--title-page", "--colours")
        cls.doc = docx.Document(cls.path)

    def test_paragraphs_in_order(self):
        texts = [p.text for p in self.doc.paragraphs]
        self.assertEqual(len(texts), len(STORM_PARAGRAPHS))
        self.assertRegex(texts[0], r"^Approx\. \d+ words$")
        self.assertEqual(texts[1:], STORM_PARAGRAPHS[1:])

    def test_styles(self):
        paras = self.doc.paragraphs
        self.assertEqual(paras[4].style.name, "Part Title")
        self.assertEqual(paras[5].style.name, "Heading 1")
        self.assertEqual(paras[17].style.name, "Heading 1")
        self.assertEqual(paras[16].style.name, "Normal")
        heading = self.doc.styles["Heading 1"]
        self.assertTrue(heading.paragraph_format.page_break_before)
        self.assertTrue(heading.font.bold)
        self.assertEqual(heading.font.size.pt, 16)
        self.assertEqual(self.doc.styles["Part Title"].font.size.pt, 20)

    def test_indents_and_alignment(self):
        paras = self.doc.paragraphs
        self.assertEqual(self.doc.styles["Normal"].paragraph_format.first_line_indent, Twips(567))
        self.assertIsNone(paras[16].paragraph_format.first_line_indent)  # from the Normal style
        for flush in (6, 13):
            self.assertEqual(paras[flush].paragraph_format.first_line_indent, 0, paras[flush].text)
        self.assertEqual(paras[14].paragraph_format.left_indent, Twips(2 * 567))
        for centred in (11, 12, 15):
            self.assertEqual(paras[centred].alignment, WD_ALIGN_PARAGRAPH.CENTER, paras[centred].text)

    def test_run_formats(self):
        runs = {r.text: r for r in self.doc.paragraphs[6].runs + self.doc.paragraphs[7].runs}
        self.assertTrue(runs["dark"].italic)
        self.assertTrue(runs["stormy"].bold)
        self.assertTrue(runs["nothing"].underline)
        self.assertEqual(runs["red"].font.color.rgb, RGBColor(0xD0, 0x1C, 0x1C))
        self.assertEqual(runs["yellow"].font.highlight_color, WD_COLOR_INDEX.YELLOW)

    def test_page_size_and_margins(self):
        section = self.doc.sections[0]
        self.assertEqual((section.page_width, section.page_height), (Twips(11906), Twips(16838)))
        for margin in (section.top_margin, section.bottom_margin, section.left_margin, section.right_margin):
            self.assertEqual(margin, Twips(1440))
        self.assertEqual(section.header_distance, Twips(708))
        letter = docx.Document(BOOKS.export(BOOKS.storm, "storm-letter.docx", "--paper", "letter"))
        self.assertEqual((letter.sections[0].page_width, letter.sections[0].page_height),
                         (Twips(12240), Twips(15840)))

    def test_running_head_and_page_field(self):
        section = self.doc.sections[0]
        head = section.header.paragraphs[0]
        self.assertEqual(head.text, "Ann Author / Storm / ")
        self.assertEqual(head.alignment, WD_ALIGN_PARAGRAPH.RIGHT)
        fields = head._p.findall(W + "fldSimple")
        self.assertEqual([f.get(W + "instr") for f in fields], [" PAGE "])
        # The title page has a blank head and is page 0, so chapter one starts on page 1.
        self.assertTrue(section.different_first_page_header_footer)
        self.assertEqual([p.text for p in section.first_page_header.paragraphs], [""])
        self.assertEqual(section._sectPr.find(W + "pgNumType").get(W + "start"), "0")


class NotesDocument(unittest.TestCase):
    """`aqtool export --notes`: python-docx and pandoc find the notes of the
    ticked items under their titles, with their formats, and nothing else."""

    @classmethod
    def setUpClass(cls):
        cls.path = BOOKS.export(BOOKS.storm, "storm-notes.docx", "--notes", "--title-page", "--colours")
        cls.doc = docx.Document(cls.path)

    def test_paragraphs_in_order_without_a_title_page(self):
        self.assertEqual([p.text for p in self.doc.paragraphs], NOTES_PARAGRAPHS)
        self.assertFalse(self.doc.sections[0].different_first_page_header_footer)

    def test_headings_and_paragraph_kinds(self):
        paras = self.doc.paragraphs
        for chapter in (paras[0], paras[5]):
            run_ = chapter.runs[0]
            self.assertTrue(run_.bold and run_.underline, chapter.text)
            self.assertEqual(run_.font.size.pt, 14, chapter.text)
        for scene in (paras[2], paras[6]):
            self.assertTrue(scene.runs[0].bold, scene.text)
            self.assertFalse(scene.runs[0].underline, scene.text)
        self.assertEqual(paras[3].alignment, WD_ALIGN_PARAGRAPH.CENTER)
        self.assertEqual(paras[4].paragraph_format.left_indent, Twips(567))
        for para in paras:
            self.assertIn(para.paragraph_format.first_line_indent, (None, 0), para.text)
        self.assertIn(self.doc.styles["Normal"].paragraph_format.first_line_indent, (None, 0))

    def test_run_formats(self):
        runs = {r.text: r for r in self.doc.paragraphs[1].runs}
        self.assertTrue(runs["style"].italic)
        self.assertEqual(runs["colour"].font.color.rgb, RGBColor(0xD0, 0x1C, 0x1C))
        self.assertIsNone(runs["Chapter notes, "].italic)

    def test_running_head_names_the_notes(self):
        self.assertEqual(self.doc.sections[0].header.paragraphs[0].text, "Ann Author / Storm (notes) / ")

    def test_pandoc_reads_the_same_words(self):
        read = run("pandoc", "-f", "docx", "-t", "plain", "--wrap=none", self.path)
        self.assertEqual(words(read), words(" ".join(NOTES_PARAGRAPHS)))


class SameWordsAsPlain(unittest.TestCase):
    """pandoc reads the same words, in the same order, as `aqtool plain`."""

    def check(self, book, name):
        document = BOOKS.export(book, name + ".docx")
        plain = run(AQTOOL, "plain", book)
        read = run("pandoc", "-f", "docx", "-t", "plain", "--wrap=none", document)
        self.assertGreater(len(words(plain)), 2, name)  # a comparison of two empty lists proves nothing
        self.assertEqual(words(read), words(plain), name)

    def test_small_books(self):
        for name, book in BOOKS.small.items():
            if name == "storm":
                continue  # aqtool plain prints chapters left out of the manuscript
            with self.subTest(book=name):
                self.check(book, name)

    def test_storm_without_its_left_out_chapter(self):
        document = BOOKS.export(BOOKS.storm, "storm-words.docx")
        read = words(run("pandoc", "-f", "docx", "-t", "plain", "--wrap=none", document))
        plain = words(run(AQTOOL, "plain", BOOKS.storm))
        left_out = words("Left Out Words of a chapter left out.")
        start = plain.index(left_out[0])
        self.assertEqual(plain[start:start + len(left_out)], left_out)
        self.assertEqual(read, plain[:start] + plain[start + len(left_out):])

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus(self):
        self.check(BOOKS.corpus, "corpus")


class LibreOfficeLayout(unittest.TestCase):
    """LibreOffice converts every document, and the corpus manuscript has as
    many pages as standard manuscript format gives (about 250 words a page)."""

    def convert(self, document):
        outdir = tempfile.mkdtemp(dir=BOOKS.dir)
        profile = "file://" + os.path.join(BOOKS.dir, "lo-profile")
        run("soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", outdir,
            document, timeout=600)
        pdf = os.path.join(outdir, os.path.splitext(os.path.basename(document))[0] + ".pdf")
        self.assertTrue(os.path.exists(pdf), "LibreOffice made no PDF of " + document)
        info = run("pdfinfo", pdf)
        return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))

    def test_small_books_convert(self):
        for name, book in BOOKS.small.items():
            with self.subTest(book=name):
                pages = self.convert(BOOKS.export(book, name + "-lo.docx", "--title-page", "--colours"))
                self.assertGreaterEqual(pages, 2)  # a title page and at least one chapter

    def test_storm_pages(self):
        # Title page, the part's own page, and one page for each chapter.
        self.assertEqual(self.convert(BOOKS.export(BOOKS.storm, "storm-pages.docx", "--title-page")), 4)

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus_page_count(self):
        count = len(words(run(AQTOOL, "plain", BOOKS.corpus)))
        pages = self.convert(BOOKS.export(BOOKS.corpus, "corpus-lo.docx"))
        self.assertGreaterEqual(pages, count / 320, f"{pages} pages for {count} words")
        self.assertLessEqual(pages, count / 200, f"{pages} pages for {count} words")


if __name__ == "__main__":
    unittest.main(verbosity=2)
