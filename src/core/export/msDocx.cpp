/*
 * Writes a book as a .docx package. TBodyWriter turns each body item into a WordprocessingML
 * paragraph string and collects the paths of the pictures it accepts. ExportDocx runs
 * WriteDocument over the writer, then adds the fixed parts, relationships and picture bytes, zips
 * everything in memory and replaces the target file. Picture n is linked three ways: drawing id n,
 * relationship "rIdImg" n and the part word/media/image n, whose extension comes from the same
 * list. Progress goes from 0 to 60 while the book is walked, to 97 while packing, and reaches 100
 * once the file is written.
 */
#include "msDocx.h"

#include "export/msDocxParts.h"
#include "export/msExportFiles.h"
#include "export/msPictureFiles.h"
#include "export/msZipPackage.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "model/msXml.h"

#include <cstdio>
#include <ctime>

namespace aq {

namespace {

// Page width less two 1-inch margins, and three quarters of the text height, in EMU.
constexpr int64_t A4TextWidth = 5731510, A4PictureHeight = 6647497;
// Letter text width is 6.5 inches at 914400 EMU per inch. 9525 EMU is one pixel at 96 dpi.
constexpr int64_t LetterTextWidth = 5943600, LetterPictureHeight = 6172200;
constexpr int64_t EmuPerPixel = 9525;
// 1440 twips per inch divided by 2.54 is about 567.
constexpr int32_t TwipsPerIndentStep = 567; // 1 cm

// Share of the progress bar for walking the book; the rest is compression.
constexpr int WalkPercent = 60;
// The point reported after packing and before the file is replaced.
constexpr int PackedPercent = 97;

// With format 0 the run has no properties, and empty text gives no run at all.
std::string PlainRun(const std::string& text) {
    return RunXML(text, 0, false);
}

std::string Paragraph(const std::string& pPr, const std::string& runs) {
    return "<w:p><w:pPr>" + pPr + "</w:pPr>" + runs + "</w:p>";
}

// Keeps the low 24 bits and prints them as six upper-case hex digits, e.g. 0xFF8000 becomes
// "FF8000".
std::string Hex6(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

// n serves as both drawing ids and the "rIdImg" relationship id. cx and cy are in EMU and appear
// both in the extent and in the transform.
std::string PictureXML(int n, const std::string& caption, int64_t cx, int64_t cy, const std::string& after) {
    const std::string id = std::to_string(n);
    const std::string name = XmlAttribute("name", caption, xeWordText);
    const std::string ext = "cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
    return "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"" + after +
           "\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"
           "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " +
           ext + "/><wp:docPr id=\"" + id + "\"" + name +
           "/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
           "<pic:cNvPr id=\"" +
           id + "\"" + name + "/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + id +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
           "y=\"0\"/><a:ext " +
           ext +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

void Report(const TExportProgress& progress, int percent) {
    // A missing callback means no reporting. A callback that returns false cancels the export by
    // throwing.
    if (progress && !progress(percent, 100)) throw EMsExportCancelled();
}

} // namespace

// ---- runs ----------------------------------------------------------------------------

std::string RunXML(const std::string& text, TFmt fmt, bool colours) {
    // Empty text yields nothing, so empty runs in the markup leave no trace.
    if (text.empty()) return {};
    // With colours off, only the bits in 0xF00F take part in the tests below.
    if (!colours) fmt &= 0xF00F;
    std::string xml = "<w:r>";
    if (fmt != 0) {
        xml += "<w:rPr>";
        // The order of the elements follows the sequence the WordprocessingML schema requires
        // inside w:rPr: bold, italic, colour, highlight, underline, shading.
        if (fmt & fmtBold) xml += "<w:b/><w:bCs/>";
        if (fmt & fmtItalic) xml += "<w:i/><w:iCs/>";
        const int colour = ColourOf(fmt), highlight = HighlightOf(fmt);
        if (colour >= 1 && colour <= ColourCount)
            xml += "<w:color w:val=\"" + Hex6(TextColourRGB[colour]) + "\"/>";
        // Word's highlight element accepts only named colours. A highlight without a Word name
        // falls back to shading with its RGB fill.
        const bool named = highlight >= 1 && highlight <= ColourCount && *HighlightWordNames[highlight];
        if (named) xml += std::string("<w:highlight w:val=\"") + HighlightWordNames[highlight] + "\"/>";
        if (fmt & fmtUnderline) xml += "<w:u w:val=\"single\"/>";
        if (highlight >= 1 && highlight <= ColourCount && !named)
            xml +=
                "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex6(HighlightRGB[highlight]) + "\"/>";
        xml += "</w:rPr>";
    }
    // xml:space="preserve" keeps leading and trailing spaces of the run.
    return xml + "<w:t xml:space=\"preserve\">" + XmlEscaped(text, xeWordText) + "</w:t></w:r>";
}

std::string ParagraphRunsXML(const std::string& markup, bool colours) {
    std::string xml;
    for (const TFmtRun& run : ParseRuns(markup))
        xml += RunXML(run.Text, run.Fmt, colours);
    return xml;
}

// ---- pictures ----------------------------------------------------------------------------

void PictureExtent(int32_t width, int32_t height, bool a4Paper, int64_t& cx, int64_t& cy) {
    const int64_t maxWidth = a4Paper ? A4TextWidth : LetterTextWidth;
    const int64_t maxHeight = a4Paper ? A4PictureHeight : LetterPictureHeight;
    // For example, 1000 × 800 px on A4 gives cx = 9,525,000, which is wider than 5,731,510. So cy
    // = 5731510 × 7620000 / 9525000 = 4,585,208 and cx = 5,731,510. That height fits, so no second
    // scaling happens. Integer division truncates.
    cx = int64_t(width) * EmuPerPixel;
    cy = int64_t(height) * EmuPerPixel;
    if (cx > maxWidth) {
        cy = maxWidth * cy / cx;
        cx = maxWidth;
    }
    if (cy > maxHeight) {
        cx = maxHeight * cx / cy;
        cy = maxHeight;
    }
}

// ---- TBodyWriter ------------------------------------------------------------------------------

void TBodyWriter::TitlePage(const std::string& title, const std::string& author, int32_t words) {
    // The approximate word count comes first, flush at the top, and the title sits 3600 twips
    // below.
    Entries.push_back(Paragraph("<w:spacing w:before=\"0\" w:after=\"0\"/><w:ind w:firstLine=\"0\"/>",
                                PlainRun(ApproxWords(words))));
    Entries.push_back(Paragraph(
        "<w:spacing w:before=\"3600\" w:after=\"0\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>",
        PlainRun(Trim(title))));
    // Without an author the "by" lines are left out entirely.
    if (Trim(author).empty()) return;
    const std::string byLine =
        "<w:spacing w:before=\"240\" w:after=\"0\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>";
    Entries.push_back(Paragraph(byLine, PlainRun("by")));
    Entries.push_back(Paragraph(byLine, PlainRun(Trim(author))));
}

void TBodyWriter::Heading(const std::string& text) {
    Entries.push_back(Paragraph("<w:pStyle w:val=\"Heading1\"/>", PlainRun(text)));
}

void TBodyWriter::PartHeading(const std::string& text) {
    Entries.push_back(Paragraph("<w:pStyle w:val=\"PartTitle\"/>", PlainRun(text)));
}

void TBodyWriter::SceneBreak(const std::string& text) {
    // A break with no visible text becomes an empty paragraph.
    if (Trim(text).empty()) {
        Entries.push_back("<w:p/>");
        return;
    }
    Entries.push_back(Paragraph(
        "<w:spacing w:before=\"240\" w:after=\"240\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>",
        PlainRun(text)));
}

void TBodyWriter::Picture(const std::string& path, const std::string& caption) {
    int32_t width = 0, height = 0;
    // A picture whose size cannot be read, or whose extension has no media type, goes to
    // PictureLeftOut. It is never added to ImageFiles, so the numbering counts only included
    // pictures.
    if (!ImagePixels(path, width, height) || MediaExtension(path).empty()) {
        PictureLeftOut(path, caption);
        return;
    }
    ImageFiles.push_back(path);
    int64_t cx = 0, cy = 0;
    PictureExtent(width, height, Options.A4Paper, cx, cy);
    const bool captioned = Options.Captions && !Trim(caption).empty();
    // The size taken after the push is the 1-based number of this picture. Spacing after is 60
    // twips when a caption follows, else 240.
    Entries.push_back(
        PictureXML(static_cast<int>(ImageFiles.size()), caption, cx, cy, captioned ? "60" : "240"));
    if (captioned) Entries.push_back(Paragraph("<w:pStyle w:val=\"Caption\"/>", PlainRun(Trim(caption))));
}

void TBodyWriter::Para(TDocParaKind kind, int32_t level, const std::string& markup) {
    switch (kind) {
    case pkNormal:
        Entries.push_back("<w:p>" + ParagraphRunsXML(markup, Options.Colours) + "</w:p>");
        break;
    case pkFlush:
        Entries.push_back(Paragraph("<w:ind w:firstLine=\"0\"/>", ParagraphRunsXML(markup, Options.Colours)));
        break;
    case pkCentred:
        Entries.push_back(Paragraph("<w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>",
                                    ParagraphRunsXML(markup, Options.Colours)));
        break;
    case pkIndented:
        // The left indent is level × 567 twips: level 2 gives 1134, about 2 cm.
        Entries.push_back(Paragraph("<w:ind w:left=\"" + std::to_string(int64_t(level) * TwipsPerIndentStep) +
                                        "\" w:firstLine=\"0\"/>",
                                    ParagraphRunsXML(markup, Options.Colours)));
        break;
    case pkBlank:
        Entries.push_back("<w:p/>");
        break;
    }
}

void TBodyWriter::NoteHeading(const std::string& title, bool chapterLevel) {
    if (chapterLevel) {
        // The chapter-level note heading is built by hand because it needs size 28 half-points (14
        // pt) on top of bold and underline.
        Entries.push_back(
            Paragraph("<w:keepNext/><w:spacing w:before=\"360\"/><w:ind w:firstLine=\"0\"/>",
                      "<w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:u "
                      "w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">" +
                          XmlEscaped(title, xeWordText) + "</w:t></w:r>"));
    } else {
        Entries.push_back(Paragraph("<w:keepNext/><w:spacing w:before=\"120\"/><w:ind w:firstLine=\"0\"/>",
                                    RunXML(title, fmtBold, false)));
    }
}

std::string TBodyWriter::XML() const {
    // Reserves the exact length, one newline per entry.
    size_t size = 0;
    for (const std::string& entry : Entries)
        size += entry.size() + 1;
    std::string xml;
    xml.reserve(size);
    for (const std::string& entry : Entries) {
        xml += entry;
        xml += '\n';
    }
    return xml;
}

// ---- the package --------------------------------------------------------------------------------

TExportReport ExportDocx(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                         const TExportProgress& progress) {
    // The processed options are used from here on, not the caller's.
    const TMsDocxOptions opts = DocumentOptions(options);
    const std::string headTitle = DocumentTitle(project, opts);

    std::vector<TPackageEntry> entries;
    std::vector<std::string> extensions;
    std::vector<std::string> pictures;
    TExportReport report;
    {
        // The writer lives only inside this block, so its paragraph strings are freed before the
        // pictures are read into memory.
        TBodyWriter writer(opts);
        WriteDocument(project, opts, writer, progress, WalkPercent);
        pictures = writer.Images();
        report = writer.Report();
        for (const std::string& picture : pictures)
            extensions.push_back(MediaExtension(picture));
        entries.push_back({"[Content_Types].xml", ContentTypesXml(opts.TitlePage)});
        entries.push_back({"_rels/.rels", PackageRelsXml()});
        entries.push_back({"docProps/core.xml", CorePropertiesXml(project.Title(), project.Author())});
        entries.push_back({"word/document.xml", DocumentXml(writer.XML(), opts)});
    }
    entries.push_back({"word/styles.xml", StylesXml(opts)});
    entries.push_back({"word/header1.xml", HeaderXml(project.Author(), headTitle)});
    // The extra empty header exists only for the title page.
    if (opts.TitlePage) entries.push_back({"word/header2.xml", HeaderXml({}, {}, false)});
    entries.push_back({"word/_rels/document.xml.rels", DocumentRelsXml(extensions, opts.TitlePage)});
    for (size_t i = 0; i < pictures.size(); ++i)
        entries.push_back({"word/media/image" + std::to_string(i + 1) + extensions[i],
                           ReadFileToMemory(pictures[i]).Bytes()});

    // Packing progress is mapped into the range from 60 to 97.
    const std::string package =
        ZipPackage(entries, ::time(nullptr), PackingProgress(progress, WalkPercent, PackedPercent));
    // Frees the parts, since only the zipped bytes are needed from here on.
    entries.clear();

    ReplaceWithNewFile(path, package, [&] { Report(progress, PackedPercent); });
    // The callback's answer is ignored because the file is already in place.
    if (progress) progress(100, 100); // done: too late to cancel
    return report;
}

} // namespace aq
