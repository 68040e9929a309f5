/*
 * Walks a project's chapters and their children in order and feeds headings, body text, scene
 * breaks, pictures and notes to a TDocWriter. WriteDocument picks the manuscript walk or the notes
 * walk by NotesDocument and scales their per-chapter progress to a share of 100. When the progress
 * callback returns false, EMsExportCancelled is thrown and the walk stops. The option builders
 * derive manuscript and notes settings from the project. The text routines make chapter headings,
 * word-count estimates, the place labels passed to SetItem and running heads.
 */
#include "msExportModel.h"

#include "markup/msParagraphMarks.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <algorithm>
#include <climits>

namespace aq {

namespace {

void Report(const TExportProgress& progress, int done, int total) {
    // A null callback means no reporting. A false return cancels by throwing, so the walks need no
    // checks of their own.
    if (progress && !progress(done, total)) throw EMsExportCancelled();
}

bool IsLabelEnd(char c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == ':';
}

// "Chapter 3: The Storm" -> "The Storm"; a title without the label is only trimmed.
std::string WithoutChapterLabel(const std::string& title) {
    const std::string t = Trim(title);
    if (t.size() < 8 || LowerAscii(t.substr(0, 8)) != "chapter ") return t;
    size_t i = 8;
    while (i < t.size() && t[i] == ' ')
        ++i;
    // Trace for "Chapter 3: The Storm": the spaces after "chapter " are skipped, then "3" up to
    // the first separator, then ": ", which leaves "The Storm". "Chapter 3" alone leaves an empty
    // title.
    while (i < t.size() && !IsLabelEnd(t[i]))
        ++i;
    while (i < t.size() && IsLabelEnd(t[i]))
        ++i;
    return Trim(t.substr(i));
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes past the inserted text, so a replacement that contains what is never
    // replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool IsText(const TMsNode* node) {
    // Excluded nodes and pictures are passed over wherever child text or notes are read.
    return node->IncludeInExport() && node->Kind() != nkPicture;
}

bool HasNotesToWrite(const TMsNode* item) {
    // The result decides whether WriteNotes writes the item at all: its own notes or any exported
    // text child's notes are enough.
    if (HasVisibleText(item->Notes())) return true;
    for (int i = 0; i < item->GetChildCount(); ++i) {
        const TMsNode* child = item->GetChild(i);
        if (IsText(child) && HasVisibleText(child->Notes())) return true;
    }
    return false;
}

} // namespace

TMsDocxOptions DefaultDocxOptions() {
    return TMsDocxOptions{};
}

TMsDocxOptions ManuscriptOptionsOf(const TMsProject& project, bool a4Paper) {
    TMsDocxOptions options = DefaultDocxOptions();
    // With no template, ChapterHeadingText returns the trimmed title, so manuscript headings are
    // the chapter titles as typed.
    options.ChapterHeading.clear();
    options.A4Paper = a4Paper;
    options.Captions = project.PictureCaptions();
    options.Colours = project.ExportColours();
    options.TitlePage = project.TitlePage();
    options.FontName = project.FontName();
    options.FontSize = project.FontSize();
    options.SceneBreak = project.SceneBreak();
    options.LineSpacing = project.LineSpacing();
    return options;
}

TMsDocxOptions NotesOptionsOf(const TMsProject& project, bool a4Paper) {
    TMsDocxOptions options = ManuscriptOptionsOf(project, a4Paper);
    // Notes are single-spaced, unindented and without a title page, whatever the project sets.
    options.NotesDocument = true;
    options.TitlePage = false;
    options.IndentFirstLines = false;
    options.DoubleSpaced = 0;
    options.LineSpacing = 100;
    return options;
}

bool AnyChapterIncluded(const TMsProject& project) {
    for (int i = 0; i < project.GetChapterCount(); ++i)
        if (project.GetChapter(i)->Kind() == nkChapter && project.GetChapter(i)->IncludeInExport())
            return true;
    return false;
}

// ---- BodyText ------------------------------------------------------------------

void TDocWriter::BodyText(const std::string& markup) {
    const std::string text = NormaliseLineEndings(markup);
    int pendingBlanks = 0;
    int written = 0;
    AfterBreak = false;
    // The loop runs to start == size so the text after the last newline is read as well. A
    // trailing newline therefore yields one more blank line, which is dropped like any blank at
    // the end.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(start, end - start);
        start = end + 1;

        const auto level = static_cast<int32_t>(LeadingTabs(raw).size());
        const std::string line = Trim(raw);
        // Blank lines, and flush markers with nothing inside, are only counted. They become blank
        // paragraphs when text follows, never before the first line or after the last, and notes
        // documents drop them.
        if (line.empty() || (IsFlushLine(line) && FlushInner(line).empty())) {
            ++pendingBlanks;
            continue;
        }
        if (written > 0 && !Options.NotesDocument)
            for (int i = 0; i < pendingBlanks; ++i)
                Para(pkBlank, 0, std::string());
        pendingBlanks = 0;
        ++written;

        if (IsBreakLine(line)) {
            SceneBreak(Options.SceneBreak);
            AfterBreak = true;
        } else if (IsCentredLine(line)) {
            Para(pkCentred, 0, CentredInner(line)); // leaves AfterBreak: a dateline keeps the next one flush
        } else if (level >= 1) {
            Para(pkIndented, level, IsFlushLine(line) ? FlushInner(line) : line);
            AfterBreak = false;
        } else if (IsFlushLine(line)) {
            Para(pkFlush, 0, FlushInner(line));
            AfterBreak = false;
        } else {
            // After a scene break, the first ordinary paragraph is set flush when first lines are
            // indented.
            Para(AfterBreak && Options.IndentFirstLines ? pkFlush : pkNormal, 0, line);
            AfterBreak = false;
        }
    }
}

