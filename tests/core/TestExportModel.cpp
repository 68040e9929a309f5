// The export model: which writer calls a text and a book produce, and the
// small text routines every writer shares.
#include "TestHelpers.h"
#include "export/msExportModel.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aq;

namespace {

using TCalls = std::vector<std::string>;

// Records every writer call as one line, so a table can state what a text becomes.
class TRecordingWriter : public TDocWriter {
public:
    using TDocWriter::TDocWriter;
    // Each override appends exactly one line, in call order, so a test compares the whole vector
    // and pins both the order and the number of writer calls.
    TCalls Calls;

    void TitlePage(const std::string& title, const std::string& author, int32_t words) override {
        // Title, author and word count are joined with bars, so the book test expects "title
        // Dusk|Ann Author|7".
        Calls.push_back("title " + title + "|" + author + "|" + std::to_string(words));
    }
    void Heading(const std::string& text) override { Calls.push_back("heading " + text); }
    void PartHeading(const std::string& text) override { Calls.push_back("part " + text); }
    void SceneBreak(const std::string& text) override { Calls.push_back("break " + text); }
    void Picture(const std::string& path, const std::string& caption) override {
        // Only the caption and whether a path was given are recorded, so expected lines never
        // depend on a scratch folder's path.
        Calls.push_back("picture " + caption + (path.empty() ? "" : " @file"));
    }
    void Para(TDocParaKind kind, int32_t level, const std::string& markup) override {
        // The array is indexed by the kind value, so its order must match TDocParaKind; only an
        // indented paragraph gets its level appended, as in "indented2 Quoted".
        static const char* const names[] = {"normal", "flush", "centred", "indented", "blank"};
        Calls.push_back(std::string(names[kind]) + (kind == pkIndented ? std::to_string(level) : "") + " " +
                        markup);
    }
    void NoteHeading(const std::string& title, bool chapterLevel) override {
        Calls.push_back(std::string(chapterLevel ? "note-chapter " : "note-scene ") + title);
    }
};

// A fresh writer per call means no paragraph state carries from one table row into the next.
TCalls Body(const std::string& markup, TMsDocxOptions options = DefaultDocxOptions()) {
    TRecordingWriter writer(options);
    writer.BodyText(markup);
    return writer.Calls;
}

// Under these options the table expects no blank paragraphs, so "A\n\n\nB" gives only two calls.
TMsDocxOptions NotesDoc() {
    TMsDocxOptions options = DefaultDocxOptions();
    options.NotesDocument = true;
    return options;
}

// With first-line indents off, the paragraph after a scene break is recorded as normal instead of
// flush.
TMsDocxOptions NoIndent() {
    TMsDocxOptions options = DefaultDocxOptions();
    options.IndentFirstLines = false;
    return options;
}

// Name is streamed into the failure message, so a failing row says which rule broke.
struct TBodyCase {
    const char* Name;
    std::string Markup;
    TMsDocxOptions Options;
    TCalls Expected;
};

TEST(BodyText, TurnsEachLineIntoOneParagraphCall) {
    // In "\n\n\nA\n\n\nB\n\n" the leading and trailing empty lines vanish while the two empty
    // lines between A and B give two blank paragraphs; a break line becomes the options' break
    // text "***" and makes the next paragraph flush unless it is centred, indented or
    // flush-marked.
    const TBodyCase cases[] = {
        {"plain lines", "One.\nTwo.", DefaultDocxOptions(), {"normal One.", "normal Two."}},
        {"CR LF and lone CR",
         "One.\r\nTwo.\rThree.",
         DefaultDocxOptions(),
         {"normal One.", "normal Two.", "normal Three."}},
        {"outer blank lines give nothing, inner ones blank paragraphs",
         "\n\n\nA\n\n\nB\n\n",
         DefaultDocxOptions(),
         {"normal A", "blank ", "blank ", "normal B"}},
        {"no blank paragraphs in the notes document", "A\n\n\nB", NotesDoc(), {"normal A", "normal B"}},
        {"a lone flush mark is a blank line",
         "A\n<-\nB",
         DefaultDocxOptions(),
         {"normal A", "blank ", "normal B"}},
        {"flush line", "<- Opening words", DefaultDocxOptions(), {"flush Opening words"}},
        {"two tabs and a flush mark: indented at level 2 without the mark",
         "\t\t<- Quoted",
         DefaultDocxOptions(),
         {"indented2 Quoted"}},
        {"a centred line wins over its tabs", "\t-> Title <-", DefaultDocxOptions(), {"centred Title"}},
        {"the line is trimmed", "  spaced  \t", DefaultDocxOptions(), {"normal spaced"}},
        {"the break text comes from the options",
         "A\n#\nB",
         DefaultDocxOptions(),
         {"normal A", "break ***", "flush B"}},
        {"after a break without first-line indents the next is normal",
         "A\n* * *\nB",
         NoIndent(),
         {"normal A", "break ***", "normal B"}},
        {"a centred dateline keeps the next paragraph flush",
         "#\n-> Paris <-\nB",
         DefaultDocxOptions(),
         {"break ***", "centred Paris", "flush B"}},
        {"an indented paragraph ends the break's effect",
         "#\n\tQuote\nB",
         DefaultDocxOptions(),
         {"break ***", "indented1 Quote", "normal B"}},
        {"a flush-marked paragraph ends it too",
         "#\n<- First\nB",
         DefaultDocxOptions(),
         {"break ***", "flush First", "normal B"}},
        {"markup is handed on untouched",
         "*so* {red}red{/red}",
         DefaultDocxOptions(),
         {"normal *so* {red}red{/red}"}},
    };
    for (const TBodyCase& c : cases)
        EXPECT_EQ(Body(c.Markup, c.Options), c.Expected) << c.Name;
}

// The break ends the first text, yet B comes out normal, not flush: each BodyText call drops the
// pending-break state.
TEST(BodyText, StartsEveryTextAfresh) {
    TRecordingWriter writer(DefaultDocxOptions());
    writer.BodyText("A\n#");
    writer.BodyText("B");
    EXPECT_EQ(writer.Calls, (TCalls{"normal A", "break ***", "normal B"}));
}

// Story: a part, chapter "One" (own text, two scenes around an empty one and a
// picture, a left-out scene), chapter "Two" left out, chapter "Three" empty.
struct TExportBook {
    // Members are initialised in declaration order, so Project must stay first for the default
    // initialisers below to use it.
    TMsProject Project;
    // The padded title comes out as "part Book One", so part titles are trimmed on export.
    TMsNode* Part = Project.AddPart("  Book One ", -1);
    TMsNode* One = Project.AddChapter("One", -1);
    TMsNode* Two = Project.AddChapter("Two", -1);
    TMsNode* Three = Project.AddChapter("Three", -1);
    TMsNode* A = One->AddScene("A", -1);
    TMsNode* Empty = One->AddScene("Empty", -1);
    TMsNode* B = One->AddScene("B", -1);
    TMsNode* Left = One->AddScene("Left out", -1);
    TMsNode* Other = Two->AddScene("Other", -1);
    TExportBook() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann Author");
        One->SetText("Opening of one.");
        A->SetText("Alpha words here.");
        // Whitespace-only text counts as empty: the scene gives neither a paragraph nor a break
        // around it.
        Empty->SetText(" \n\t ");
        B->SetText("Beta.");
        Left->SetText("Never seen.");
        Left->SetIncludeInExport(false);
        // Leaving out chapter Two also hides its scene Other, whose text then appears nowhere.
        Two->SetIncludeInExport(false);
        Other->SetText("Not exported.");
        Three->SetNotes("");
    }
};

