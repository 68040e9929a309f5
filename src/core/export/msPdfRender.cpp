// Drawing the paginated blocks into a PDF with QPdfWriter, and the export
// around it.
#include "msPdf.h"

#include "export/msExportFiles.h"
#include "export/msPdfUpdate.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <cstring>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// The running head's baseline: Word's header distance (708 twips) above the
// head's ascent.
constexpr double HeadDistance = 35.4;
// Underlines: below the baseline and thick, as fractions of the font size.
constexpr double UnderlineOffset = 0.12, UnderlineThickness = 0.05;
// Share of the progress for walking the book; drawing takes the rest up to
// the rename.
constexpr int WalkPercent = 20;
constexpr int DrawnPercent = 97;

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QColor Rgb(uint32_t rgb) {
    return QColor(QRgb(rgb & 0xFFFFFFu));
}

// QPdfWriter compresses every page with a fresh zlib stream of a few hundred
// KB and grows its page buffers anew for each page. glibc maps such blocks
// fresh and hands them back after every page, and faulting them in again took
// a third of a long export; kept on the heap, they are reused.
void KeepPageBuffersOnTheHeap() {
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
#endif
}

void Report(const TExportProgress& progress, int done, int total) {
    if (progress && !progress(done, total)) throw EMsExportCancelled();
}

// Qt embeds a font in the PDF only when its font engine knows the file it
// came from: a QRawFont made from the file's bytes is drawn as outlines,
// without text to search or copy. So each file joins the application's fonts
// (once a run) and comes back through the font database, checked to be that
// very file, so that the glyph numbers of our layout are the font's own.
std::mutex RegisterLock;

QRawFont RawFontOf(const TFontFace& face, int style) {
    static std::map<std::string, QString> families; // font file -> its family in the font database
    QString family;
    {
        std::lock_guard<std::mutex> lock(RegisterLock);
        auto known = families.find(face.Path());
        if (known == families.end()) {
            const int id = QFontDatabase::addApplicationFont(Q(face.Path()));
            const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            known = families.emplace(face.Path(), names.value(0)).first;
        }
        family = known->second;
    }
    const std::string head = face.Table("head");
    if (!family.isEmpty() && !head.empty()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setPixelSize(12);
        // By the style the file names itself, else by weight and slant.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 0) {
                font.setStyleName(Q(face.StyleName()));
            } else {
                font.setStyleName({});
                font.setBold(style & StyleBold);
                font.setItalic(style & StyleItalic);
            }
            QRawFont raw = QRawFont::fromFont(font);
            const QByteArray table = raw.isValid() ? raw.fontTable("head") : QByteArray();
            if (std::string(table.constData(), size_t(table.size())) == head) return raw;
        }
    }
    throw EMsExport("The font file \"" + face.Path() + "\" could not be used for the PDF.");
}

// Draws laid-out text with the glyphs and advances of our own layout.
class TGlyphPainter {
public:
    TGlyphPainter(QPainter& painter, const std::array<std::unique_ptr<TFontFace>, StyleCount>& faces)
        : Painter(painter), Faces(faces) {
        for (int style = 0; style < StyleCount; ++style)
            Raw[style] = RawFontOf(*Faces[style], style);
    }

    // text's left end at x on the baseline; spaces only advance.
    void Draw(const std::string& text, int style, double size, double x, double baseline) {
        TFontFace& face = *Faces[style];
        const double scale = size / face.UnitsPerEm();
        QList<quint32> glyphs;
        QList<QPointF> positions;
        double pen = 0;
        for (size_t i = 0; i < text.size();) {
            const char32_t cp = NextCodePoint(text, i);
            if (cp != ' ') {
                glyphs.append(face.GlyphOf(cp));
                positions.append(QPointF(pen, 0));
            }
            pen += face.AdvanceOf(cp) * scale;
        }
        if (glyphs.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(Sized(style, size));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        Painter.drawGlyphRun(QPointF(x, baseline), run);
    }

private:
    const QRawFont& Sized(int style, double size) {
        const auto key = std::make_pair(style, size);
        auto found = BySize.find(key);
        if (found == BySize.end()) {
            QRawFont raw = Raw[style];
            raw.setPixelSize(size);
            found = BySize.emplace(key, raw).first;
        }
        return found->second;
    }

    QPainter& Painter;
    const std::array<std::unique_ptr<TFontFace>, StyleCount>& Faces;
    std::array<QRawFont, StyleCount> Raw;
    std::map<std::pair<int, double>, QRawFont> BySize;
};

// The pages drawn one after another.
class TPageDrawer {
public:
    TPageDrawer(QPainter& painter, TGlyphPainter& glyphs, const TPdfWriter& writer)
        : Painter(painter), Glyphs(glyphs), Writer(writer) {}

    void RunningHead(const std::string& head, int number) {
        const std::string text = PrintableText(head + std::to_string(number));
        const double size = Writer.Options.FontSize;
        Painter.setPen(Qt::black);
        Glyphs.Draw(text, StyleRegular, size,
                    Writer.PageWidth - PageMargin - Writer.Measure(text, StyleRegular, size),
                    HeadDistance + size * Writer.AscentRatio);
    }

