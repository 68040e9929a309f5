// A plain-text draft turned into a book: chapters, parts, scenes split at break
// lines, the opening before the first chapter parked in Unused Material, every
// word kept, the draft's characters kept as text, binary files refused.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msTextImport.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <algorithm>

using namespace aq;

namespace {

// Reads a draft from the drafts folder under the fixtures path that the build defines as
// AQ_FIXTURES.
std::string Fixture(const std::string& name) {
    return ReadAll(std::string(AQ_FIXTURES) + "/drafts/" + name);
}

// A child node as a comparable value; the defaulted == compares kind, title and text together.
struct TItem {
    TMsNodeKind Kind;
    std::string Title, Text;
    bool operator==(const TItem&) const = default;
};

// Lets gtest print items when a comparison of lists fails.
std::ostream& operator<<(std::ostream& out, const TItem& item) {
    return out << "{" << item.Kind << ", \"" << item.Title << "\", \"" << item.Text << "\"}";
}

// The children of a node, one level down.
std::vector<TItem> Items(const TMsNode* node) {
    std::vector<TItem> items;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const TMsNode* child = node->GetChild(i);
        items.push_back({child->Kind(), child->Title(), child->Text()});
    }
    return items;
}

TEST(TextImportTest, DraftBecomesPartsChaptersAndScenes) {
    TMsProject project;
    ImportPlainText(project, Fixture("draft.txt"));

    // Parts and chapters sit side by side under the root, with scenes inside chapters. Each
    // scene's first paragraph starts with the <- mark and later paragraphs do not.
    EXPECT_EQ(Items(project.Root()), (std::vector<TItem>{
                                         {nkPart, "PART ONE", ""},
                                         {nkChapter, "Chapter 1", ""},
                                         {nkChapter, "CHAPTER TWO: The Return", ""},
                                     }));
    // Lines of a paragraph are joined by spaces; a leading tab or spaces go.
    EXPECT_EQ(
        Items(project.GetChapter(1)),
        (std::vector<TItem>{
            {nkScene, "Scene 1", "<- It was a dark and stormy night.\nSecond paragraph, indented by a tab."},
            {nkScene, "Scene 2", "<- After the break."},
        }));
    // A break made of two lines ("#" and "~~~") still splits; a two-line block
    // starting with "Chapter " or "Part " is text, not a heading.
    EXPECT_EQ(Items(project.GetChapter(2)),
              (std::vector<TItem>{
                  {nkScene, "Scene 1", "<- First words of chapter two."},
                  {nkScene, "Scene 2",
                   "<- Chapter and verse is not a heading when it runs on.\nPart of the plan was never "
                   "written down."},
              }));
    // Everything before the first chapter is out of the book, each piece a scene of its own.
    EXPECT_EQ(Items(project.Unused()),
              (std::vector<TItem>{
                  {nkScene, "Before the first chapter", "<- A few words that come before any chapter."},
                  {nkScene, "Before the first chapter (2)", "<- More of the opening."},
              }));
    // Nothing from the draft goes to Research Notes.
    EXPECT_TRUE(project.Research()->GetChildCount() == 0);
    EXPECT_TRUE(project.GetChapter(1)->GetChild(0)->TextChanged());
}

