// Drawing the paginated blocks into a PDF with cairo's PDF surface, and the
// export around it.
#include "msPdf.h"

#include "export/msBidi.h"
#include "export/msExportFiles.h"
#include "export/msPictureFiles.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace aq {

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
// What cairo writes is gathered into blocks of this size before each write.
constexpr size_t WriteBlock = 1 << 20;

// cairo compresses every page with a fresh zlib stream and grows its page
// buffers anew for each page. glibc hands such blocks back to the system
// after every page (trimming the heap or unmapping them), and faulting them
// in again took a tenth of a long export; kept on the heap, they are reused.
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

void ReportProgress(const TExportProgress& progress, int done, int total) {
    if (progress && !progress(done, total)) throw EMsExportCancelled();
}

struct TCairoRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
template <class T> using TCairo = std::unique_ptr<T, TCairoRelease>;

void SetColour(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// ---- the file -------------------------------------------------------------------------------

// The file cairo's PDF goes into: an open descriptor, written in large blocks.
// Once abandoned (the export failed or was cancelled), every write fails at
// once, so that cairo stops instead of finishing a document nobody keeps.
class TPdfFile {
public:
    TPdfFile(int fd, std::string path) : Fd(fd), Path(std::move(path)) {}
    ~TPdfFile() { Close(); }
    TPdfFile(const TPdfFile&) = delete;
    TPdfFile& operator=(const TPdfFile&) = delete;

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* file = static_cast<TPdfFile*>(closure);
        if (file->Abandoned || file->Failed != 0) return CAIRO_STATUS_WRITE_ERROR;
        file->Pending.append(reinterpret_cast<const char*>(data), length);
        return file->Pending.size() >= WriteBlock && !file->Drain() ? CAIRO_STATUS_WRITE_ERROR
                                                                    : CAIRO_STATUS_SUCCESS;
    }
    void Abandon() { Abandoned = true; }
    // Throws EWriteError when a write failed.
    void ThrowIfFailed() const {
        if (Failed != 0) throw EWriteError(FileErrorText("Could not write " + Quoted(Path), Failed));
    }
    // Writes what is pending and closes the file; throws EWriteError when a
    // write or the close failed.
    void Finish() {
        Drain();
        if (Close() != 0 && Failed == 0 && errno != EINTR) Failed = errno; // after EINTR the file is closed
        ThrowIfFailed();
    }

private:
    bool Drain() {
        for (size_t done = 0; done < Pending.size() && Failed == 0;) {
            const ssize_t n = ::write(Fd, Pending.data() + done, Pending.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                Failed = n < 0 ? errno : ENOSPC;
            else
                done += size_t(n);
        }
        Pending.clear();
        return Failed == 0;
    }
    int Close() {
        const int result = Fd >= 0 ? ::close(Fd) : 0;
        Fd = -1;
        return result;
    }

    int Fd;
    const std::string Path;
    std::string Pending;
    int Failed = 0;
    bool Abandoned = false;
};

// ---- fonts ------------------------------------------------------------------------------------

// cairo's font faces over the font set's files, made as glyphs need them.
class TCairoFonts {
public:
    explicit TCairoFonts(TFontSet& fonts) : Fonts(fonts) {}

    void Use(cairo_t* cr, int font, double size) {
        if (font == Current && size == CurrentSize) return;
        cairo_set_font_face(cr, Face(font));
        cairo_set_font_size(cr, size);
        Current = font;
        CurrentSize = size;
    }

private:
    cairo_font_face_t* Face(int font) {
        if (size_t(font) >= Faces.size()) Faces.resize(Fonts.FontCount());
        TCairo<cairo_font_face_t>& face = Faces[size_t(font)];
        if (!face) {
            const TFontFace& file = Fonts.Font(size_t(font));
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.Path().c_str()));
            FcPatternAddInteger(pattern, FC_INDEX, file.Index());
            face.reset(cairo_ft_font_face_create_for_pattern(pattern));
            FcPatternDestroy(pattern);
            if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS)
                throw EMsExport("The font file \"" + file.Path() + "\" could not be used for the PDF.");
        }
        return face.get();
    }

    TFontSet& Fonts;
    std::vector<TCairo<cairo_font_face_t>> Faces;
    int Current = -1;
    double CurrentSize = 0;
};

// ---- lines ----------------------------------------------------------------------------------

// Draws a laid-out line: its characters in visual order, each stretch of one
// segment, font and direction as one run of glyphs that carries its own text
// (spaces included), so that text extraction reads the words and the spaces
// between them in their logical order.
class TLinePainter {
public:
    TLinePainter(cairo_t* cr, TFontSet& fonts, TCairoFonts& faces) : Cr(cr), Fonts(fonts), Faces(faces) {}