void TDocWriter::PictureLeftOut(const std::string& path, const std::string& title) {
    // The title is used when it has text, and the file name from the path otherwise.
    const std::string name = Trim(title).empty() ? ExtractFileName(path) : Trim(title);
    Remark("The picture \"" + name + "\" could not be read and was left out.");
}

// ---- traversals ----------------------------------------------------------------------

void WriteManuscript(const TMsProject& project, const TMsDocxOptions& options, TDocWriter& writer,
                     const TExportProgress& progress) {
    const int total = project.GetChapterCount();
    Report(progress, 0, total);
    if (options.TitlePage) writer.TitlePage(project.Title(), project.Author(), ExportedWords(project));
    // counter counts chapters only, not parts, so {n} numbers chapters straight across parts.
    int32_t counter = 0;
    for (int i = 0; i < total; ++i) {
        const TMsNode* item = project.GetChapter(i);
        if (!item->IncludeInExport()) {
            // Progress is reported after every chapter-level item, excluded ones too, so done
            // reaches total.
            Report(progress, i + 1, total);
            continue;
        }
        if (item->Kind() == nkPart) {
            writer.SetItem(ItemPlace({}, item->Title()));
            writer.PartHeading(Trim(item->Title()));
            Report(progress, i + 1, total);
            continue;
        }
        const std::string place = ItemPlace({}, item->Title());
        writer.SetItem(place);
        writer.Heading(NextChapterHeading(options.ChapterHeading, counter, item->Title()));
        // textWritten puts a scene break between two stretches of text, whether the chapter's own
        // or its children's. No break goes before the first text or right after a picture.
        bool textWritten = false;
        if (HasVisibleText(item->Text())) {
            writer.BodyText(item->Text());
            textWritten = true;
        }
        for (int c = 0; c < item->GetChildCount(); ++c) {
            const TMsNode* child = item->GetChild(c);
            if (!child->IncludeInExport()) continue;
            writer.SetItem(ItemPlace(place, child->Title()));
            if (child->Kind() == nkPicture) {
                writer.Picture(child->ImageFile(), child->Title());
                textWritten = false;
            } else if (HasVisibleText(child->Text())) {
                if (textWritten) writer.SceneBreak(options.SceneBreak);
                writer.BodyText(child->Text());
                textWritten = true;
            }
        }
        Report(progress, i + 1, total);
    }
}

void WriteNotes(const TMsProject& project, TDocWriter& writer, const TExportProgress& progress) {
    const int total = project.GetChapterCount();
    Report(progress, 0, total);
    for (int i = 0; i < total; ++i) {
        const TMsNode* item = project.GetChapter(i);
        if (item->IncludeInExport() && HasNotesToWrite(item)) {
            const std::string place = ItemPlace({}, item->Title());
            writer.SetItem(place);
            writer.NoteHeading(Trim(item->Title()), true);
            if (HasVisibleText(item->Notes())) writer.BodyText(item->Notes());
            for (int c = 0; c < item->GetChildCount(); ++c) {
                const TMsNode* child = item->GetChild(c);
                if (!IsText(child) || !HasVisibleText(child->Notes())) continue;
                writer.SetItem(ItemPlace(place, child->Title()));
                writer.NoteHeading(Trim(child->Title()), false);
                writer.BodyText(child->Notes());
            }
        }
        Report(progress, i + 1, total);
    }
}

