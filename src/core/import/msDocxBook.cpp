/*
 * Turns the paragraphs read from a Word document into a book of parts, chapters and scenes.
 * TParagraphStore packs each paragraph into a small record of flags, level and lengths into one
 * shared byte string, folding runs of empty body paragraphs into one record with a repeat count.
 * As it packs, it notes which heading levels and chapter-title lines occur. TBookBuilder uses
 * those facts to choose where chapters come from, then replays the records in order: it gathers
 * each scene's lines until a rule, break, divider or new heading ends the scene, and hands notes
 * to the item they were anchored near. A cap on items and a byte limit scaled from the document's
 * own text bound what it builds, with EMsImport thrown past either.
 */
#include "msDocxBook.h"

#include "lifecycle/msWordCounts.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "msDocxPackage.h"

#include <limits>

namespace aq {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The lower-cased, trimmed heading text, or empty when it is longer than a title may be.
std::string TitleKey(const std::string& text) {
    // Keys over 60 bytes come back empty, and an empty key matches no title prefix, so long
    // paragraphs are never taken for titles.
    std::string key = LowerAscii(Trim(text));
    return key.size() <= 60 ? key : std::string();
}

enum TStoredFlag : uint16_t {
    sfCentred = 1,
    sfRule = 2,
    sfTangled = 4,
    sfBoldTangled = 8,
    sfDivider = 16,
    sfHasText = 32,
    sfPartTitle = 64,
    sfChapterTitle = 128,
    sfBreakLine = 256,
};

// An empty body paragraph that anchors nothing: a run of them is kept as one.
constexpr uint16_t RepeatableMask = sfHasText | sfRule;

} // namespace

// For example, "  CHAPTER Twelve " gives the key "chapter twelve", which matches "chapter "; a
// bare "Chapters" does not, since the space is part of the prefix.
bool IsChapterTitle(const std::string& text) {
    const std::string key = TitleKey(text);
    return StartsWith(key, "chapter ") || StartsWith(key, "prologue:") || StartsWith(key, "epilogue:") ||
           key == "prologue" || key == "epilogue";
}

bool IsPartTitle(const std::string& text) {
    const std::string key = TitleKey(text);
    if (!StartsWith(key, "part ")) return false;
    const std::string rest = Trim(key.substr(5));
    size_t n = 0;
    // The leading run of digits and lower-case letters is the part's number word. For "Part IV:
    // The Sea" the rest is "iv: the sea", so the word is "iv".
    while (n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || (rest[n] >= 'a' && rest[n] <= 'z')))
        ++n;
    const std::string word = rest.substr(0, n);
    if (word.empty()) return false;
    // A word that starts with a digit must be all digits, so "3" passes and "3b" does not.
    if (word[0] >= '0' && word[0] <= '9') return word.find_first_not_of("0123456789") == std::string::npos;
    static const char* const words[] = {"one",     "two",    "three", "four",   "five",   "six",
                                        "seven",   "eight",  "nine",  "ten",    "eleven", "twelve",
                                        "first",   "second", "third", "fourth", "fifth",  "sixth",
                                        "seventh", "eighth", "ninth", "tenth",  "last",   "final"};
    for (const char* w : words)
        if (word == w) return true;
    // Any other word passes only if it uses the letters of Roman numerals alone. "iv" passes; "of"
    // in "Part of the plan" does not.
    return word.find_first_not_of("cilvx") == std::string::npos;
}

// ---- the store -------------------------------------------------------------------------