    void Line(const TBlock& block, int index, double top) {
        const TLine& line = block.Lines[size_t(index)];
        double x0 = PageMargin + block.LeftIndent + (index == 0 ? block.FirstIndent : 0);
        if (block.Align == 1)
            x0 = PageMargin + block.LeftIndent + (Writer.TextW() - block.LeftIndent - line.Width) / 2;
        const double baseline = top + block.Ascent;
        for (const TSeg& seg : line.Segs) {
            const double x = x0 + seg.X;
            const int highlight = HighlightOf(seg.Flags), colour = ColourOf(seg.Flags);
            if (highlight >= 1 && highlight <= ColourCount)
                Painter.fillRect(QRectF(x, baseline - block.Ascent, seg.Width, block.Ascent + block.Descent),
                                 Rgb(HighlightRGB[highlight]));
            const QColor ink =
                colour >= 1 && colour <= ColourCount ? Rgb(TextColourRGB[colour]) : QColor(Qt::black);
            Painter.setPen(ink);
            Glyphs.Draw(seg.Text, seg.Style, seg.Size, x, baseline);
            if (seg.Flags & fmtUnderline) {
                QPen pen(ink, UnderlineThickness * seg.Size);
                pen.setCapStyle(Qt::FlatCap);
                Painter.setPen(pen);
                const double y = baseline + UnderlineOffset * seg.Size;
                Painter.drawLine(QPointF(x, y), QPointF(x + seg.Width, y));
            }
        }
    }

    // Each picture file is embedded once: Qt keeps one image object for
    // every drawing of the same QImage. One that cannot be read keeps its space.
    void Picture(const TBlock& block, double top) {
        auto found = Images.find(block.PictureFile);
        if (found == Images.end()) {
            QImageReader reader(Q(block.PictureFile));
            found = Images.emplace(block.PictureFile, reader.read()).first;
        }
        if (found->second.isNull()) return;
        const double x = PageMargin + (Writer.TextW() - block.PictureW) / 2;
        Painter.drawImage(QRectF(x, top, block.PictureW, block.PictureH), found->second);
    }

private:
    QPainter& Painter;
    TGlyphPainter& Glyphs;
    const TPdfWriter& Writer;
    std::map<std::string, QImage> Images;
};

} // namespace

void TPdfWriter::Render(const std::string& path, const std::string& author, const std::string& title,
                        const TExportProgress& progress) {
    if (!qGuiApp) throw EMsExport("The PDF cannot be made without the application's font system.");
    if (!Faces[StyleRegular]) throw EMsExport("No font could be found to make the PDF with.");
    KeepPageBuffersOnTheHeap();
    const std::vector<TPage> pages = Paginate(Items, PageHeight, Options.TitlePage);
    const std::string head = RunningHead(author, title);

    const int fd = CreateNewFile(path);
    QFile file;
    try {
        if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EFCreateError("Unable to create file " + QuotedPath(path) + ": " +
                                file.errorString().toStdString());
        }
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(72); // device units are points
            pdf.setPageSize(QPageSize(Options.A4Paper ? QPageSize::A4 : QPageSize::Letter));
            pdf.setPageMargins(QMarginsF(), QPageLayout::Point);
            pdf.setTitle(Q(title));
            pdf.setCreator(QStringLiteral("Alderquill"));
            QPainter painter;
            if (!painter.begin(&pdf)) throw EMsExport("The PDF could not be started.");
            TGlyphPainter glyphs(painter, Faces);
            TPageDrawer drawer(painter, glyphs, *this);
            for (size_t p = 0; p < pages.size(); ++p) {
                if (p > 0) pdf.newPage();
                if (pages[p].Number > 0) drawer.RunningHead(head, pages[p].Number);
                for (const TPlaced& item : pages[p].Items) {
                    const TBlock& block = Items[item.Block];
                    if (item.Line < 0)
                        drawer.Picture(block, item.Top);
                    else
                        drawer.Line(block, item.Line, item.Top);
                }
                Report(progress, int(p + 1), int(pages.size()));
            }
            if (!painter.end()) throw EMsExport("The PDF could not be finished.");
        }
        const auto writeFailed = [&] {
            return EWriteError("Could not write " + QuotedPath(path) + ": " +
                               file.errorString().toStdString());
        };
        if (file.error() != QFileDevice::NoError || !file.flush() || !file.seek(0)) throw writeFailed();
        const QByteArray written = file.readAll();
        const std::string update = PdfInfoUpdate(std::string(written.constData(), size_t(written.size())),
                                                 title, author, std::time(nullptr));
        if (!file.seek(written.size()) ||
            file.write(update.data(), qint64(update.size())) != qint64(update.size()) || !file.flush())
            throw writeFailed();
        file.close();
        if (file.error() != QFileDevice::NoError) throw writeFailed();
    } catch (...) {
        file.close();
        ::unlink(path.c_str());
        throw;
    }
}

void ExportPdf(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
               const TExportProgress& progress, const TFontFolders& fontFolders) {
    const TMsDocxOptions opts = DocumentOptions(options);
    const std::string title = DocumentTitle(project, opts);
    const std::string part = path + ".part";
    {
        TPdfWriter writer(opts, fontFolders);
        if (!writer.LoadFonts(opts.FontName)) throw EMsExport("No font could be found to make the PDF with.");
        WriteDocument(project, opts, writer, progress, WalkPercent);
        writer.Render(part, project.Author(), title, [&](int done, int total) {
            return !progress ||
                   progress(WalkPercent + done * (DrawnPercent - WalkPercent) / std::max(1, total), 100);
        });
    }
    try {
        FlushFile(part);
        Report(progress, DrawnPercent, 100);
        AtomicReplaceFile(part, path);
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
    if (progress) progress(100, 100); // done: too late to cancel
}
