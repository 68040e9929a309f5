/*
 * Writes an EPUB 3 book. TEpubWriter takes the export traversal's calls and collects XHTML pages,
 * the title page and the placed pictures. ExportEpub then builds the manifest items, contents,
 * cover and container entries, zips them and replaces the target file. Each heading call opens a
 * new page, and paragraphs, breaks, note subheadings and pictures append to the page last opened;
 * a page is made up when text comes before any heading. Pictures are checked by their bytes and
 * numbered in the order placed, with the cover placed after the walk. Progress runs to 60 while
 * walking, to 97 while compressing, then 100.
 */
#include "msEpub.h"

#include "export/msDocx.h"
#include "export/msEpubParts.h"
#include "export/msExportFiles.h"
#include "export/msPictureFiles.h"
#include "export/msZipPackage.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QBuffer>
#include <QImage>
#include <QString>

#include <ctime>

namespace aq {

namespace {

// Share of the progress bar for walking the book; the rest is compression.
constexpr int WalkPercent = 60;
// Compression reports up to 97. The step between that and 100 is the file replacement, whose
// callback reports 97 and can still cancel.
constexpr int PackedPercent = 97;

const char* const PackageFolder = "OEBPS/";
const char* const XhtmlType = "application/xhtml+xml";
const char* const CoverHref = "cover.xhtml";
const char* const TitlePageHref = "title.xhtml";

// One kind of picture the book carries unchanged: the format name read from the bytes, and the
// extension and media type it is stored under.
struct TCoreImageType {
    const char* Format; // as QImageReader names it
    const char* Extension;
    const char* MediaType;
};
// The pictures every EPUB reader shows; others are made into PNGs.
const TCoreImageType CoreImageTypes[] = {
    {"png", ".png", "image/png"},
    {"jpeg", ".jpg", "image/jpeg"},
    {"gif", ".gif", "image/gif"},
};

// Reads what the picture is from its bytes, not its name: a reader refuses a
// picture whose media type is not what it holds. An image of another kind is
// decoded, turned upright and kept as a PNG. False when it cannot be read.
bool ReadPicture(const std::string& path, TEpubImage& image, std::string& extension) {
    TPictureInfo info;
    if (!ReadPictureInfo(path, info)) return false;
    // A picture in a core format keeps its own bytes: Converted stays empty, and ExportEpub reads
    // the file when packing.
    for (const TCoreImageType& type : CoreImageTypes) {
        if (info.Format != type.Format) continue;
        image.MediaType = type.MediaType;
        extension = type.Extension;
        return true;
    }
    // Anything else is decoded and re-encoded as PNG in memory, so its bytes travel in
    // image.Converted.
    const QImage picture = ReadPictureImage(path);
    if (picture.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return false;
    image.Converted = png.toStdString();
    image.MediaType = "image/png";
    extension = ".png";
    return true;
}

// Blanks around the title and letter case are ignored: " COVER " matches, "Cover art" does not.
bool IsCoverTitle(const std::string& title) {
    return LowerAscii(Trim(title)) == "cover";
}

// Depth-first in document order: each child is checked before its own children, and those before
// the next sibling, so the first cover met wins.
const TMsNode* FindCover(const TMsNode* node) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const TMsNode* child = node->GetChild(i);
        if (child->Kind() == nkPicture && IsCoverTitle(child->Title())) return child;
        if (const TMsNode* inner = FindCover(child)) return inner;
    }
    return nullptr;
}

// A callback returning false cancels by exception; with no callback nothing is checked.
void Report(const TExportProgress& progress, int percent) {
    if (progress && !progress(percent, 100)) throw EMsExportCancelled();
}

// A null or empty class leaves the attribute out; every element ends with LF.
std::string Tag(const char* name, const char* cls, const std::string& content) {
    std::string open = std::string("<") + name;
    if (cls && *cls) open += std::string(" class=\"") + cls + "\"";
    return open + ">" + content + "</" + name + ">\n";
}

} // namespace

// ---- runs ----------------------------------------------------------------------------

