#!/usr/bin/env python3
"""EPUB books from `aqtool export BOOK OUT.epub`, read by independent tools.

epubcheck (the EPUB checker readers and stores use) finds no error and no
warning in any of them, and pandoc reads the same words, in the same order, as
`aqtool plain`, the cover page aside. The small books hold every inline format
and colour, parts and empty chapters, pictures of every kind a book may hold
(made by Pillow) with a cover, and titles full of markup characters.

Environment: AQTOOL (the aqtool binary), AQ_FIXTURES (tests/fixtures) and
AQ_CORPUS (the corpus novel; its cases are skipped when it is missing).
"""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from PIL import Image

from test_docx_interop import AQTOOL, CORPUS, FIXTURES, STORM_NOTES, STORM_TEXTS, STORM_XML, run, words, write_texts

EPUBCHECK = "/usr/share/java/epubcheck.jar"


def book_xml(title, author, nodes, research=""):
    """project.xml of a hand-written book: nodes is the story's XML."""
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            f'<manuscript author="{author}" firstlines="marked" font="Times New Roman" fontsize="12" '
            f'linespacing="115" scenebreak="* * *" title="{title}" version="1">\n'
            f'{nodes}\n  <research>{research}</research>\n  <unused/>\n</manuscript>\n')


FORMATS_TEXTS = {
    "s1": "<- Plain, *italic*, **bold**, ***bold italic***, __underlined__ and __*both*__.\n"
          "{red}red{/red} {blue}blue{/blue} {green}green{/green} {orange}orange{/orange} {purple}purple{/purple}\n"
          "{=yellow}yellow{/=yellow} {=green}green{/=green} {=pink}pink{/=pink} {=blue}blue{/=blue} "
          "{=orange}orange{/=orange}\n"
          "{=yellow}{red}**__*all at once*__**{/red}{/=yellow}, then \\*escaped\\* and \\{red} and a\\b.\n"
          "Entities & <angles> \"quotes\" 'apostrophes' ]]> and caf\u00e9 \u2014 \U0001F4D6 \u00a0kept.\n"
          "-> *Centred* line <-\n"
          "\t\tIndented **twice**.\n"
          "\n\n"
          "#\n"
          "After the break.",
}
FORMATS_XML = book_xml("Formats", "Ann Author", """  <node export="1" id="c1" kind="chapter" title="Every Format">
    <node export="1" id="s1" kind="scene" title="All"/>
  </node>""")

PARTS_XML = book_xml("Parts", "Ann", """  <node export="1" id="c0" kind="chapter" title="Prologue">
    <node export="1" id="s0" kind="scene" title="Opening"/>
  </node>
  <node export="1" id="p1" kind="part" title="Part One"/>
  <node export="1" id="c1" kind="chapter" title="Empty Chapter"/>
  <node export="1" id="c2" kind="chapter" title="Blank Scenes">
    <node export="1" id="s2" kind="scene" title="Blank"/>
  </node>
  <node export="1" id="c3" kind="chapter" title="">
    <node export="1" id="s3" kind="scene" title="Untitled chapter's scene"/>
  </node>
  <node export="1" id="p2" kind="part" title=""/>
  <node export="1" id="c4" kind="chapter" title="Last">
    <node export="1" id="s4" kind="scene" title="End"/>
  </node>""")
PARTS_TEXTS = {"s0": "Before any part.", "s2": "  \n\n", "s3": "Words under no title.", "s4": "The end."}

HOSTILE = "*Draft* {red}x __u__ \\* &amp; <b>bold</b> \"q\" 'a' ]]> <!-- --> <![CDATA[x]]>"
TITLES_XML = book_xml(
    "&lt;Book&gt; *One* &amp; {red}", "A &quot;&amp;&quot; B",
    f"""  <node export="1" id="p1" kind="part" title="{HOSTILE.replace('&', '&amp;').replace('<', '&lt;')
                                                    .replace('"', '&quot;')}"/>
  <node export="1" id="c1" kind="chapter" title="Chapter 1: {HOSTILE.replace('&', '&amp;').replace('<', '&lt;')
                                                             .replace('"', '&quot;')}">
    <node export="1" id="s1" kind="scene" title="x"/>
  </node>""")