    void Draw(const TLine& line, bool rightToLeft, double x0, double baseline, double ascent,
              double descent) {
        Chars.clear();
        Looks.clear();
        SegOf.clear();
        for (size_t s = 0; s < line.Segs.size(); ++s)
            for (size_t i = 0; i < line.Segs[s].Text.size();) {
                const char32_t cp = NextCodePoint(line.Segs[s].Text, i);
                Chars += cp;
                Looks.push_back(&Fonts.Glyph(line.Segs[s].Style, cp));
                SegOf.push_back(s);
            }
        const TVisualLine visual = VisualOrder(Chars, rightToLeft);
        double x = x0;
        for (size_t v = 0; v < Chars.size();) {
            // The run: visually next characters of one segment, font and
            // direction that are also next to each other in the text.
            const size_t first = visual.At(v);
            const bool reversed = visual.IsReversed(first);
            const int font = Looks[first]->Font;
            size_t end = v + 1;
            while (end < Chars.size()) {
                const size_t next = visual.At(end), previous = visual.At(end - 1);
                if (visual.IsReversed(next) != reversed || SegOf[next] != SegOf[first] ||
                    Looks[next]->Font != font || next != (reversed ? previous - 1 : previous + 1))
                    break;
                ++end;
            }
            x += Run(line.Segs[SegOf[first]], v, end, visual, reversed, font, x, baseline, ascent, descent);
            v = end;
        }
    }

private:
    // Draws visual positions [from, end) at x; gives their width.
    double Run(const TSeg& seg, size_t from, size_t end, const TVisualLine& visual, bool reversed, int font,
               double x, double baseline, double ascent, double descent) {
        Glyphs.clear();
        Clusters.clear();
        Text.clear();
        // Each character one cluster of its one glyph, in the order they stand
        // on the page, as PDFs hold right-to-left text: the extractors put it
        // back into reading order.
        double pen = x;
        for (size_t v = from; v < end; ++v) {
            const size_t i = visual.At(v);
            const TGlyph& glyph = *Looks[i];
            uint32_t index = glyph.Index;
            if (reversed) {
                // A bracket drawn right to left is its mirror image, from the same font.
                const char32_t mirrored = MirroredChar(Chars[i]);
                const TGlyph& mirror = Fonts.Glyph(seg.Style, mirrored);
                if (mirrored != Chars[i] && mirror.Font == glyph.Font && !mirror.Missing)
                    index = mirror.Index;
            }
            Glyphs.push_back({index, pen, baseline});
            pen += glyph.Advance * seg.Size;
            const size_t before = Text.size();
            AppendUtf8(Text, Chars[i]);
            Clusters.push_back({int(Text.size() - before), 1});
        }
        const double width = pen - x;

        const int highlight = HighlightOf(seg.Flags), colour = ColourOf(seg.Flags);
        if (highlight >= 1 && highlight <= ColourCount) {
            SetColour(Cr, HighlightRGB[highlight]);
            cairo_rectangle(Cr, x, baseline - ascent, width, ascent + descent);
            cairo_fill(Cr);
        }
        SetColour(Cr, colour >= 1 && colour <= ColourCount ? TextColourRGB[colour] : 0);
        if (font >= 0) {
            Faces.Use(Cr, font, seg.Size);
            cairo_show_text_glyphs(Cr, Text.data(), int(Text.size()), Glyphs.data(), int(Glyphs.size()),
                                   Clusters.data(), int(Clusters.size()), cairo_text_cluster_flags_t(0));
        }
        if (seg.Flags & fmtUnderline) {
            const double y = baseline + UnderlineOffset * seg.Size;
            cairo_set_line_width(Cr, UnderlineThickness * seg.Size);
            cairo_move_to(Cr, x, y);
            cairo_line_to(Cr, x + width, y);
            cairo_stroke(Cr);
        }
        return width;
    }

    cairo_t* const Cr;
    TFontSet& Fonts;
    TCairoFonts& Faces;
    std::u32string Chars;
    std::vector<const TGlyph*> Looks; // how each character is set
    std::vector<size_t> SegOf;
    std::vector<cairo_glyph_t> Glyphs;
    std::vector<cairo_text_cluster_t> Clusters;
    std::string Text;
};

// ---- pictures -------------------------------------------------------------------------------