TEST(WriteManuscript, WalksTickedItemsWithOneBreakBetweenTexts) {
    TExportBook book;
    TMsDocxOptions options = DefaultDocxOptions();
    // With the title page on, the count 7 is 3 + 3 + 1 words from the chapter text, scene A and
    // scene B.
    options.TitlePage = true;
    // The break text is used as given ("break #"), and breaks fall only between non-empty texts:
    // after the chapter's own text and after A, none around Empty.
    options.SceneBreak = "#";
    TRecordingWriter writer(options);
    WriteManuscript(book.Project, options, writer);
    EXPECT_EQ(writer.Calls,
              (TCalls{"title Dusk|Ann Author|7", "part Book One", "heading One", "normal Opening of one.",
                      "break #", "normal Alpha words here.", "break #", "normal Beta.", "heading Three"}));
}

TEST(WriteManuscript, NumbersOnlyExportedChaptersAndNeverBreaksAfterAPicture) {
    TScratchDir scratch;
    TExportBook book;
    book.Project.SaveAs(scratch / "Dusk.aqproj");
    // The file's content is irrelevant; only the existence of a path shows up, as " @file".
    WriteAll(scratch / "map.png", "not read by the traversal");
    book.Project.AddPicture("Map", scratch / "map.png", 2, book.One); // between A and the empty scene
    TMsDocxOptions options = DefaultDocxOptions();
    // Two is left out, so Three is numbered 2: numbering counts exported chapters only.
    options.ChapterHeading = "Chapter {n}: {title}";
    TRecordingWriter writer(options);
    WriteManuscript(book.Project, options, writer);
    EXPECT_EQ(writer.Calls, (TCalls{"part Book One", "heading Chapter 1: One", "normal Opening of one.",
                                    "break ***", "normal Alpha words here.", "picture Map @file",
                                    "normal Beta.", "heading Chapter 2: Three"}));
}