std::string RunXHTML(const std::string& text, TFmt fmt, bool colours) {
    if (text.empty()) return {};
    if (!colours) fmt &= 0xF00F;
    std::string open, close;
    const int colour = ColourOf(fmt), highlight = HighlightOf(fmt);
    // Highlight, colour, u, b and i open in that order and close in reverse, e.g. bold italic text
    // with a colour gives a colour span around <b><i>text</i></b>. An index outside 1..ColourCount
    // gives no span.
    if (highlight >= 1 && highlight <= ColourCount) {
        open += std::string("<span class=\"hl-") + HighlightNames[highlight] + "\">";
        close = "</span>";
    }
    if (colour >= 1 && colour <= ColourCount) {
        open += std::string("<span class=\"") + TextColourNames[colour] + "\">";
        close = "</span>" + close;
    }
    if (fmt & fmtUnderline) {
        open += "<u>";
        close = "</u>" + close;
    }
    if (fmt & fmtBold) {
        open += "<b>";
        close = "</b>" + close;
    }
    if (fmt & fmtItalic) {
        open += "<i>";
        close = "</i>" + close;
    }
    return open + XhtmlText(text) + close;
}

// Each parsed run is appended in order; runs with empty text add nothing.
std::string ParagraphRunsXHTML(const std::string& markup, bool colours) {
    std::string xhtml;
    for (const TFmtRun& run : ParseRuns(markup))
        xhtml += RunXHTML(run.Text, run.Fmt, colours);
    return xhtml;
}

// ---- TEpubWriter ------------------------------------------------------------------------

std::string TitlePageXHTML(const std::string& title, const std::string& author, int32_t words) {
    std::string body = "<section class=\"titlepage\" epub:type=\"titlepage\">\n";
    // A negative word count, the default, leaves the word line out; title and author are trimmed
    // before escaping.
    if (words >= 0) body += Tag("p", "words", XhtmlText(ApproxWords(words)));
    body += Tag("h1", "title", XhtmlText(Trim(title)));
    if (!Trim(author).empty()) body += Tag("p", "", "by") + Tag("p", "author", XhtmlText(Trim(author)));
    return body + "</section>\n";
}

void TEpubWriter::TitlePage(const std::string& title, const std::string& author, int32_t words) {
    TitleBody = TitlePageXHTML(title, author, words);
}

void TEpubWriter::StartPage(const std::string& heading, const std::string& label, const char* headingClass,
                            bool part) {
    TEpubPage page;
    // Parts and chapters share one count, so chapter, part, chapter gives chapter1, part2 and
    // chapter3.xhtml. The h1 keeps the untrimmed heading, while the label is what the caller
    // chose.
    page.Href = std::string(part ? "part" : "chapter") + std::to_string(Written.size() + 1) + ".xhtml";
    page.Label = label;
    page.Part = part;
    // InPart is never cleared, so every chapter or notes page after the first part counts as under
    // a part.
    page.UnderPart = !part && InPart;
    page.Body = Tag("h1", headingClass, XhtmlText(heading));
    Written.push_back(std::move(page));
}

TEpubPage& TEpubWriter::Page() {
    // The traversals start every page with a heading; text before one still
    // needs a page to stand on.
    if (Written.empty()) Written.push_back({"chapter1.xhtml", "(untitled)", false, false, {}});
    return Written.back();
}

void TEpubWriter::Heading(const std::string& text) {
    // Only chapter headings advance the count, so a blank third chapter heading is labelled
    // "Chapter 3" whatever parts or notes come between.
    ++Chapters;
    const std::string label = Trim(text);
    StartPage(text, label.empty() ? "Chapter " + std::to_string(Chapters) : label, "", false);
}

void TEpubWriter::PartHeading(const std::string& text) {
    InPart = true;
    const std::string label = Trim(text);
    StartPage(text, label.empty() ? "(untitled)" : label, "part", true);
}

void TEpubWriter::NoteHeading(const std::string& title, bool chapterLevel) {
    // A note below chapter level becomes a subheading on the current page. Only a chapter-level
    // note opens a page, and it does not advance the chapter count.
    if (!chapterLevel) {
        Page().Body += Tag("h2", "notes", XhtmlText(title));
        return;
    }
    const std::string label = Trim(title);
    StartPage(title, label.empty() ? "(untitled)" : label, "notes", false);
}