// The pictures as cairo surfaces, one per file however often it is drawn (the
// PDF then holds it once). A JPEG that is upright keeps its own bytes; any
// other picture is decoded, turned upright and embedded losslessly.
class TPictures {
public:
    // Null when the file cannot be read; the first time, onFailure is told.
    cairo_surface_t* Surface(const std::string& path, const std::function<void()>& onFailure) {
        auto known = Surfaces.find(path);
        if (known == Surfaces.end()) {
            known = Surfaces.emplace(path, Load(path)).first;
            if (!known->second) onFailure();
        }
        return known->second.get();
    }

private:
    static TCairo<cairo_surface_t> Load(const std::string& path) {
        TPictureInfo info;
        if (!ReadPictureInfo(path, info)) return nullptr;
        if (info.Format == "jpeg" && info.Upright) {
            std::string* bytes = nullptr;
            try {
                bytes = new std::string(ReadFileBytes(path));
            } catch (const EFileError&) {
                return nullptr;
            }
            // cairo's PDF takes the size and the pixels from the JPEG itself;
            // the surface only stands for it, its pixels never touched.
            TCairo<cairo_surface_t> surface(
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, info.Width, info.Height));
            if (bytes->empty() || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
                cairo_surface_set_mime_data(
                    surface.get(), CAIRO_MIME_TYPE_JPEG,
                    reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                    [](void* data) { delete static_cast<std::string*>(data); },
                    bytes) != CAIRO_STATUS_SUCCESS) {
                delete bytes;
                return nullptr;
            }
            return surface;
        }
        const QImage decoded = ReadPictureImage(path);
        if (decoded.isNull()) return nullptr;
        const bool alpha = decoded.hasAlphaChannel();
        const QImage image =
            decoded.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        TCairo<cairo_surface_t> surface(cairo_image_surface_create(
            alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, image.width(), image.height()));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        // Qt's 32-bit formats and cairo's are the same native words: rows copy as they are.
        unsigned char* pixels = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(pixels + size_t(y) * size_t(stride), image.constScanLine(y),
                        size_t(image.width()) * 4);
        cairo_surface_mark_dirty(surface.get());
        return surface;
    }

    std::map<std::string, TCairo<cairo_surface_t>> Surfaces;
};

// ---- the document ---------------------------------------------------------------------------

// "2024-05-01T10:00:00Z": the form cairo takes dates in.
std::string IsoDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void SetInformation(cairo_surface_t* pdf, const std::string& author, const std::string& title) {
    if (!Trim(title).empty())
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, Trim(title).c_str());
    if (!Trim(author).empty())
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_AUTHOR, Trim(author).c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Alderquill");
    const std::string now = IsoDateNow();
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, now.c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_MOD_DATE, now.c_str());
}

std::string BlockText(const TBlock& block) {
    std::string text;
    for (const TLine& line : block.Lines)
        for (size_t s = 0; s < line.Segs.size(); ++s)
            text += (s == 0 && !text.empty() ? " " : "") + line.Segs[s].Text;
    return text;
}

// Throws when drawing has failed: a failed write with its reason.
void Check(cairo_t* cr, const TPdfFile& file) {
    file.ThrowIfFailed();
    const cairo_status_t status = cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS)
        throw EMsExport(std::string("The PDF could not be drawn (") + cairo_status_to_string(status) + ").");
}

// The pages drawn one after another into cairo's PDF surface.
class TPdfPainter {
public:
    // pictureFailed is told of each picture that cannot be drawn, once.
    TPdfPainter(const TPdfWriter& writer, cairo_t* cr, cairo_surface_t* pdf,
                std::function<void(const TBlock&)> pictureFailed)
        : Writer(writer), Cr(cr), Pdf(pdf), Faces(writer.FontSet()), Lines(cr, writer.FontSet(), Faces),
          PictureFailed(std::move(pictureFailed)) {
        cairo_font_options_t* options = cairo_font_options_create();
        // Glyphs go where the layout put them: no grid fitting of outlines or advances.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(Cr, options);
        cairo_font_options_destroy(options);
        cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
    }

    void RunningHead(const std::string& text) {
        const double size = Writer.Options.FontSize;
        const double width = Writer.Measure(text, StyleRegular, size);
        TLine line;
        line.Segs.push_back({text, StyleRegular, Writer.Options.FontSize, 0, 0, width});
        line.Width = width;
        std::u32string chars;
        for (size_t i = 0; i < text.size();)
            chars += NextCodePoint(text, i);
        Lines.Draw(line, RightToLeftParagraph(chars), Writer.PageWidth - PageMargin - width,
                   HeadDistance + size * Writer.AscentRatio, 0, 0);
    }

    void Line(const TBlock& block, int index, double top, int page) {
        const TLine& line = block.Lines[size_t(index)];
        double x0 = PageMargin + block.LeftIndent + (index == 0 ? block.FirstIndent : 0);
        if (block.Align == 1)
            x0 = PageMargin + block.LeftIndent + (Writer.TextW() - block.LeftIndent - line.Width) / 2;
        if (index == 0 && block.OutlineLevel > 0) Bookmark(block, page, top);
        Lines.Draw(line, block.RightToLeft, x0, top + block.Ascent, block.Ascent, block.Descent);
    }