// The callback returns true for 0 and 1 and false at 2, which throws EMsExportCancelled; the calls
// already made stay recorded, ending at "normal Beta.".
TEST(WriteManuscript, ReportsProgressAndStopsWhenAsked) {
    TExportBook book;
    TRecordingWriter writer(DefaultDocxOptions());
    std::vector<int> seen;
    EXPECT_THROW(WriteManuscript(book.Project, DefaultDocxOptions(), writer,
                                 [&](int done, int total) {
                                     seen.push_back(done);
                                     // The total stays 4 on every call, whatever has been done so
                                     // far.
                                     EXPECT_EQ(total, 4);
                                     return done < 2;
                                 }),
                 EMsExportCancelled);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(writer.Calls, (TCalls{"part Book One", "heading One", "normal Opening of one.", "break ***",
                                    "normal Alpha words here.", "break ***", "normal Beta."}));
}

TEST(WriteNotes, WritesOnlyItemsWithNotesUnderTickedItems) {
    TExportBook book;
    TRecordingWriter quiet(NotesDoc());
    // With no notes anywhere, not even chapter headings are written.
    WriteNotes(book.Project, quiet);
    EXPECT_TRUE(quiet.Calls.empty()) << "no notes, no calls";

    // The three empty lines between the note's sentences give no blank paragraphs, since the
    // writer has notes-document options.
    book.B->SetNotes("Check the dates.\n\n\nAnd the moon.");
    book.Left->SetNotes("Left-out scene: no trace.");
    book.Other->SetNotes("Chapter left out: no trace.");
    book.Three->SetNotes("Three's own.");
    TRecordingWriter writer(NotesDoc());
    WriteNotes(book.Project, writer);
    // One has no notes of its own but gets a chapter heading because scene B under it has notes;
    // the left-out scene and chapter leave no trace.
    EXPECT_EQ(writer.Calls, (TCalls{"note-chapter One", "note-scene B", "normal Check the dates.",
                                    "normal And the moon.", "note-chapter Three", "normal Three's own."}));
}

TEST(ExportedWords, CountsTickedTextsOnly) {
    TExportBook book;
    book.Part->SetText("Part words do not count.");
    book.A->SetNotes("Notes do not count either.");
    // Part text and notes are not counted: 3 + 3 + 1 from One, A and B.
    EXPECT_EQ(ExportedWords(book.Project), 3 + 3 + 1);
    // With One left out the count drops to 0, since Two is also left out and Three has no text.
    book.One->SetIncludeInExport(false);
    EXPECT_EQ(ExportedWords(book.Project), 0);
}