TITLES_TEXTS = {"s1": "Text under a hostile title."}

# Pictures of every kind a book holds, written by Pillow; BMP and TIFF are no
# EPUB picture types, so the book carries them as PNG.
PICTURES = [("pic1", "png", "Map"), ("pic2", "jpg", "Photo"), ("pic3", "gif", "Drawing"),
            ("pic4", "bmp", "Scan"), ("pic5", "tif", "Plate")]
PICTURES_XML = book_xml("Pictures", "Ann", """  <node export="1" id="c1" kind="chapter" title="Seen">
    <node export="1" id="s1" kind="scene" title="Before"/>
""" + "".join(f'    <node export="1" id="{i}" image="{i}.{ext}" kind="picture" title="{t}"/>\n'
              for i, ext, t in PICTURES) + """    <node export="1" id="s2" kind="scene" title="After"/>
  </node>""", research="""
    <node export="1" id="f1" kind="folder" title="Art">
      <node export="1" id="cov" image="cov.jpg" kind="picture" title="Cover"/>
    </node>
  """)
PICTURES_TEXTS = {"s1": "Before the pictures.", "s2": "After the pictures."}


def write_book(folder, xml, texts, notes=None, pictures=()):
    os.makedirs(folder)
    with open(os.path.join(folder, "project.xml"), "w", encoding="utf-8") as f:
        f.write(xml)
    write_texts(folder, "content", texts)
    if notes:
        write_texts(folder, "notes", notes)
    if pictures:
        os.makedirs(os.path.join(folder, "pictures"))
    for name, size in pictures:
        image = Image.new("RGB", size, (32, 128, 128))
        for x in range(size[0]):
            image.putpixel((x, x * size[1] // size[0]), (200, 40, 40))
        image.save(os.path.join(folder, "pictures", name))


def epubcheck(epub):
    """epubcheck's messages about the book, as (severity, id, message, where)."""
    report = epub + ".json"
    subprocess.run(["java", "-jar", EPUBCHECK, epub, "--json", report], capture_output=True, text=True,
                   timeout=600)
    with open(report, encoding="utf-8") as f:
        found = json.load(f)
    return [(m["severity"], m["ID"], m["message"], [loc.get("path") for loc in m.get("locations", [])])
            for m in found["messages"]]


class Books:
    """Books made once for all cases."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="aq-epub-interop-")
        self.small = {}
        for name, xml, texts in (("formats", FORMATS_XML, FORMATS_TEXTS), ("parts", PARTS_XML, PARTS_TEXTS),
                                 ("titles", TITLES_XML, TITLES_TEXTS)):
            self.small[name] = os.path.join(self.dir, name + ".aqproj")
            write_book(self.small[name], xml, texts)
        self.pictures = os.path.join(self.dir, "pictures.aqproj")
        write_book(self.pictures, PICTURES_XML, PICTURES_TEXTS,
                   pictures=[(f"{i}.{ext}", (60 + 20 * n, 40)) for n, (i, ext, _) in enumerate(PICTURES)] +
                   [("cov.jpg", (300, 450))])
        self.storm = os.path.join(self.dir, "storm.aqproj")
        write_book(self.storm, STORM_XML, STORM_TEXTS, STORM_NOTES)
        for name in ("draft.txt", "bom-crlf.txt", "latin1.txt"):
            book = os.path.join(self.dir, name.replace(".", "-") + ".aqproj")
            run(AQTOOL, "import-text", book, os.path.join(FIXTURES, "drafts", name), "--title", "Draft",
                "--author", "Ann")
            self.small[name] = book
        self.corpus = None
        if CORPUS and os.path.exists(CORPUS):
            self.corpus = os.path.join(self.dir, "Pride.aqproj")
            run(AQTOOL, "import-text", self.corpus, CORPUS, "--title", "Pride and Prejudice", "--author",
                "Jane Austen")
        # The spelling language of a writer of British English.
        self.env = dict(os.environ, HOME=os.path.join(self.dir, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"))
        os.makedirs(os.path.join(self.dir, "config", "Alderquill"))
        with open(os.path.join(self.dir, "config", "Alderquill", "Settings.ini"), "w", encoding="utf-8") as f:
            f.write("[Writing]\nSpellingLanguage=en_GB\n")

    def export(self, book, name, *options):
        out = os.path.join(self.dir, name)
        printed = run(AQTOOL, "export", book, out, *options, env=self.env)
        if printed != out + "\n":
            raise AssertionError(f"aqtool export printed {printed!r}")
        return out


BOOKS = None


def setUpModule():
    global BOOKS
    BOOKS = Books()


def tearDownModule():
    shutil.rmtree(BOOKS.dir, ignore_errors=True)


class EpubCheck(unittest.TestCase):
    """epubcheck: no fatal error, no error and no warning."""

    def check(self, book, name, *options):
        epub = BOOKS.export(book, name + ".epub", *options)
        self.assertEqual(epubcheck(epub), [], name)
        return epub

    def test_small_books(self):
        for name, book in BOOKS.small.items():
            with self.subTest(book=name):
                self.check(book, name, "--colours", "--captions")

    def test_with_and_without_title_page_and_colours(self):
        for options in ((), ("--title-page",), ("--title-page", "--colours", "--captions")):
            with self.subTest(options=options):
                self.check(BOOKS.storm, "storm" + "".join(options), *options)

    def test_pictures_and_cover(self):
        epub = self.check(BOOKS.pictures, "pictures", "--captions", "--title-page")
        with zipfile.ZipFile(epub) as z:
            names = z.namelist()
            opf = z.read("OEBPS/content.opf").decode()
            self.assertEqual(names[0], "mimetype")
            self.assertEqual(z.getinfo("mimetype").compress_type, zipfile.ZIP_STORED)
            images = sorted(n for n in names if n.startswith("OEBPS/images/"))
            self.assertEqual(images, ["OEBPS/images/image1.png", "OEBPS/images/image2.jpg", "OEBPS/images/image3.gif",
                                      "OEBPS/images/image4.png", "OEBPS/images/image5.png", "OEBPS/images/image6.jpg"])
            for name in images:
                with z.open(name) as f:
                    Image.open(f).verify()  # Pillow reads every picture the book carries
            self.assertIn('href="images/image6.jpg" media-type="image/jpeg" properties="cover-image"', opf)
            self.assertIn('<itemref idref="cover"/>\n<itemref idref="titlepage"/>', opf)

    def test_notes_document(self):
        self.check(BOOKS.storm, "storm-notes", "--notes", "--colours")

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus(self):
        epub = self.check(BOOKS.corpus, "corpus", "--title-page")
        with zipfile.ZipFile(epub) as z:
            opf = z.read("OEBPS/content.opf").decode()
        self.assertIn("<dc:language>en-GB</dc:language>", opf)
        self.assertIn("<dc:creator>Jane Austen</dc:creator>", opf)


class SameWordsAsPlain(unittest.TestCase):
    """pandoc reads the same words, in the same order, as `aqtool plain`. It
    sets a title page aside (epub:type="titlepage"), so the title and author
    on the cover page are not among them."""

    def read(self, book, name, *options):
        epub = BOOKS.export(book, name + "-words.epub", *options)
        return words(run("pandoc", "-f", "epub", "-t", "plain", "--wrap=none", epub))

    def check(self, book, name, *options):
        plain = words(run(AQTOOL, "plain", book))
        self.assertGreater(len(plain), 2, name)  # a comparison of two empty lists proves nothing
        self.assertEqual(self.read(book, name, *options), plain, name)

    def test_small_books(self):
        for name, book in BOOKS.small.items():
            with self.subTest(book=name):
                self.check(book, name, "--colours")

    def test_pictures_add_only_their_names(self):
        # Each picture in the text reads as its name (its description), and
        # the cover picture as the book's title.
        plain = run(AQTOOL, "plain", BOOKS.pictures)
        self.assertIn("Before the pictures.", plain)
        expected = words("Pictures " + plain.replace(
            "Before the pictures.", "Before the pictures. " + " ".join(t for _, _, t in PICTURES)))
        self.assertEqual(self.read(BOOKS.pictures, "pictures"), expected)

    @unittest.skipUnless(CORPUS and os.path.exists(CORPUS), "the corpus is missing")
    def test_corpus(self):
        self.check(BOOKS.corpus, "corpus")


if __name__ == "__main__":
    unittest.main(verbosity=2)