void TEpubWriter::SceneBreak(const std::string& text) {
    // A blank break keeps its line, as the Word document's empty paragraph does.
    Page().Body += Tag("p", "scenebreak", Trim(text).empty() ? "&#160;" : XhtmlText(text));
}

void TEpubWriter::Para(TDocParaKind kind, int32_t level, const std::string& markup) {
    std::string& body = Page().Body;
    switch (kind) {
    case pkNormal:
        body += Tag("p", "", ParagraphRunsXHTML(markup, Options.Colours));
        break;
    case pkFlush:
        body += Tag("p", "flush", ParagraphRunsXHTML(markup, Options.Colours));
        break;
    case pkCentred:
        body += Tag("p", "centred", ParagraphRunsXHTML(markup, Options.Colours));
        break;
    case pkIndented:
        // Each level adds 2em of left margin, worked out in 64 bits, e.g. level 3 gives 6em.
        body += "<p class=\"indented\" style=\"margin-left: " + std::to_string(int64_t(level) * 2) + "em\">" +
                ParagraphRunsXHTML(markup, Options.Colours) + "</p>\n";
        break;
    case pkBlank:
        // A blank paragraph holds a non-breaking space, as the blank scene break does.
        body += Tag("p", "blank", "&#160;");
        break;
    }
}

int TEpubWriter::Place(const std::string& path) {
    TEpubImage image;
    std::string extension;
    // An unreadable picture returns -1 without using a number, so image numbers stay consecutive
    // over the pictures placed.
    if (!ReadPicture(path, image, extension)) return -1;
    image.Path = path;
    image.Href = "images/image" + std::to_string(Placed.size() + 1) + extension;
    Placed.push_back(std::move(image));
    return static_cast<int>(Placed.size()) - 1;
}

void TEpubWriter::Picture(const std::string& path, const std::string& caption) {
    const int index = Place(path);
    if (index < 0) {
        PictureLeftOut(path, caption);
        return;
    }
    const std::string name = Trim(caption);
    // A blank caption never shows, even with Captions on. The alt text is then the trimmed
    // caption, which may be empty.
    const bool captioned = Options.Captions && !name.empty();
    // A caption printed under the picture is its description already.
    std::string& body = Page().Body;
    body += "<div class=\"picture\"><img src=\"" + Placed[size_t(index)].Href + "\" alt=\"" +
            (captioned ? std::string() : XhtmlText(name)) + "\"/></div>\n";
    if (captioned) body += Tag("p", "caption", XhtmlText(name));
}

bool TEpubWriter::CoverPicture(const std::string& path, const std::string& title) {
    // The cover is placed like any picture, taking the next number after the body's pictures; each
    // call overwrites CoverIndex.
    CoverIndex = Place(path);
    if (CoverIndex < 0) PictureLeftOut(path, title);
    return CoverIndex >= 0;
}

const TMsNode* CoverPictureOf(const TMsProject& project) {
    return FindCover(project.Research());
}

// ---- the package --------------------------------------------------------------------------------