void TParagraphStore::Add(const TDocPara& para, const std::string& notes) {
    uint16_t flags = 0;
    auto set = [&](TStoredFlag flag, bool on) {
        if (on) flags |= flag;
    };
    const bool hasText = !para.Plain.empty();
    set(sfCentred, para.Centred);
    set(sfRule, para.Rule);
    set(sfTangled, para.Tangled);
    set(sfBoldTangled, para.BoldTangled);
    set(sfDivider, para.Divider);
    set(sfHasText, hasText);
    set(sfPartTitle, hasText && IsPartTitle(para.Plain));
    set(sfChapterTitle, IsChapterTitle(para.Plain));
    set(sfBreakLine, hasText && IsBreakLine(para.Plain));

    // Part titles are left out so that a "Part One" heading does not make its level the chapter
    // level. The flag is set only for levels above zero.
    if (para.Level > 0 && hasText && !(flags & sfPartTitle)) Used[size_t(para.Level)] = true;
    ChapterTitles = ChapterTitles || (flags & sfChapterTitle);
    AnyText = AnyText || hasText || !notes.empty();
    // Adds the plain and notes bytes of each paragraph, including those later folded into a
    // repeat.
    Text += para.Plain.size() + notes.size();

    // Only an empty body paragraph without notes can fold into the previous record. That record
    // must also be a level-0 record without notes, with the same text and rule bits. The count
    // stops at the uint32_t maximum, and the next such paragraph then starts a new record.
    if (para.Level == 0 && !hasText && notes.empty() && !Records.empty()) {
        TRecord& last = Records.back();
        if (last.Level == 0 && last.NotesLength == 0 &&
            (last.Flags & RepeatableMask) == (flags & RepeatableMask) &&
            last.Repeat < std::numeric_limits<uint32_t>::max()) {
            ++last.Repeat;
            return;
        }
    }

    const bool heading = para.Level > 0;
    // The plain text is kept only for headings and title-like lines, since only titles need it.
    // Body lines keep their markup, and headings keep both markup and bold markup.
    const bool title = heading || (flags & (sfPartTitle | sfChapterTitle));
    const bool line = !heading && hasText && !(flags & (sfBreakLine | sfDivider));
    TRecord record;
    record.Offset = Bytes.size();
    record.Level = uint8_t(para.Level);
    record.Flags = flags;
    // Appends in a fixed order: plain, markup, bold markup, notes. ForEach reads the lengths back
    // in that same order from Offset, so the two must change together. A string that is not wanted
    // leaves its length at zero.
    auto keep = [&](bool wanted, const std::string& text, uint32_t& length) {
        if (!wanted) return;
        if (text.size() > std::numeric_limits<uint32_t>::max())
            throw EMsImport("This Word document is too large to import.");
        Bytes += text;
        length = uint32_t(text.size());
    };
    keep(title, para.Plain, record.PlainLength);
    keep(line || heading, para.Markup, record.MarkupLength);
    keep(heading, para.BoldMarkup, record.BoldLength);
    keep(true, notes, record.NotesLength);
    Records.push_back(record);
}

void TParagraphStore::ForEach(const std::function<void(const TStoredPara&)>& each) const {
    for (const TRecord& r : Records) {
        TStoredPara p;
        p.Level = r.Level;
        p.Centred = r.Flags & sfCentred;
        p.Rule = r.Flags & sfRule;
        p.Tangled = r.Flags & sfTangled;
        p.BoldTangled = r.Flags & sfBoldTangled;
        p.Divider = r.Flags & sfDivider;
        p.HasText = r.Flags & sfHasText;
        p.PartTitle = r.Flags & sfPartTitle;
        p.ChapterTitle = r.Flags & sfChapterTitle;
        p.BreakLine = r.Flags & sfBreakLine;
        // Each view points into Bytes and stays valid only while the store is unchanged, so a
        // callback must copy any text it keeps.
        const std::string_view bytes(Bytes);
        size_t at = size_t(r.Offset);
        auto next = [&](uint32_t length) {
            const std::string_view text = bytes.substr(at, length);
            at += length;
            return text;
        };
        p.Plain = next(r.PlainLength);
        p.Markup = next(r.MarkupLength);
        p.BoldMarkup = next(r.BoldLength);
        p.Notes = next(r.NotesLength);
        p.Repeat = r.Repeat;
        each(p);
    }
}

// ---- building --------------------------------------------------------------------------

namespace {

class TBookBuilder {
public:
    TBookBuilder(TMsProject& project, const TDocxImportOptions& options, TDocxImportStats& stats)
        : Project(project), Options(options), Stats(stats) {}

    // FindChapters must run before any paragraph is added, because StartsChapter and StartsPart
    // depend on the level it chooses. Each stored record is added Repeat times, so folded empty
    // lines count again.
    void Build(const TParagraphStore& paras) {
        FindChapters(paras);
        ByteLimit = BookBytesPerTextByte * paras.TextBytes() + BookBytesAllowance;
        paras.ForEach([&](const TStoredPara& p) {
            for (uint32_t i = 0; i < p.Repeat; ++i)
                Add(p);
        });
        // Ends the last scene before its trailing notes are handed to LastItem, so a scene made
        // here takes the pending notes first.
        EndScene();
        // Notes anchored after the last scene's text belong with what came last.
        if (LastItem) AppendNotes(PendingNotes, LastItem);
        // The text before the first chapter is built up across several pieces and set on its scene
        // only once, here.
        if (Before) {
            Before->SetText(BeforeText);
            Before->SetNotes(BeforeNotes);
        }
        if (!Stats.Author.empty()) Project.SetAuthor(Stats.Author);
    }

private:
    void FindChapters(const TParagraphStore& paras) {
        // Heading 1 wins over Heading 2, which wins over "Chapter" lines. With none of these, one
        // chapter is made up front, so every scene has a chapter to go into.
        ChapterLevel = paras.LevelUsed(1) ? 1 : paras.LevelUsed(2) ? 2 : 0;
        FromWords = ChapterLevel == 0 && paras.AnyChapterTitle();
        if (ChapterLevel > 0) {
            Stats.FoundFrom = "Heading " + std::to_string(ChapterLevel) + " paragraphs";
        } else if (FromWords) {
            Stats.FoundFrom = "lines beginning \"Chapter\"";
        } else {
            Stats.FoundFrom = "none found: everything is in one chapter";
            Chapter = LastItem = Project.AddChapter("Chapter 1", -1);
            CountItem();
            ++Stats.Chapters;
        }
    }