// A heading is a short line: the word, a space, a number (digits, a Roman
// numeral, number words), then nothing or a separator and a title. Anything
// else is a paragraph, kept whole.
TEST(TextImportTest, HeadingsAreShortLinesWithAWordAndANumber) {
    // One character past the 60 that a heading may hold: the row with 48 t's is a chapter, while
    // this one stays text.
    const std::string longTitle = "Chapter 12: " + std::string(49, 't'); // 61 characters
    struct TCase {
        std::string Block;
        // For text rows the block must land in the one scene of chapter 1; otherwise it must
        // become the second node of this kind.
        TMsNodeKind Kind; // nkScene: the block is text of the open chapter
    } cases[] = {
        {"Chapter 7", nkChapter},
        {"CHAPTER VII", nkChapter},
        {"chapter 3", nkChapter},
        {"Part Two", nkPart},
        {"PART II", nkPart},
        {"part iv.", nkPart},
        {"Chapter Twelve", nkChapter},
        {"Chapter Twenty-One: The Return", nkChapter},
        {"Chapter Twenty One", nkChapter},
        {"Part the First", nkScene},
        {"Part First", nkPart},
        {"Chapter Twentieth - Home", nkChapter},
        {"Chapter Thirty-Second", nkChapter},
        {"Chapter 4. A Walk", nkChapter},
        {"Chapter 5 \xE2\x80\x94 Arrival", nkChapter}, // an em dash
        {"Chapter 5\xE2\x80\x94"
         "Arrival",
         nkChapter},
        {"Chapter 6:", nkChapter},
        {"  Chapter 9  ", nkChapter},
        {"Chapter 12: " + std::string(48, 't'), nkChapter}, // 60 characters
        {longTitle, nkScene},
        {"Part of me wanted to stay, but the rest of me had long since gone down to the harbour.", nkScene},
        {"Part 2 of the plan was never written down.", nkScene},
        {"Chapter 11 was the one she liked best.", nkScene},
        {"Chapter and verse", nkScene},
        {"Chapter", nkScene},
        {"Chapters 1-3", nkScene},
        {"Chapter 1st", nkScene},
        {"Chapter IIII", nkScene},
        {"Part Mix", nkScene},
        {"Partly cloudy.", nkScene},
        {"Chapter 1\nThe Start", nkScene},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Block);
        TMsProject project;
        // Each block sits between two paragraphs of chapter 1. A heading opens a second chapter,
        // while text joins the one scene.
        ImportPlainText(project, "Chapter 1\n\nOpening.\n\n" + c.Block + "\n\nClosing.\n");
        const TMsNode* last = project.GetChapter(project.GetChapterCount() - 1);
        if (c.Kind == nkScene) {
            ASSERT_EQ(project.GetChapterCount(), 1);
            ASSERT_EQ(last->GetChildCount(), 1);
            std::string joined = c.Block;
            // A text block's lines join into one paragraph with spaces, so the expected text is
            // the block with its line feeds turned to spaces.
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            EXPECT_EQ(last->GetChild(0)->Text(), "<- Opening.\n" + joined + "\nClosing.");
        } else {
            ASSERT_EQ(project.GetChapterCount(), 2);
            EXPECT_EQ(last->Kind(), c.Kind);
            // The expected title also goes through LimitTitle, so the row holds whatever that
            // function does to the heading line.
            EXPECT_EQ(last->Title(), LimitTitle(c.Block));
        }
    }
}