TExportReport ExportEpub(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                         const std::string& language, const TExportProgress& progress) {
    // The options are normalised by DocumentOptions first, and every later step uses opts rather
    // than options.
    const TMsDocxOptions opts = DocumentOptions(options);
    // One timestamp serves both the book's modified date and the ZIP entries.
    const time_t now = ::time(nullptr);
    TEpubBook book;
    const std::string shownTitle = Trim(DocumentTitle(project, opts));
    // The package title falls back to "Manuscript". shownTitle, possibly empty, is kept for a
    // title page made as the cover.
    book.Title = shownTitle.empty() ? "Manuscript" : shownTitle;
    book.Author = Trim(project.Author());
    book.Language = EpubLanguage(language);
    book.Identifier = EpubIdentifier(book.Title, book.Author);
    book.Modified = EpubTimestamp(now);

    TEpubWriter writer(opts);
    // The walk reports up to WalkPercent. The cover is placed after it, so the body's pictures
    // keep the first numbers.
    WriteDocument(project, opts, writer, progress, WalkPercent);
    if (const TMsNode* cover = CoverPictureOf(project))
        writer.CoverPicture(cover->ImageFile(), cover->Title());
    const std::vector<TEpubImage>& images = writer.Images();
    const std::string titleBody = writer.TitlePageBody();
    std::vector<TEpubPage> pages = writer.TakePages();

    // The cover is the picture when there is one, with the title page after
    // it; otherwise the title page's text stands as the cover.
    std::vector<TEpubItem> items = {
        {"nav", "nav.xhtml", XhtmlType, "nav", false},
        {"ncx", "toc.ncx", "application/x-dtbncx+xml", "", false},
        {"css", "style.css", "text/css", "", false},
        {"cover", CoverHref, XhtmlType, "", true},
    };
    std::string coverBody, titlePage;
    // With a cover picture, the cover page shows it, and a title page follows only if TitlePage
    // was called. Without one, the cover page carries the title page text, or else a title page
    // made from the title and author with no word line.
    if (writer.Cover() >= 0) {
        coverBody = "<div class=\"cover\" epub:type=\"cover\"><img src=\"" +
                    images[size_t(writer.Cover())].Href + "\" alt=\"" + XhtmlText(book.Title) +
                    "\"/></div>\n";
        if (!titleBody.empty()) {
            titlePage = TitlePageHref;
            items.push_back({"titlepage", TitlePageHref, XhtmlType, "", true});
        }
    } else {
        coverBody = titleBody.empty() ? TitlePageXHTML(shownTitle, book.Author) : titleBody;
    }
    std::vector<TEpubNavEntry> contents;
    // Each page becomes manifest item "page<N>" in order, and a contents entry with its label,
    // file and UnderPart.
    for (size_t i = 0; i < pages.size(); ++i) {
        items.push_back({"page" + std::to_string(i + 1), pages[i].Href, XhtmlType, "", true});
        contents.push_back({pages[i].Label, pages[i].Href, pages[i].UnderPart});
    }
    // A contents list may not be empty: a book with nothing ticked lists its cover.
    if (contents.empty()) contents.push_back({book.Title, CoverHref, false});
    std::string coverImageId;
    // Images follow the pages as items "image<N>". The cover's item is marked cover-image, and its
    // id goes to the package document.
    for (size_t i = 0; i < images.size(); ++i) {
        const bool isCover = int(i) == writer.Cover();
        items.push_back({"image" + std::to_string(i + 1), images[i].Href, images[i].MediaType,
                         isCover ? "cover-image" : "", false});
        if (isCover) coverImageId = items.back().Id;
    }

    const std::string folder = PackageFolder;
    std::vector<TPackageEntry> entries;
    // mimetype is the first entry, as EPUB containers require, and the only one given the true
    // flag.
    entries.push_back({"mimetype", "application/epub+zip", true});
    entries.push_back({"META-INF/container.xml", ContainerXml(folder + "content.opf")});
    entries.push_back({folder + "content.opf", PackageDocument(book, items, coverImageId)});
    entries.push_back({folder + "nav.xhtml", NavDocument(book, contents, CoverHref, titlePage,
                                                         pages.empty() ? "" : pages[0].Href)});
    entries.push_back({folder + "toc.ncx", NcxDocument(book, contents)});
    entries.push_back({folder + "style.css", EpubStyleSheet(opts)});
    entries.push_back({folder + CoverHref, XhtmlPage(book, book.Title, coverBody)});
    if (!titlePage.empty())
        entries.push_back({folder + TitlePageHref, XhtmlPage(book, book.Title, titleBody)});
    for (TEpubPage& page : pages) {
        entries.push_back({folder + page.Href, XhtmlPage(book, page.Label, page.Body)});
        page.Body = std::string(); // freed as soon as it is wrapped
    }
    for (const TEpubImage& image : images)
        entries.push_back({folder + image.Href,
                           image.Converted.empty() ? ReadFileToMemory(image.Path).Bytes() : image.Converted});

    // PackingProgress maps the compression's progress onto 60 to 97 percent.
    const std::string package =
        ZipPackage(entries, now, PackingProgress(progress, WalkPercent, PackedPercent));
    // The entries are dropped before the file is written, so only the packed bytes are still held.
    entries.clear();

    ReplaceWithNewFile(path, package, [&] { Report(progress, PackedPercent); });
    if (progress) progress(100, 100); // done: too late to cancel
    // The report is what the writer gathered through PictureLeftOut, the cover picture included.
    return writer.Report();
}

} // namespace aq