    bool StartsPart(const TStoredPara& p) const {
        // A body line such as "Part Two" starts a part only when chapters also come from words;
        // under heading-based chapters only a heading can start a part.
        return p.HasText && p.PartTitle && (p.Level > 0 || FromWords);
    }

    bool StartsChapter(const TStoredPara& p) const {
        if (ChapterLevel > 0) return p.Level == ChapterLevel && p.HasText;
        return FromWords && p.ChapterTitle;
    }

    void Add(const TStoredPara& p) {
        if (StartsPart(p)) {
            EndScene();
            CountItem();
            TMsNode* part = Project.AddPart(std::string(p.Plain), -1);
            ++Stats.Parts;
            // With no current chapter, the scenes that follow go to Unused as "After <part title>"
            // until a chapter starts.
            Chapter = nullptr;
            PartTitle = p.Plain;
            Placed(part, {}, p.Notes);
        } else if (StartsChapter(p)) {
            EndScene();
            PartTitle.clear();
            CountItem();
            Chapter = Project.AddChapter(std::string(p.Plain), -1);
            ++Stats.Chapters;
            // A heading too long for a title is cut; all of it stays in the notes.
            std::string heading;
            // AddChapter returned a different title, meaning it shortened the heading. The full
            // heading markup becomes the first line of the chapter's notes.
            if (Chapter->Title() != p.Plain) {
                Stats.ShortenedTitles.push_back(Chapter->Title());
                heading = p.Markup;
            }
            Placed(Chapter, heading, p.Notes);
        } else {
            AddLines(PendingNotes, p.Notes);
            if (p.Level > 0) {
                // A lesser heading stays in the scene as a flush, bold line.
                if (p.HasText) AddLine("<- " + std::string(p.BoldMarkup), p.BoldTangled);
            } else if (!p.HasText) {
                // A rule always ends the scene. Otherwise an empty line ends it only when the
                // option says so. Failing both, it is counted as an empty line only after some
                // text, so empty lines at a scene's start are dropped.
                if (p.Rule)
                    EndScene();
                else if (Options.EmptyLinesEndScenes)
                    EndScene();
                else if (!PendingText.empty())
                    ++PendingEmpty;
            } else if (p.BreakLine || p.Divider) {
                // The break or divider line itself is not kept. It only separates scenes.
                EndScene();
            } else {
                const std::string markup(p.Markup);
                AddLine(p.Centred ? "-> " + markup + " <-" : markup, p.Tangled);
            }
        }
    }

    // The scene's text is gathered as one string: its lines joined by line feeds,
    // the empty lines after the last text line only counted, as they are dropped
    // when the scene ends there.
    void AddLine(std::string line, bool tangled) {
        // The scene's first text line is made flush, as AddFirstLineMark makes it,
        // except in a piece added to the text before the first chapter.
        const bool continuesBefore = !Chapter && PartTitle.empty() && Before;
        // A centred line neither takes the flush mark nor uses up the first line, so the first
        // line that is not centred gets the mark.
        if (!FirstLineDone && !continuesBefore && !IsCentredLine(line)) {
            FirstLineDone = true;
            line = AddFirstLineMark(line);
        }
        // Checks the most this line can add: the joining line feeds plus the line itself.
        CheckBytes(PendingText.size() + PendingEmpty + line.size() + 1);
        // Counted empty lines come back as extra line feeds. For "A", two empty paragraphs and
        // then "B", the result is "A\n\n\nB".
        if (!PendingText.empty()) PendingText.append(size_t(PendingEmpty) + 1, '\n');
        PendingEmpty = 0;
        PendingText += line;
        ++Stats.Paragraphs;
        if (tangled) ++Stats.Tangled;
    }