TEST(ExportModel, AnyChapterIncludedIgnoresPartsAndOptionsComeFromTheBook) {
    TMsProject project;
    project.AddPart("Part", -1);
    // A project with only a part has no included chapter.
    EXPECT_FALSE(AnyChapterIncluded(project));
    TMsNode* chapter = project.AddChapter("C", -1);
    EXPECT_TRUE(AnyChapterIncluded(project));
    chapter->SetIncludeInExport(false);
    EXPECT_FALSE(AnyChapterIncluded(project));

    project.SetFontName("Courier New");
    project.SetFontSize(14);
    project.SetLineSpacing(200);
    project.SetSceneBreak("~");
    project.SetTitlePage(true);
    project.SetExportColours(true);
    // The bool argument shows up as A4Paper: false here, true for the notes options below.
    const TMsDocxOptions m = ManuscriptOptionsOf(project, false);
    EXPECT_EQ(m.FontName, "Courier New");
    EXPECT_EQ(m.FontSize, 14);
    EXPECT_EQ(m.LineSpacing, 200);
    EXPECT_EQ(m.SceneBreak, "~");
    EXPECT_TRUE(m.TitlePage && m.Colours && !m.Captions && !m.A4Paper && !m.NotesDocument);
    // Notes options keep neither the book's title page nor its indents and spacing: LineSpacing
    // falls back to 100 and DoubleSpaced to 0 despite the book's 200.
    const TMsDocxOptions n = NotesOptionsOf(project, true);
    EXPECT_TRUE(n.NotesDocument && n.A4Paper && !n.TitlePage && !n.IndentFirstLines);
    EXPECT_EQ(n.LineSpacing, 100);
    EXPECT_EQ(n.DoubleSpaced, 0);
}

TEST(ExportText, ApproxWordsRoundsByMagnitude) {
    // Below 100 the count is exact; below 10,000 it rounds to hundreds with halves up (149 gives
    // 100, 150 gives 200); from 10,000 it rounds to thousands (10499 gives 10,000, 10500 gives
    // 11,000), and 9950 rounds up to the 10,000 mark; thousands are grouped with commas.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Approx. 0 words"},
        {7, "Approx. 7 words"},
        {99, "Approx. 99 words"},
        {100, "Approx. 100 words"},
        {149, "Approx. 100 words"},
        {150, "Approx. 200 words"},
        {1234, "Approx. 1,200 words"},
        {9949, "Approx. 9,900 words"},
        {9950, "Approx. 10,000 words"},
        {10499, "Approx. 10,000 words"},
        {10500, "Approx. 11,000 words"},
        {84512, "Approx. 85,000 words"},
        {1234567, "Approx. 1,235,000 words"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ApproxWords(count), text) << count;
}

TEST(ExportText, ChapterHeadings) {
    struct TCase {
        const char* Template;
        int32_t Number;
        const char* Title;
        const char* Expected;
    };
    // An empty template gives the trimmed title; a title already in the template's form is kept;
    // an empty title yields "Chapter n"; a leading "chapter Three - " is stripped before filling;
    // a trailing " -" left after the title is dropped while "." stays; every {n} is replaced.
    const TCase cases[] = {
        {"", 1, "  The End  ", "The End"},
        {"", 2, "", ""},
        {"Chapter {n}: {title}", 4, "Chapter 4", "Chapter 4"},
        {"Chapter {n}: {title}", 3, "Chapter 3: The Storm", "Chapter 3: The Storm"},
        {"{title}", 4, "", "Chapter 4"},
        {"{n}. {title}", 2, "chapter Three - The Storm", "2. The Storm"},
        {"{title} -", 5, "Dawn", "Dawn"},
        {"{title}.", 5, "Dawn", "Dawn."},
        {"{n} - {n}", 6, "x", "6 - 6"},
        {"Part {title}", 1, "Chapters", "Part Chapters"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ChapterHeadingText(c.Template, c.Number, c.Title), c.Expected)
            << c.Template << " / " << c.Title;
    // The counter is raised before use: 6 becomes 7 and the heading is "7".
    int32_t counter = 6;
    EXPECT_EQ(NextChapterHeading("{n}", counter, "x"), "7");
    EXPECT_EQ(counter, 7);
}

TEST(ExportText, TitlesHeadsAndVisibleText) {
    // A blank title gives "Notes"; otherwise the trimmed title gets " (notes)" appended.
    EXPECT_EQ(NotesTitle("  "), "Notes");
    EXPECT_EQ(NotesTitle(" Dusk "), "Dusk (notes)");
    // Author then title, each trimmed and followed by " / "; a blank part is skipped, and both
    // blank give an empty head.
    EXPECT_EQ(RunningHead("", "Dusk"), "Dusk / ");
    EXPECT_EQ(RunningHead(" Ann ", " Dusk "), "Ann / Dusk / ");
    EXPECT_EQ(RunningHead(" ", ""), "");
    // ASCII spaces, tabs and line ends are not visible text, while this two-byte character counts
    // as visible.
    EXPECT_TRUE(HasVisibleText("\xC2\xA0"));
    EXPECT_FALSE(HasVisibleText(" \t\n\r "));
}

} // namespace