TMsDocxOptions DocumentOptions(const TMsDocxOptions& options) {
    TMsDocxOptions opts = options;
    if (opts.NotesDocument) opts.TitlePage = false;
    return opts;
}

std::string DocumentTitle(const TMsProject& project, const TMsDocxOptions& options) {
    return options.NotesDocument ? NotesTitle(project.Title()) : project.Title();
}

void WriteDocument(const TMsProject& project, const TMsDocxOptions& options, TDocWriter& writer,
                   const TExportProgress& progress, int share) {
    const TExportProgress walked = [&](int done, int total) {
        // done of total becomes done * share / total out of 100: with share 80, 3 of 12 items
        // reports 20, and an empty project reports the whole share. Without a callback the walk
        // always continues.
        return !progress || progress(total > 0 ? done * share / total : share, 100);
    };
    if (options.NotesDocument)
        WriteNotes(project, writer, walked);
    else
        WriteManuscript(project, options, writer, walked);
}

// ---- text routines ---------------------------------------------------------------------

std::string ChapterHeadingText(const std::string& templ, int32_t number, const std::string& title) {
    // Template "Chapter {n}: {title}" with number 3 and title "Chapter 3" gives "Chapter 3: ",
    // which is trimmed and stripped of its trailing ':' to "Chapter 3". A template that leaves
    // nothing falls back to "Chapter 3".
    if (templ.empty()) return Trim(title);
    std::string heading = templ;
    ReplaceAll(heading, "{n}", std::to_string(number));
    ReplaceAll(heading, "{title}", WithoutChapterLabel(title));
    heading = Trim(heading);
    while (!heading.empty() && (heading.back() == ',' || heading.back() == '-' || heading.back() == ':')) {
        heading.pop_back();
        heading = Trim(heading);
    }
    return heading.empty() ? "Chapter " + std::to_string(number) : heading;
}

std::string NextChapterHeading(const std::string& templ, int32_t& counter, const std::string& title) {
    // The counter is raised before use, so the first chapter is numbered 1.
    ++counter;
    return ChapterHeadingText(templ, counter, title);
}

std::string ApproxWords(int32_t count) {
    int64_t n = count;
    // Rounds half up to thousands from 10,000 and to hundreds from 100: 12,500 gives 13,000, and
    // 149 gives 100. Counts under 100 stay exact.
    if (n >= 10000)
        n = (n + 500) / 1000 * 1000;
    else if (n >= 100)
        n = (n + 50) / 100 * 100;
    std::string digits = std::to_string(n < 0 ? -n : n);
    // A comma is inserted every three digits from the right, so "12000" becomes "12,000".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return "Approx. " + std::string(n < 0 ? "-" : "") + digits + " words";
}

int32_t ExportedWords(const TMsProject& project) {
    int64_t words = 0;
    for (int i = 0; i < project.GetChapterCount(); ++i) {
        const TMsNode* item = project.GetChapter(i);
        if (!item->IncludeInExport() || item->Kind() == nkPart) continue;
        words += CountWords(item->Text());
        for (int c = 0; c < item->GetChildCount(); ++c)
            if (IsText(item->GetChild(c))) words += CountWords(item->GetChild(c)->Text());
    }
    // The sum is kept in 64 bits and clamped, so a huge project cannot wrap to a negative count.
    return static_cast<int32_t>(std::min<int64_t>(words, INT32_MAX));
}

bool HasVisibleText(const std::string& text) {
    // Any byte above the space counts as visible, UTF-8 bytes included; spaces, tabs and other
    // control characters do not.
    for (unsigned char c : text)
        if (c > 32) return true;
    return false;
}

std::string NotesTitle(const std::string& bookTitle) {
    const std::string title = Trim(bookTitle);
    return title.empty() ? "Notes" : title + " (notes)";
}

std::string ItemPlace(const std::string& parentPlace, const std::string& title) {
    const std::string name = Trim(title).empty() ? "(untitled)" : Trim(title);
    return parentPlace.empty() ? name : parentPlace + " / " + name;
}

std::string RunningHead(const std::string& author, const std::string& title) {
    std::string head;
    // Each non-blank part is followed by " / ", so author "A" and title "T" give "A / T / ", and
    // two blanks give an empty head.
    if (!Trim(author).empty()) head += Trim(author) + " / ";
    if (!Trim(title).empty()) head += Trim(title) + " / ";
    return head;
}

} // namespace aq