    void EndScene() {
        PendingEmpty = 0;
        FirstLineDone = false;
        if (PendingText.empty()) return;
        std::string text = std::move(PendingText);
        PendingText.clear();
        // The scene's destination depends on state: after a part with no chapter, into Unused;
        // inside a chapter, as its next numbered scene; before any chapter, into the single
        // "Before the first chapter" scene.
        if (!Chapter && !PartTitle.empty()) {
            CountItem();
            Placed(Project.Unused()->AddScene("After " + PartTitle, -1), text);
        } else if (Chapter) {
            CountItem();
            // The number is taken before AddScene runs, so a chapter holding two children names
            // its new scene "Scene 3".
            Placed(Chapter->AddScene("Scene " + std::to_string(Chapter->GetChildCount() + 1), -1), text);
            ++Stats.Scenes;
        } else if (!Before) {
            // Text before the first chapter: one scene, its later pieces added unmarked.
            CountItem();
            Before = LastItem = Project.Unused()->AddScene("Before the first chapter", -1);
            Written += text.size();
            BeforeText = std::move(text);
            AppendNotes(PendingNotes, Before);
            PendingNotes.clear();
        } else {
            // The extra byte counts the line feed that joins this piece to the earlier text.
            Written += text.size() + 1;
            BeforeText += '\n';
            BeforeText += text;
            AppendNotes(PendingNotes, Before);
            PendingNotes.clear();
        }
    }

    // A new scene with its text, or a new part or chapter with the first line of
    // its notes, takes the notes anchored since the last item (the scene's) or in
    // its heading.
    void Placed(TMsNode* item, const std::string& text, std::string_view notes = {}) {
        if (item->Kind() == nkScene) {
            CheckBytes(text.size());
            item->SetText(text);
            Written += text.size();
        }
        // For a part or chapter, the text passed in starts its notes. For a scene, it is the
        // scene's text.
        std::string itemNotes = item->Kind() == nkScene ? std::string() : text;
        // A scene, or the first item of the book, takes the notes anchored since the last item. A
        // later part or chapter passes them to the item made before it, as they came before its
        // heading.
        if (item->Kind() == nkScene || !LastItem) {
            AddLines(itemNotes, PendingNotes);
        } else if (!PendingNotes.empty()) {
            AppendNotes(PendingNotes, LastItem);
        }
        PendingNotes.clear();
        AddLines(itemNotes, notes);
        if (!itemNotes.empty()) {
            CheckBytes(itemNotes.size());
            item->SetNotes(itemNotes);
            Written += itemNotes.size();
        }
        LastItem = item;
    }

    void AppendNotes(std::string_view notes, TMsNode* item) {
        if (notes.empty()) return;
        CheckBytes(notes.size() + 1);
        // The extra byte counts the line feed that AddLines may insert.
        Written += notes.size() + 1;
        // The text before the first chapter is gathered apart and set once at the end.
        if (item == Before) {
            AddLines(BeforeNotes, notes);
            return;
        }
        std::string all = item->Notes();
        AddLines(all, notes);
        item->SetNotes(all);
    }

    // Joins with a line feed only when both sides have text, so empty notes add nothing.
    static void AddLines(std::string& to, std::string_view lines) {
        if (lines.empty()) return;
        if (!to.empty()) to += '\n';
        to += lines;
    }

    void CountItem() {
        // The count is raised before the comparison, so the item after MaxImportItems is the one
        // refused.
        if (++Items > MaxImportItems)
            throw EMsImport("This Word document would make a book of more than " +
                            GroupedNumber(MaxImportItems) +
                            " parts, chapters and scenes, too many to import.");
    }

    // More text is about to be kept; refused beyond the document's own allows.
    void CheckBytes(uint64_t more) const {
        // Written counts every byte already set as text or notes; more is the amount about to be
        // set.
        if (Written + more > ByteLimit)
            throw EMsImport("This Word document would make a book of more than " + Mebibytes(ByteLimit) +
                            " of text, over four times the text it holds, too much to import.");
    }

    TMsProject& Project;
    const TDocxImportOptions& Options;
    TDocxImportStats& Stats;
    int ChapterLevel = 0;
    bool FromWords = false;
    TMsNode* Chapter = nullptr;
    std::string PartTitle;
    std::string PendingText;
    // Empty lines seen since the scene's last text line. They are written only if more text
    // follows.
    uint64_t PendingEmpty = 0;
    // Reset by EndScene, so each scene marks its own first line.
    bool FirstLineDone = false;
    std::string PendingNotes; // anchored in paragraphs since the last item was made
    // The scene for text before the first chapter, made when its first piece ends.
    TMsNode* Before = nullptr;
    std::string BeforeText, BeforeNotes;
    TMsNode* LastItem = nullptr; // the item made last, which takes notes no scene took
    int32_t Items = 0;
    uint64_t Written = 0, ByteLimit = 0;
};

} // namespace

void BuildBook(const TParagraphStore& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats) {
    TBookBuilder(project, options, stats).Build(paras);
}

void BuildBook(const TDocParas& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats) {
    // Building the whole store first lets the builder know which heading levels and chapter titles
    // occur anywhere before it places the first paragraph.
    TParagraphStore store;
    for (const TDocPara& para : paras)
        store.Add(para);
    BuildBook(store, project, options, stats);
}

} // namespace aq
