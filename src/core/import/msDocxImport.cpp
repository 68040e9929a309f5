/*
 * Turns a Word package into a new book in three stages. First the optional styles,
 * core-properties, footnote and comment parts are read; each is passed over when absent or
 * damaged. Then the document part is streamed paragraph by paragraph into a TParagraphStore, and
 * each paragraph carries the note lines its anchors bring in. Finally BuildBook fills the project
 * from that store. ImportDocxAsBook adds the title, the font and the writing of the book folder,
 * and ImportReport turns the gathered stats into the message shown afterwards. Progress runs 0..90
 * while the document part is read, 95 once the book is built and 100 once it is saved.
 */
#include "msDocxImport.h"

#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "msDocxNotes.h"
#include "msDocxXml.h"

#include <algorithm>

namespace aq {

namespace {

const std::string DocumentPart = "word/document.xml";
const std::string StylesPart = "word/styles.xml";
const std::string CorePropertiesPart = "docProps/core.xml";
const std::string FootnotesPart = "word/footnotes.xml";
const std::string CommentsPart = "word/comments.xml";

// Reading the document is most of the work; the rest is building and saving.
constexpr int ReadShare = 90;
constexpr int BuiltShare = 95;

// A chunk source over a package part that also reports how far reading has come.
TChunkSource PartChunks(TDocxPackage::TPart& part, TImportProgress progress) {
    // The source holds the part by reference, so the part must outlive the TPartXml reading
    // through it. shown starts at -1, so the first chunk always reports a percentage, and later
    // chunks report only when it changes. Each call asks for up to 64 KiB, shrinks the chunk to
    // what was read, and ends the stream when a read returns 0 bytes.
    return [&part, progress = std::move(progress), shown = -1](QByteArray& chunk) mutable {
        chunk.resize(1 << 16);
        const size_t n = part.Read(chunk.data(), size_t(chunk.size()));
        chunk.resize(qsizetype(n));
        // A part with no recorded size gives ClaimedSize 0, so no progress is reported and there
        // is no division by zero. Bytes read are capped at the claimed size, so a part that
        // unpacks larger never reports past ReadShare. For example, 3 MiB read of a claimed 4 MiB
        // gives 3*90/4 = 67.
        if (progress && part.ClaimedSize() > 0) {
            const int percent = int(std::min<uint64_t>(part.BytesRead(), part.ClaimedSize()) * ReadShare /
                                    part.ClaimedSize());
            if (percent != shown) progress(shown = percent);
        }
        return n > 0;
    };
}

// The collected text of the current element, whatever is nested inside it.
QString ElementText(TPartXml& xml) {
    QString text;
    // The depth of the start element is taken before reading on, so the loop stops at its own end
    // element, with text from any nested elements appended. If the document ends first, whatever
    // was gathered is returned.
    const int depth = xml.Depth();
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() == QXmlStreamReader::Characters) text += xml.Text();
        if (xml.Token() == QXmlStreamReader::EndElement && xml.Depth() == depth) break;
    }
    return text;
}

void ReadCoreProperties(TPartXml& xml, TDocxImportStats& stats) {
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        // Only children of the root are looked at. Children other than title and creator are
        // skipped whole, so their inner elements never reach this test.
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() != 2) continue;
        const QStringView name = xml.Name();
        if (name == u"title")
            stats.Title = Trim(ElementText(xml).toStdString());
        else if (name == u"creator")
            stats.Author = Trim(ElementText(xml).toStdString());
        else
            xml.SkipElement();
    }
}

// Parts whose damage is no reason to refuse the document: read when they can be.
template <typename TRead>
void ReadOptionalPart(const TDocxPackage& package, const std::string& name, TRead read) {
    // Only EDocxDamaged is caught. A damaged optional part leaves behind whatever its read lambda
    // had set before the throw.
    if (!package.Has(name)) return;
    try {
        TDocxPackage::TPart part = package.Open(name, MaxOtherPartBytes);
        // An empty progress function, so optional parts report nothing.
        TPartXml xml(name, PartChunks(part, {}));
        read(xml);
    } catch (const EDocxDamaged&) {
    }
}

} // namespace

void ReadBody(TPartXml& xml, const TDocxStyles& styles, const TParagraphSink& each, int32_t* tables) {
    bool seenBody = false;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        // A start element at depth 1 is the root, which is stepped into rather than skipped. Only
        // the first body directly under it is read; any other element, or a second body, is
        // skipped.
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() == 1) continue;
        if (xml.Name() == u"body" && xml.Depth() == 2 && !seenBody) {
            seenBody = true;
            ReadParagraphsWithin(xml, styles, each, tables);
        } else {
            xml.SkipElement();
        }
    }
    if (!seenBody) throw EMsImport("This Word document has no text.");
}

TDocParas ReadBodyParagraphs(TPartXml& xml, const TDocxStyles& styles) {
    TDocParas paras;
    // The table count is not wanted here, so tables stays null.
    ReadBody(xml, styles, [&](TDocPara&& para) { paras.push_back(std::move(para)); });
    return paras;
}

