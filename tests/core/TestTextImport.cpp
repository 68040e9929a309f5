// A plain-text draft turned into a book: chapters, parts, scenes split at break
// lines, the opening before the first chapter parked in Unused Material.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msTextImport.h"
#include "model/msProject.h"

#include <algorithm>

namespace {

std::string Fixture(const std::string& name) {
    return ReadAll(std::string(AQ_FIXTURES) + "/drafts/" + name);
}

struct TItem {
    TMsNodeKind Kind;
    std::string Title, Text;
    bool operator==(const TItem&) const = default;
};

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
    // Everything before the first chapter is one scene out of the book.
    EXPECT_EQ(Items(project.Unused()),
              (std::vector<TItem>{
                  {nkScene, "Before the first chapter",
                   "<- A few words that come before any chapter.\nMore of the opening."},
              }));
    EXPECT_TRUE(project.Research()->GetChildCount() == 0);
    EXPECT_TRUE(project.GetChapter(1)->GetChild(0)->TextChanged());
}

TEST(TextImportTest, HeadingsAreOneLineBlocksWithAKnownWord) {
    struct TCase {
        const char* Block;
        TMsNodeKind Kind; // nkScene: the block is text of the open chapter
    } cases[] = {
        {"Chapter 7", nkChapter},     {"CHAPTER VII", nkChapter},  {"Part Two", nkPart},
        {"PART II", nkPart},          {"chapter 3", nkScene},      {"Chapter", nkScene},
        {"Chapters 1-3", nkScene},    {"Partly cloudy.", nkScene}, {"Chapter 1\nThe Start", nkScene},
        {"  Chapter 9  ", nkChapter},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Block);
        TMsProject project;
        ImportPlainText(project, "Chapter 1\n\nOpening.\n\n" + std::string(c.Block) + "\n\nClosing.\n");
        const TMsNode* last = project.GetChapter(project.GetChapterCount() - 1);
        if (c.Kind == nkScene) {
            ASSERT_EQ(project.GetChapterCount(), 1);
            ASSERT_EQ(last->GetChildCount(), 1);
            std::string joined = c.Block;
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            EXPECT_EQ(last->GetChild(0)->Text(), "<- Opening.\n" + joined + "\nClosing.");
        } else {
            ASSERT_EQ(project.GetChapterCount(), 2);
            EXPECT_EQ(last->Kind(), c.Kind);
        }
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
        if (project.GetChapterCount() == 1) {
            EXPECT_EQ(Items(project.GetChapter(0)),
                      (std::vector<TItem>{{nkScene, "Scene 1", "<- Text more"}}));
        }
        EXPECT_EQ(project.Unused()->GetChildCount(), 0);
    }
}

// A draft in an older encoding: its titles must still be writable and readable.
TEST(TextImportTest, Latin1DraftGivesABookThatSavesAndLoads) {
    TScratchDir scratch;
    TMsProject project;
    ImportPlainText(project, Fixture("latin1.txt"));
    ASSERT_EQ(project.GetChapterCount(), 1);
    EXPECT_EQ(project.GetChapter(0)->Title(), "Chapter \xEF\xBF\xBDt\xEF\xBF\xBD");

    project.SaveAs(scratch / "Book.aqproj");
    TMsProject loaded;
    loaded.LoadFromFolder(scratch / "Book.aqproj");
    EXPECT_EQ(loaded.GetChapter(0)->Title(), "Chapter \xEF\xBF\xBDt\xEF\xBF\xBD");
    EXPECT_EQ(loaded.GetChapter(0)->GetChild(0)->Text(), "<- Caf\xEF\xBF\xBD au lait.");
}

TEST(TextImportTest, EmptyDraftGivesAnEmptyBook) {
    for (const char* draft : {"", "\n\n", " \t\r\n"}) {
        TMsProject project;
        ImportPlainText(project, draft);
        EXPECT_EQ(project.GetChapterCount(), 0);
        EXPECT_EQ(project.Unused()->GetChildCount(), 0);
    }
}

} // namespace