    void Picture(const TBlock& block, double top) {
        cairo_surface_t* surface = Pictures.Surface(block.PictureFile, [&] { PictureFailed(block); });
        if (!surface) return; // its space stays empty
        const double w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        cairo_save(Cr);
        cairo_translate(Cr, PageMargin + (Writer.TextW() - block.PictureW) / 2, top);
        cairo_scale(Cr, block.PictureW / w, block.PictureH / h);
        cairo_set_source_surface(Cr, surface, 0, 0);
        cairo_paint(Cr);
        cairo_restore(Cr);
    }

private:
    // A part's bookmark at the top of the outline, a chapter's under the part
    // before it.
    void Bookmark(const TBlock& block, int page, double top) {
        const std::string destination = "page=" + std::to_string(page) + " pos=[" +
                                        std::to_string(PageMargin) + " " + std::to_string(top) + "]";
        const int parent = block.OutlineLevel == 1 ? CAIRO_PDF_OUTLINE_ROOT : PartBookmark;
        const int id = cairo_pdf_surface_add_outline(Pdf, parent, BlockText(block).c_str(),
                                                     destination.c_str(), cairo_pdf_outline_flags_t(0));
        if (block.OutlineLevel == 1) PartBookmark = id;
    }

    const TPdfWriter& Writer;
    cairo_t* const Cr;
    cairo_surface_t* const Pdf;
    TCairoFonts Faces;
    TLinePainter Lines;
    TPictures Pictures;
    const std::function<void(const TBlock&)> PictureFailed;
    int PartBookmark = CAIRO_PDF_OUTLINE_ROOT;
};

} // namespace

void TPdfWriter::Render(const std::string& path, const std::string& author, const std::string& title,
                        const TExportProgress& progress) {
    if (!Glyphs) throw EMsExport("No font could be found to make the PDF with.");
    KeepPageBuffersOnTheHeap();
    const std::vector<TPage> pages = Paginate(Items, PageHeight, Options.TitlePage);

    TPdfFile file(CreateNewFile(path), path);
    TCairo<cairo_surface_t> pdf(
        cairo_pdf_surface_create_for_stream(&TPdfFile::Write, &file, PageWidth, PageHeight));
    TCairo<cairo_t> cr(cairo_create(pdf.get()));
    try {
        SetInformation(pdf.get(), author, title);
        TPdfPainter painter(*this, cr.get(), pdf.get(), [this](const TBlock& block) {
            PictureLeftOut(block.PictureFile, block.PictureTitle);
        });
        for (size_t p = 0; p < pages.size(); ++p) {
            if (pages[p].Number > 0) painter.RunningHead(RunningHeadText(author, title, pages[p].Number));
            for (const TPlaced& item : pages[p].Items) {
                const TBlock& block = Items[item.Block];
                if (item.Line < 0)
                    painter.Picture(block, item.Top);
                else
                    painter.Line(block, item.Line, item.Top, int(p + 1));
            }
            cairo_show_page(cr.get());
            Check(cr.get(), file);
            ReportProgress(progress, int(p + 1), int(pages.size()));
        }
        cr.reset();
        cairo_surface_finish(pdf.get());
        const cairo_status_t status = cairo_surface_status(pdf.get());
        file.Finish();
        if (status != CAIRO_STATUS_SUCCESS)
            throw EMsExport(std::string("The PDF could not be finished (") + cairo_status_to_string(status) +
                            ").");
    } catch (...) {
        // A surface given up writes nothing more: it would only finish a file nobody keeps.
        file.Abandon();
        cr.reset();
        pdf.reset();
        ::unlink(path.c_str());
        throw;
    }
    ReportMissing();
}

TExportReport ExportPdf(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                        const TExportProgress& progress, const TFontFolders& fontFolders) {
    const TMsDocxOptions opts = DocumentOptions(options);
    const std::string title = DocumentTitle(project, opts);
    const std::string part = path + ".part";
    TExportReport report;
    {
        TPdfWriter writer(opts, fontFolders);
        if (!writer.LoadFonts(opts.FontName)) throw EMsExport("No font could be found to make the PDF with.");
        WriteDocument(project, opts, writer, progress, WalkPercent);
        writer.Render(part, project.Author(), title, [&](int done, int total) {
            return !progress ||
                   progress(WalkPercent + done * (DrawnPercent - WalkPercent) / std::max(1, total), 100);
        });
        report = writer.Report();
    }
    PlaceFinishedPart(part, path, [&] { ReportProgress(progress, DrawnPercent, 100); });
    if (progress) progress(100, 100); // done: too late to cancel
    return report;
}

} // namespace aq