void ImportDocx(const TDocxPackage& package, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress) {
    // Reset, so that a reused stats object carries nothing from an earlier import.
    stats = {};
    if (!package.Has(DocumentPart)) throw EMsImport("This file is not a Word (.docx) document.");
    TDocxStyles styles;
    // Styles come first because both the note texts and the body paragraphs are read with them. A
    // damaged styles part leaves the default TDocxStyles.
    ReadOptionalPart(package, StylesPart, [&](TPartXml& xml) { styles = ReadStyles(xml); });
    ReadOptionalPart(package, CorePropertiesPart, [&](TPartXml& xml) {
        // Read into a temporary, so that a core part damaged partway leaves Title and Author both
        // as reset rather than half set.
        TDocxImportStats read;
        ReadCoreProperties(xml, read);
        stats.Title = read.Title;
        stats.Author = read.Author;
    });
    TDocxNotes notes;
    // Notes are read before the body because each paragraph's anchors are turned into note lines
    // as the paragraph arrives. Footnotes are numbered in the order their anchors are met in the
    // body.
    ReadOptionalPart(package, FootnotesPart, [&](TPartXml& xml) { notes.ReadFootnotes(xml, styles); });
    ReadOptionalPart(package, CommentsPart, [&](TPartXml& xml) { notes.ReadComments(xml, styles); });
    TParagraphStore paras;
    {
        // The part and its reader live only in this block, so both are gone before building
        // starts.
        TDocxPackage::TPart part = package.Open(DocumentPart, MaxDocumentPartBytes);
        TPartXml xml(DocumentPart, PartChunks(part, progress));
        ReadBody(
            xml, styles,
            [&](TDocPara&& para) {
                stats.Pictures += para.Pictures;
                stats.TextBoxes += para.TextBoxes;
                paras.Add(para, notes.LinesFor(para.NoteRefs));
            },
            &stats.Tables);
        // The rest of the part is read through before BytesRead is judged below.
        xml.ReadToEnd();
        // An empty document part up to MaxEmptyDocumentBytes still goes on to BuildBook; a larger
        // one is refused.
        if (!paras.HoldsText() && part.BytesRead() > MaxEmptyDocumentBytes)
            throw EMsImport("This Word document has no text to import, though its part \"" + DocumentPart +
                            "\" unpacks to more than " + Mebibytes(MaxEmptyDocumentBytes) + ".");
    }
    // Taken only after the body is read, since these counts depend on the anchors LinesFor met.
    stats.Footnotes = notes.FootnotesBroughtIn();
    stats.Comments = notes.CommentsBroughtIn();
    stats.Endnotes = notes.EndnotesLeftOut();
    BuildBook(paras, project, options, stats);
    if (progress) progress(BuiltShare);
}

void ImportDocx(const std::string& documentPath, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress) {
    ImportDocx(TDocxPackage::OpenFile(documentPath), project, options, stats, progress);
}

std::string ImportedBookName(const std::string& documentPath) {
    return BookNameOf(documentPath);
}

std::string ImportedBookPath(const std::string& documentPath) {
    const std::string name = ImportedBookName(documentPath);
    const auto slash = documentPath.find_last_of('/');
    // The folder keeps its trailing slash. With no slash the path is the bare name, and only '/'
    // counts as a separator.
    const std::string folder = slash == std::string::npos ? std::string() : documentPath.substr(0, slash + 1);
    std::string path = folder + name + ".aqproj";
    // With "Novel.aqproj" and "Novel 2.aqproj" both present, the loop tries 2 and then 3,
    // returning "Novel 3.aqproj".
    for (int n = 2; PathExists(path); ++n)
        path = folder + name + " " + std::to_string(n) + ".aqproj";
    return path;
}

TImportedBook ImportDocxAsBook(const std::string& documentPath, const std::string& bookPath,
                               const std::string& title, const TDocxImportOptions& options,
                               const std::string& fontName, int32_t fontSize,
                               const TImportProgress& progress) {
    // The destination is checked before any of the document is read.
    CheckNewBookPath(bookPath);
    TImportedBook book;
    TMsProject project;
    // The title is set here; ImportDocx puts the document's own title only into the stats.
    project.SetTitle(title);
    ImportDocx(documentPath, project, options, book.Stats, progress);
    project.SetFontName(fontName);
    project.SetFontSize(fontSize);
    book.HasUnused = project.Unused()->GetChildCount() > 0;
    // Reached only when the import did not throw, so a failed import writes no book folder from
    // here.
    CreateBookFolder(project, bookPath);
    book.Path = bookPath;
    if (progress) progress(100);
    return book;
}

std::string ImportReport(const std::string& documentPath, const TImportedBook& book) {
    const TDocxImportStats& s = book.Stats;
    std::string report = "\"" + ExtractFileName(documentPath) + "\" is now a book with " +
                         std::to_string(s.Chapters) + " chapter(s) and " + std::to_string(s.Scenes) +
                         " scene(s).";
    if (s.Parts > 0) report += " It is in " + std::to_string(s.Parts) + " part(s).";
    report += "\n\nChapters found from: " + s.FoundFrom + ".";
    if (book.HasUnused)
        report += "\n\nText that wasn't in a chapter (a title page, say) is in Unused Material.";
    if (s.Tangled > 0)
        report += "\n\nIn " + std::to_string(s.Tangled) +
                  " paragraph(s) the italic or bold was too tangled to keep, so they are plain.";
    report += "\n\nThe book is saved as:\n" + book.Path;
    // What the book holds differently from the document, or not at all.
    auto add = [&](int32_t count, const std::string& sentence) {
        if (count > 0) report += "\n\n" + std::to_string(count) + sentence;
    };
    add(s.Footnotes, " footnote(s) went into the notes of the scenes they were in.");
    add(s.Comments, " comment(s) went into the notes of the scenes they were in.");
    add(s.Endnotes, " endnote(s) were left out.");
    add(s.Pictures, " picture(s) were left out.");
    add(s.TextBoxes, " text box(es) were left out, with their text.");
    add(s.Tables, " table(s) became plain paragraphs, one for each cell.");
    // Each shortened title gets a paragraph of its own.
    for (const std::string& title : s.ShortenedTitles)
        report += "\n\nThe chapter title \"" + title +
                  "\" was shortened to fit; the whole heading is the first line of the chapter's notes.";
    return report;
}

} // namespace aq