// Whatever the draft, its words all reach the book: in the texts, or in the
// titles of the chapters and parts its headings became.
TEST(TextImportTest, EveryWordOfTheDraftReachesTheBook) {
    std::string breaks;
    // 200 pieces, each an emphasised paragraph followed by a break line, and no chapter anywhere
    // in the draft.
    for (int i = 0; i < 200; ++i)
        breaks += "Piece " + std::to_string(i) + " of _the_ draft, *with* 2*3 **marks**.\n\n* * *\n\n";
    struct TCase {
        const char* Name;
        std::string Draft;
    } cases[] = {
        {"the fixture draft", Fixture("draft.txt")},
        {"the corpus novel", ReadAll(AQ_CORPUS)},
        {"one-line paragraphs starting like headings",
         "Chapter 1\n\nPart of me wanted to stay, but the rest of me had long since gone down to the "
         "harbour.\n\nChapter and verse were quoted at her all evening, and she bore it well enough.\n"},
        {"one paragraph per line",
         "Chapter 1\nPart of me wanted to stay.\nChapter and verse were quoted.\nPART TWO\nPart of the plan "
         "was never written down, and the chapter ended there.\n"},
        {"markup characters", "Chapter 1\n\n2*3*4 and __init__ and {red}x{/red}\n\n<-- left\n\n-> mid <-\n"},
        {"many breaks, no chapters", breaks},
        {"a Latin-1 draft", Fixture("latin1.txt")},
        {"control characters", "Chapter 1\n\nA\x01"
                               "B and\x7F"
                               "C.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Draft.empty());
        TMsProject project;
        ImportPlainText(project, c.Draft);
        int32_t words = 0;
        // Words are counted over every node in all three trees, because text may land in Unused
        // Material as well as in the story.
        for (TMsNode* root : {project.Root(), project.Research(), project.Unused()}) {
            ForEachNode(root, [&](TMsNode* n) {
                words += CountWords(n->Text());
                // Scene titles such as "Scene 1" are made by the import rather than read from the
                // draft, so only chapter and part titles count.
                if (n->Kind() == nkChapter || n->Kind() == nkPart) words += CountWords(n->Title());
            });
        }
        // The total must equal the draft's own count, so the import loses no word, wherever that
        // word ends up.
        EXPECT_EQ(words, CountWords(c.Draft));
    }
}

TEST(TextImportTest, PiecesBeforeTheFirstChapterAreScenesOfTheirOwnInOrder) {
    TMsProject project;
    // Three pieces separated by two kinds of break line, then a chapter.
    ImportPlainText(project, "One.\n\n* * *\n\nTwo,\nstill two.\n\n#\n\nThree.\n\nChapter 1\n\nText.\n");
    // Only the pieces after the first get a number, starting at (2).
    EXPECT_EQ(Items(project.Unused()), (std::vector<TItem>{
                                           {nkScene, "Before the first chapter", "<- One."},
                                           {nkScene, "Before the first chapter (2)", "<- Two, still two."},
                                           {nkScene, "Before the first chapter (3)", "<- Three."},
                                       }));
    EXPECT_EQ(Items(project.GetChapter(0)), (std::vector<TItem>{{nkScene, "Scene 1", "<- Text."}}));
}

// A draft without a single blank line has one paragraph per line.
TEST(TextImportTest, WithoutBlankLinesEachLineIsAParagraph) {
    // The trailing line feeds of the first draft, and the leading CR LF and indent of the second,
    // do not count as blank lines between paragraphs, so each line is still its own paragraph.
    for (const std::string& draft :
         {std::string("Opening line.\nChapter 1\nFirst.\nSecond.\n* * *\nThird.\nCHAPTER II\nFourth.\n\n\n"),
          std::string("\r\nOpening line.\r\nChapter 1\r\nFirst.\r\n  Second.\r\n* * *\r\nThird.\r\nCHAPTER "
                      "II\r\nFourth.")}) {
        SCOPED_TRACE(draft);
        TMsProject project;
        ImportPlainText(project, draft);
        EXPECT_EQ(Items(project.Root()),
                  (std::vector<TItem>{{nkChapter, "Chapter 1", ""}, {nkChapter, "CHAPTER II", ""}}));
        ASSERT_EQ(project.GetChapterCount(), 2);
        EXPECT_EQ(Items(project.GetChapter(0)),
                  (std::vector<TItem>{{nkScene, "Scene 1", "<- First.\nSecond."},
                                      {nkScene, "Scene 2", "<- Third."}}));
        EXPECT_EQ(Items(project.GetChapter(1)), (std::vector<TItem>{{nkScene, "Scene 1", "<- Fourth."}}));
        EXPECT_EQ(Items(project.Unused()),
                  (std::vector<TItem>{{nkScene, "Before the first chapter", "<- Opening line."}}));
    }
}

// A plain draft's characters are text, whatever the markup would make of them;
// only the emphasis conventions of plain-text drafts are read as formats.
TEST(TextImportTest, DraftCharactersStayTextAndEmphasisBecomesFormats) {
    struct TCase {
        std::string Paragraph;
        std::vector<std::pair<std::string, TFmt>> Runs; // what a reader sees
    } cases[] = {
        {"2*3*4 and __init__ and {red}x{/red}", {{"2*3*4 and __init__ and {red}x{/red}", 0}}},
        {"a\\*b* and back\\slash, *c\\*", {{"a\\*b* and back\\slash, *c\\*", 0}}},
        {"snake_case_name, a * b, a*b and ***three***", {{"snake_case_name, a * b, a*b and ***three***", 0}}},
        {"_You_ want to tell me", {{"You", fmtItalic}, {" want to tell me", 0}}},
        {"Now *this* and **that**.",
         {{"Now ", 0}, {"this", fmtItalic}, {" and ", 0}, {"that", fmtBold}, {".", 0}}},
        {"\xE2\x80\x9C_Yes_,\xE2\x80\x9D she said (_twice_).",
         {{"\xE2\x80\x9C", 0},
          {"Yes", fmtItalic},
          {",\xE2\x80\x9D she said (", 0},
          {"twice", fmtItalic},
          {").", 0}}},
        {"_Pride and Prejudice_ by _an_unknown",
         {{"Pride and Prejudice", fmtItalic}, {" by _an_unknown", 0}}},
        {"<-- the arrow was hers", {{"<-- the arrow was hers", 0}}},
        {"-> a line between arrows <-", {{"-> a line between arrows <-", 0}}},
        {"\xE2\x96\xA3 Picture: not one", {{"\xE2\x96\xA3 Picture: not one", 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Paragraph);
        TMsProject project;
        // The paragraph under test is the scene's second, so it gets no <- mark.
        ImportPlainText(project, "Chapter 1\n\nFirst.\n\n" + c.Paragraph + "\n");
        ASSERT_EQ(project.GetChapterCount(), 1);
        ASSERT_EQ(project.GetChapter(0)->GetChildCount(), 1);
        const std::string text = project.GetChapter(0)->GetChild(0)->Text();
        // What follows the first line feed is the paragraph under test, as stored.
        const std::string line = text.substr(text.find('\n') + 1);
        // Arrows in a draft must not turn the paragraph into a centred line, and the picture sign
        // must not make it a picture line.
        EXPECT_EQ(ParagraphLayout(line).at(0).Kind == plCentred, false);
        EXPECT_FALSE(IsPictureLine(line));
        std::vector<std::pair<std::string, TFmt>> runs;
        // Reading the stored markup back into runs must give the draft's characters, with a format
        // only where the draft used emphasis.
        for (const TFmtRun& run : ParseRuns(UnmarkedText(line)))
            runs.emplace_back(run.Text, run.Fmt);
        EXPECT_EQ(runs, c.Runs) << line;
    }
}

// A binary file would become a scene of replacement characters: refused.
TEST(TextImportTest, BinaryDraftsAreRefused) {
    std::string highBytes;
    // 3000 bytes, each 0x80 plus a remainder below 0x80, so every byte has its high bit set.
    for (int i = 0; i < 3000; ++i)
        highBytes += static_cast<char>(0x80 + (i * 37) % 0x80);
    // Only the first 64 KB is judged: the last row puts the high bytes after 70,000 plain ones,
    // and it imports.
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Reason; // empty: a draft
    } cases[] = {
        {"NUL bytes", "Chapter 1\n\nText" + std::string(1, '\0') + "more\n",
         "it holds NUL bytes, as binary files do"},
        {"mostly invalid UTF-8", "Chapter 1\n" + highBytes, "most of its first 64 KB is not UTF-8 text"},
        {"UTF-16",
         std::string("\xFF\xFE"
                     "C\0h\0",
                     6),
         "it is written in UTF-16; save it as UTF-8 and import it again"},
        {"Latin-1", Fixture("latin1.txt"), ""},
        {"UTF-8 with a byte-order mark", Fixture("bom-crlf.txt"), ""},
        {"binary after the first 64 KB", std::string(70000, 'a') + highBytes, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMsProject project;
        // A draft must import without throwing, so only the refused rows go on to check the
        // exception and the empty book.
        if (c.Reason.empty()) {
            EXPECT_NO_THROW(ImportPlainText(project, c.Bytes));
            continue;
        }
        try {
            ImportPlainText(project, c.Bytes);
            ADD_FAILURE() << "a binary draft was imported";
        } catch (const EMsProject& e) {
            // The message is the fixed sentence followed by the row's reason.
            EXPECT_EQ(std::string(e.what()), "The draft is not a plain-text file: " + c.Reason);
        }
        // A refused draft leaves the book empty, with no chapter and nothing in Unused Material.
        EXPECT_EQ(project.GetChapterCount(), 0);
        EXPECT_EQ(project.Unused()->GetChildCount(), 0);
    }
}

// Drafts come from every kind of editor: the same book whatever the line ends,
// a byte-order mark, or spaces on the blank lines.
TEST(TextImportTest, LineEndsMarksAndBlankLinesDoNotChangeTheBook) {
    struct TCase {
        const char* Name;
        std::string Draft;
    } cases[] = {
        {"LF", "Chapter 1\n\nText\nmore\n"},
        {"CR LF", "Chapter 1\r\n\r\nText\r\nmore\r\n"},
        {"CR", "Chapter 1\r\rText\rmore\r"},
        {"byte-order mark", Fixture("bom-crlf.txt")},
        {"blank lines with spaces", "\n \t \nChapter 1  \n  \t\n Text\nmore \n\n\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMsProject project;
        ImportPlainText(project, c.Draft);
        EXPECT_EQ(Items(project.Root()), (std::vector<TItem>{{nkChapter, "Chapter 1", ""}}));
        // Guarded, so that a wrong chapter count fails only through the check above instead of
        // reading a chapter that is not there.
        if (project.GetChapterCount() == 1) {
            EXPECT_EQ(Items(project.GetChapter(0)),
                      (std::vector<TItem>{{nkScene, "Scene 1", "<- Text more"}}));
        }
        // The blank lines at the start form no piece, so nothing lands in Unused Material.
        EXPECT_EQ(project.Unused()->GetChildCount(), 0);
    }
}

// A draft in an older encoding: its titles must still be writable and readable.
TEST(TextImportTest, Latin1DraftGivesABookThatSavesAndLoads) {
    TScratchDir scratch;
    TMsProject project;
    ImportPlainText(project, Fixture("latin1.txt"));
    ASSERT_EQ(project.GetChapterCount(), 1);
    // The title keeps the bytes the import made of the draft's non-UTF-8 letters.
    EXPECT_EQ(project.GetChapter(0)->Title(), "Chapter 1: \xEF\xBF\xBDt\xEF\xBF\xBD");

    project.SaveAs(scratch / "Book.aqproj");
    TMsProject loaded;
    // Saved and loaded again, the same bytes come back in both the title and the scene text.
    loaded.LoadFromFolder(scratch / "Book.aqproj");
    EXPECT_EQ(loaded.GetChapter(0)->Title(), "Chapter 1: \xEF\xBF\xBDt\xEF\xBF\xBD");
    EXPECT_EQ(loaded.GetChapter(0)->GetChild(0)->Text(), "<- Caf\xEF\xBF\xBD au lait.");
}

TEST(TextImportTest, EmptyDraftGivesAnEmptyBook) {
    // Empty input, bare line feeds, or spaces and a CR LF all give no chapter and no unused piece.
    for (const char* draft : {"", "\n\n", " \t\r\n"}) {
        TMsProject project;
        ImportPlainText(project, draft);
        EXPECT_EQ(project.GetChapterCount(), 0);
        EXPECT_EQ(project.Unused()->GetChildCount(), 0);
    }
}

} // namespace
