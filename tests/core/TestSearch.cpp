// The search engine: what a find text matches (literal, whole words, regular
// expressions, quote folding, case, characters beyond one UTF-16 unit), the
// replacement templates, the match limits, snippets and Replace All's all or
// nothing across a book, with its snapshot first.
#include "model/msProject.h"
#include "search/msReplaceAll.h"
#include "search/msSearch.h"
#include "search/msTextUnits.h"

#include <gtest/gtest.h>

#include <utility>

using namespace aq;

namespace {

using TSpans = std::vector<std::pair<int, int>>; // (Start, Length) of each hit

// Reduces each hit to its (Start, Length) pair. The cases show that Start is 1-based and counted
// in characters: "a.c" in "abc a.c" gives Start 5.
TSpans Spans(const TMsSearchHits& hits) {
    TSpans spans;
    for (const TMsSearchHit& h : hits)
        spans.emplace_back(h.Start, h.Length);
    return spans;
}

const std::string Emoji = "\xF0\x9F\x98\x80";   // U+1F600, two UTF-16 units
const std::string Acute = "\xCC\x81";           // U+0301 COMBINING ACUTE ACCENT
const std::string LeftDouble = "\xE2\x80\x9C";  // “
const std::string RightDouble = "\xE2\x80\x9D"; // ”
const std::string RightSingle = "\xE2\x80\x99"; // ’

struct TSearchCase {
    const char* Name;
    std::string Find;
    // An Options value of 0 means a literal, case-insensitive search of the text.
    TMsSearchOptions Options;
    std::string Text;
    TSpans Expected;
};

// In the curly-quote case, "He said " takes positions 1 to 8 and the opening quote is 9. Each
// curly quote counts as one character, so the hit has length 5.
TEST(Search, FindsWhatTheFindTextMeans) {
    const TSearchCase cases[] = {
        // literals: metacharacters are themselves
        {"a full stop is only a full stop", "a.c", 0, "abc a.c", {{5, 3}}},
        {"a literal that looks like a pattern", "(a+)+$", 0, "x (a+)+$ y", {{3, 6}}},
        {"a backslash and brackets", "\\d[x]", 0, "1 \\d[x]", {{3, 5}}},
        // quote folding, both ways, single and double
        {"straight apostrophe finds curly", "don't", 0, "I don" + RightSingle + "t know", {{3, 5}}},
        {"curly apostrophe finds straight", "don" + RightSingle + "t", 0, "I don't", {{3, 5}}},
        {"straight double quotes find curly",
         "\"Yes\"",
         0,
         "He said " + LeftDouble + "Yes" + RightDouble,
         {{9, 5}}},
        {"curly double quotes find straight", LeftDouble + "Yes" + RightDouble, 0, "\"Yes\"", {{1, 5}}},
        {"quote folding with whole words", "don't", soWholeWord, "don" + RightSingle + "t dont", {{1, 5}}},
        // case
        {"case is ignored unless asked", "the", 0, "The theme", {{1, 3}, {5, 3}}},
        {"match case", "the", soMatchCase, "The theme", {{5, 3}}},
        {"case folding beyond ASCII",
         "\xC3\x89"
         "COLE",
         0,
         "\xC3\xA9"
         "cole",
         {{1, 5}}},
        // whole words
        {"whole word not inside another", "the", soWholeWord, "other the The", {{7, 3}, {11, 3}}},
        {"whole word Mr. before a space", "Mr.", soWholeWord, "Mr. Smith", {{1, 3}}},
        {"whole word alternation stays whole",
         "cat|dog",
         soRegex | soWholeWord,
         "category dog cat",
         {{10, 3}, {14, 3}}},
        {"whole word letters beyond ASCII", "caf", soWholeWord, "caf\xC3\xA9 caf", {{6, 3}}},
        {"a combining mark belongs to its word", "cafe", soWholeWord, "cafe" + Acute + " cafe", {{7, 4}}},
        {"a word after a combining mark", "tude", soWholeWord, "e" + Acute + "tude tude", {{8, 4}}},
        // characters outside one UTF-16 unit count as one
        {"an emoji before the match", "the", 0, Emoji + " the", {{3, 3}}},
        {"a match made of emoji", Emoji + "+", soRegex, "a" + Emoji + Emoji + "b", {{2, 2}}},
        {"combining marks are characters", "x", 0, "e" + Acute + "x", {{3, 1}}},
        {"bytes that are not UTF-8 count as one each", "the", 0, "\xFF\xFE the", {{4, 3}}},
        // regular expressions
        {"caret at every paragraph", "^Call", soRegex, "Call me\nCall you\n Call", {{1, 4}, {9, 4}}},
        {"dollar at every paragraph end", "me$", soRegex, "me\nme too\nme", {{1, 2}, {11, 2}}},
        {"a full stop never matches a line feed", "a.b", soRegex, "a\nb", {}},
        {"only empty matches give no hits", "x*", soRegex, "abc", {}},
        {"a lone caret gives no hits", "^", soRegex, "a\nb", {}},
        {"word characters are Unicode letters",
         "\\w+",
         soRegex,
         "na\xC3\xAFve caf\xC3\xA9",
         {{1, 5}, {7, 4}}},
        // nothing to find
        {"an empty find text finds nothing", "", 0, "text", {}},
        {"an empty text holds nothing", "the", 0, "", {}},
    };
    // Streaming the case name with each check identifies which case failed.
    for (const TSearchCase& c : cases)
        EXPECT_EQ(Spans(SearchText(c.Text, c.Find, c.Options, nullptr, swText)), c.Expected) << c.Name;
}

TEST(Search, PositionsStayRightAcrossManyCharactersBeyondOneUnit) {
    // Each hit's position is found from the last one's, never from the start.
    std::string text;
    TSpans expected;
    // Each emoji counts as one character, so the i-th "x" sits at position 2i+2: 2, 4, 6 and so on
    // up to 4000.
    for (int i = 0; i < 2000; ++i) {
        text += Emoji + "x";
        expected.emplace_back(2 * i + 2, 1);
    }
    EXPECT_EQ(Spans(SearchText(text, "x", 0, nullptr, swText)), expected);
}

TEST(Search, BadPatternsRaiseTheEnginesMessage) {
    const struct {
        const char* Name;
        std::string Find;
        TMsSearchOptions Options;
    } cases[] = {
        {"an unbalanced parenthesis", "(", soRegex},
        {"an expression that only compiles when wrapped for whole words", "a)(b", soRegex | soWholeWord},
        {"a single code unit, which could split a character", "\\C", soRegex},
        {"an unknown group in the expression", "(a)\\2", soRegex},
    };
    for (const auto& c : cases) {
        try {
            SearchText("a text", c.Find, c.Options, nullptr, swText);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EMsSearch& e) {
            const std::string message = e.what();
            // Only the prefix is fixed, and some message from the engine must follow it. The
            // engine's exact wording is not pinned down.
            EXPECT_EQ(message.rfind("Search pattern problem: ", 0), 0u) << c.Name << ": " << message;
            EXPECT_GT(message.size(), std::string("Search pattern problem: ").size()) << c.Name;
        }
    }
}

// A book: chapter One (own text and notes) holds scenes A and B; a research
// note N; a part P.
struct TSearchBook {
    // Members are initialised in declaration order, so Project exists before any node is added and
    // Chapter exists before its scenes A and B.
    TMsProject Project;
    TMsNode* Chapter = Project.AddChapter("One cat", -1);
    TMsNode* A = Chapter->AddScene("Cat scene", -1);
    TMsNode* B = Chapter->AddScene("B", -1);
    TMsNode* Note = Project.AddNote("N", -1, nullptr);
    TMsNode* Part = Project.AddPart("P", -1);
    TSearchBook() {
        Chapter->SetText("cat in the chapter's own text");
        Chapter->SetNotes("cat in the chapter's notes");
        A->SetText("a cat and a cat");
        A->SetNotes("cat note");
        B->SetText("no such animal");
        Note->SetText("cat");
        Note->SetNotes("cat");
        Part->SetText("cat");
    }
    // Hits come back in this node order: the expected list below follows Chapter, A, Note, Part,
    // and B has no hits.
    std::vector<TMsNode*> All() const { return {Chapter, A, B, Note, Part}; }
};

TEST(SearchNodes, GroupsHitsByNodeThenTitleTextNotes) {
    TSearchBook book;
    const TMsSearchHits hits = SearchNodes(book.All(), "cat", soWholeWord | soNotes | soTitles);
    struct TExpected {
        TMsNode* Node;
        TMsSearchWhere Where;
        int Start;
        bool Unseen;
    };
    // The chapter title "One cat" puts its hit at 5. In "a cat and a cat" the hits are at 3 and
    // 13. "Cat scene" matches because case is ignored.
    const std::vector<TExpected> expected = {
        {book.Chapter, swTitle, 5, false}, {book.Chapter, swText, 1, true}, {book.Chapter, swNotes, 1, false},
        {book.A, swTitle, 1, false},       {book.A, swText, 3, false},      {book.A, swText, 13, false},
        {book.A, swNotes, 1, false},       {book.Note, swText, 1, false},   {book.Note, swNotes, 1, true},
        {book.Part, swText, 1, true},
    };
    ASSERT_EQ(hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].Node, expected[i].Node) << i;
        EXPECT_EQ(hits[i].Where, expected[i].Where) << i;
        EXPECT_EQ(hits[i].Start, expected[i].Start) << i;
        EXPECT_EQ(hits[i].Length, 3) << i;
        EXPECT_EQ(hits[i].Unseen, expected[i].Unseen) << i;
        EXPECT_EQ(hits[i].Snippet, "") << i; // not asked for
    }
    // Without the options: text only.
    EXPECT_EQ(SearchNodes(book.All(), "cat", soWholeWord).size(), 5u);
}

TEST(SearchNodes, ABadPatternRaisesEvenWhenEveryItemIsEmpty) {
    TMsProject project;
    TMsNode* empty = project.AddChapter("", -1);
    // The pattern is compiled before any item is looked at, so a bad pattern fails even when there
    // is nothing to search.
    EXPECT_THROW(SearchNodes({empty}, "[", soRegex), EMsSearch);
    EXPECT_TRUE(SearchNodes({}, "fine", soRegex).empty());
}

// ---- snippets ---------------------------------------------------------------------------

TEST(Snippet, ShowsFortyUnitsEachSideWithEllipsesAndSpacesForLineFeeds) {
    std::string text(100, 'a');
    // Index 70 falls inside the 40 'a' units just before MATCH, which cover indices 60 to 99.
    text[70] = '\n';
    text += "MATCH" + std::string(195, 'b');
    // The final true asks for snippets, which SearchNodes above leaves empty.
    const TMsSearchHits hits = SearchText(text, "MATCH", soMatchCase, nullptr, swText, true);
    ASSERT_EQ(hits.size(), 1u);
    std::string expected =
        "\xE2\x80\xA6" + std::string(40, 'a') + "MATCH" + std::string(40, 'b') + "\xE2\x80\xA6";
    // The ellipsis is three bytes, so the line feed ten units into the cut sits at byte 13 of the
    // snippet.
    expected[3 + 10] = ' '; // the line feed, ten units into the cut
    EXPECT_EQ(hits[0].Snippet, expected);

    const TMsSearchHits whole = SearchText("short MATCH here", "MATCH", 0, nullptr, swText, true);
    // When the text fits on both sides, nothing is cut and no ellipsis is added.
    EXPECT_EQ(whole[0].Snippet, "short MATCH here");
}

TEST(Snippet, NeverSplitsASurrogatePair) {
    // The cut 40 units before the match falls inside an emoji on the left,
    // and 40 units after it inside one on the right: both are kept whole.
    const std::string left = "a" + Emoji + std::string(39, 'c');
    // The "X" comes after 42 units: one for "a", two for the emoji and 39 for the c's. Forty units
    // back lands on the emoji's second unit, so the whole emoji is kept and only "a" is dropped.
    const std::string right = std::string(39, 'd') + Emoji + "z";
    const TMsSearchHits hits = SearchText(left + "X" + right, "X", soMatchCase, nullptr, swText, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Snippet, "\xE2\x80\xA6" + Emoji + std::string(39, 'c') + "X" + std::string(39, 'd') +
                                   Emoji + "\xE2\x80\xA6");
}

// ---- replacing --------------------------------------------------------------------------

struct TReplaceCase {
    // Count is the number of replacements that ReplaceAllInText should report.
    const char* Name;
    std::string Find;
    TMsSearchOptions Options;
    std::string Replacement;
    std::string Text;
    std::string Expected;
    int Count;
};

// $ followed by one digit takes only that digit, so "$10" is group 1 followed by "0". Use braces
// for two digits. A backslash escapes only $ or another backslash; any other backslash, and any $
// not followed by a number, is kept as written.
TEST(Replace, TemplatesInsertGroupsAndEverythingElseIsItself) {
    const TReplaceCase cases[] = {
        {"two words swapped", "(\\w+) (\\w+)", soRegex, "$2 $1", "hello world", "world hello", 1},
        {"the whole match", "cat", soRegex, "<$0>", "a cat", "a <cat>", 1},
        {"braces end a group number", "(a)", soRegex, "${1}0", "a", "a0", 1},
        {"one digit after a dollar sign", "(a)", soRegex, "$10", "a", "a0", 1},
        {"a two-digit group in braces", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", soRegex, "${10}$1", "abcdefghij",
         "ja", 1},
        {"an escaped dollar sign", "(a)", soRegex, "\\$1", "a", "$1", 1},
        {"an escaped backslash", "a", soRegex, "\\\\", "a", "\\", 1},
        {"a dollar sign before no number", "a", soRegex, "$x $ x$", "a", "$x $ x$", 1},
        {"an escaped dollar sign before a brace", "a", soRegex, "\\${y}", "a", "${y}", 1},
        {"a lone backslash is itself", "a", soRegex, "\\n\\", "a", "\\n\\", 1},
        {"a group that took no part inserts nothing", "(a)|(b)", soRegex, "[$1$2]", "ab", "[a][b]", 2},
        {"a literal find inserts the replacement as typed", "a", 0, "$1\\$", "a", "$1\\$", 1},
        {"a literal whole word with quotes folded", "don't", soWholeWord, "do not",
         "don" + RightSingle + "t dont don't", "do not dont do not", 2},
        {"groups beyond one unit", "(" + Emoji + ")x", soRegex, "y$1", "a" + Emoji + "x", "ay" + Emoji, 1},
        {"no match: the text unchanged", "zebra", 0, "x", "a cat", "a cat", 0},
        {"empty matches are never replaced", "x*", soRegex, "-", "abc", "abc", 0},
        {"bytes that are not UTF-8 kept outside the match", "cat", 0, "dog",
         "\xFF"
         "cat\xFE",
         "\xFF"
         "dog\xFE",
         1},
    };
    for (const TReplaceCase& c : cases) {
        // The count starts at -1, so each case proves that the call wrote the count, zero
        // included.
        int count = -1;
        EXPECT_EQ(ReplaceAllInText(c.Text, c.Find, c.Replacement, c.Options, count), c.Expected) << c.Name;
        EXPECT_EQ(count, c.Count) << c.Name;
    }
}

TEST(Replace, AGroupTheExpressionLacksIsRefusedBeforeAnyText) {
    int count = -1;
    try {
        ReplaceAllInText("ab", "(a)(b)", "$3", soRegex, count);
        FAIL() << "no error";
    } catch (const EMsSearch& e) {
        EXPECT_STREQ(e.what(),
                     "Search pattern problem: the replacement refers to group 3, but the expression "
                     "has only 2 groups");
    }
    // The count is still -1, so the call was refused before it touched the text or the count.
    EXPECT_EQ(count, -1);
    TSearchBook book;
    const std::string before = book.A->Text();
    // "cat" has no groups, so "${1}" is refused while planning, before any node's text changes.
    EXPECT_THROW(PlanReplaceAll(book.All(), "cat", "${1}", soRegex), EMsSearch);
    EXPECT_EQ(book.A->Text(), before);
}

// A "${" that opens no group number is the writer's mistake, not text to put
// into the book: refused before anything is replaced, like a missing group.
TEST(Replace, ABraceThatOpensNoGroupNumberIsRefused) {
    const std::string message = "Search pattern problem: in the replacement, \"${\" must be followed by a "
                                "group number and \"}\", as in ${1}; write \\$ for a dollar sign";
    // Each entry has a "${" that is not followed by digits and a closing brace, wherever it
    // appears in the template.
    for (const char* replacement : {"${}", "${1", "x${", "${name}", "${1a}", "${ 1}", "$1${}"}) {
        int count = -1;
        try {
            ReplaceAllInText("ab", "(a)", replacement, soRegex, count);
            ADD_FAILURE() << replacement << ": no error";
        } catch (const EMsSearch& e) {
            EXPECT_EQ(e.what(), message) << replacement;
        }
        EXPECT_EQ(count, -1) << replacement;
        bool done = true;
        // ReplaceOneAt checks the template the same way.
        EXPECT_THROW(ReplaceOneAt("ab", "(a)", replacement, soRegex, 1, done), EMsSearch) << replacement;
    }
    int count = -1;
    try {
        ReplaceAllInText("ab", "(a)", "${123456789012}", soRegex, count);
        ADD_FAILURE() << "no error";
    } catch (const EMsSearch& e) {
        // The twelve-digit number is reported as group 100000, and the message uses the singular
        // "group" for a count of 1.
        EXPECT_STREQ(e.what(), "Search pattern problem: the replacement refers to group 100000, but the "
                               "expression has only 1 group");
    }
    TSearchBook book;
    const std::string before = book.A->Text();
    EXPECT_THROW(PlanReplaceAll(book.All(), "cat", "${cat}", soRegex), EMsSearch);
    EXPECT_EQ(book.A->Text(), before);
}

TEST(Replace, OneAtReplacesOnlyTheMatchStartingThere) {
    const struct {
        const char* Name;
        std::string Find;
        TMsSearchOptions Options;
        std::string Text;
        int At;
        // An empty Expected means nothing is replaced: the result must equal the original text,
        // and done must be false.
        std::string Expected; // empty: nothing replaced
    } cases[] = {
        {"the match at the position", "cat", 0, "a cat", 3, "a dog"},
        {"a position past the emoji", "cat", 0, Emoji + " cat", 3, Emoji + " dog"},
        {"the match begins one character later", "cat", 0, "a cat", 2, ""},
        {"an empty match at the caret is never taken", "x*", soRegex, "abc", 1, ""},
        {"a non-empty match there is taken over the empty one", "a*", soRegex, "baa", 2, "bdog"},
        {"a lazy pattern takes its shortest non-empty match", "a*?", soRegex, "baa", 2, "bdoga"},
        {"a caret alone matches only empty", "^", soRegex, "abc", 1, ""},
        {"whole words judge the characters before the position", "the", soWholeWord, "other", 2, ""},
        {"a look-behind sees the text before the position", "(?<=a)b", soRegex, "ab", 2, "adog"},
        {"beyond the end of the text", "cat", 0, "cat", 9, ""},
    };
    for (const auto& c : cases) {
        // done starts out true, so a case where nothing is replaced proves that the call set it to
        // false.
        bool done = true;
        const std::string result = ReplaceOneAt(c.Text, c.Find, "dog", c.Options, c.At, done);
        EXPECT_EQ(done, !c.Expected.empty()) << c.Name;
        EXPECT_EQ(result, c.Expected.empty() ? c.Text : c.Expected) << c.Name;
    }
}

// ---- limits -----------------------------------------------------------------------------

TEST(Limits, ARunawayPatternGivesTheMessageAndChangesNothing) {
    // Nested quantifiers over 20000 'a' characters followed by a 'b' can never match "$", and
    // backtracking through them is what runs into the engine's limit.
    const std::string line = std::string(20000, 'a') + "b";
    const std::string find = "(a+)+$";
    auto expectLimit = [](const std::function<void()>& job, const char* what) {
        try {
            job();
            ADD_FAILURE() << what << ": no error";
        } catch (const EMsSearch& e) {
            EXPECT_EQ(std::string(e.what()), "Search pattern problem: match limit exceeded") << what;
        }
    };
    expectLimit([&] { SearchText(line, find, soRegex, nullptr, swText); }, "search");
    int count = -1;
    expectLimit([&] { ReplaceAllInText(line, find, "x", soRegex, count); }, "replace all");
    bool done = false;
    expectLimit([&] { ReplaceOneAt(line, find, "x", soRegex, 1, done); }, "replace one");

    // The runaway text is the last of three: the first two are not replaced either.
    TMsProject project;
    TMsNode* chapter = project.AddChapter("C", -1);
    std::vector<TMsNode*> scenes;
    for (const std::string& text : {std::string("aaa"), std::string("aab"), line}) {
        scenes.push_back(chapter->AddScene("S", -1));
        scenes.back()->SetText(text);
    }
    // The runaway text fails during planning, before any write, so the first two scenes, which
    // would match, stay as they were.
    expectLimit([&] { PlanReplaceAll(scenes, find, "x", soRegex); }, "plan");
    EXPECT_EQ(scenes[0]->Text(), "aaa");
    EXPECT_EQ(scenes[1]->Text(), "aab");
    EXPECT_EQ(scenes[2]->Text(), line);
}

TEST(Limits, DeepButHonestPatternsOnALongParagraphStillMatch) {
    // One long paragraph: patterns that backtrack a step per character must not
    // run into the limits meant for runaway ones.
    std::string paragraph;
    // The paragraph holds 3000 "wordN " tokens and then "end", all on one line.
    for (int i = 0; i < 3000; ++i)
        paragraph += "word" + std::to_string(i) + " ";
    paragraph += "end";
    EXPECT_EQ(SearchText(paragraph, "(?:\\w+\\s)*end", soRegex, nullptr, swText).size(), 1u);
    EXPECT_EQ(SearchText(paragraph, "^.*end$", soRegex, nullptr, swText).size(), 1u);
    // No word appears twice in a row, so there are no hits. The search must still finish without
    // reaching the limit.
    EXPECT_EQ(SearchText(paragraph, "\\b(\\w+) \\1\\b", soRegex, nullptr, swText).size(), 0u);
}

// ---- Replace All across a book ---------------------------------------------------------------

TEST(ReplaceAll, PlansEveryTextFirstThenWritesThemAll) {
    TSearchBook book;
    const TMsReplacePlan plan = PlanReplaceAll(book.All(), "cat", "dog", soWholeWord | soNotes);
    EXPECT_EQ(book.A->Text(), "a cat and a cat"); // planning changes nothing
    // The 8 places are: chapter text 1, chapter notes 1, A text 2, A notes 1, Note text 1, Note
    // notes 1, Part text 1.
    EXPECT_EQ(plan.Count(), 8);
    // The 4 items are Chapter, A, Note and Part. B has no match.
    EXPECT_EQ(plan.Items(), 4);
    ApplyReplacePlan(book.Project, plan);
    EXPECT_EQ(book.Chapter->Text(), "dog in the chapter's own text");
    EXPECT_EQ(book.Chapter->Notes(), "dog in the chapter's notes");
    EXPECT_EQ(book.A->Text(), "a dog and a dog");
    EXPECT_EQ(book.A->Notes(), "dog note");
    EXPECT_EQ(book.Note->Notes(), "dog");
    EXPECT_EQ(book.A->Title(), "Cat scene"); // titles only with soTitles
    for (const TMsReplaceChange& change : plan.Changes)
        EXPECT_NE(change.NodeId, book.B->Id()); // texts without a match are left out of the plan
}

TEST(ReplaceAll, AFailedWritePutsBackEveryTextAlreadyWritten) {
    TSearchBook book;
    const std::vector<std::pair<TMsNode*, std::string>> before = {{book.Chapter, book.Chapter->Text()},
                                                                  {book.A, book.A->Text()},
                                                                  {book.Note, book.Note->Text()},
                                                                  {book.Part, book.Part->Text()}};
    const TMsReplacePlan plan = PlanReplaceAll(book.All(), "cat", "dog", 0);
    ASSERT_EQ(plan.Changes.size(), 4u);
    int calls = 0;
    // The observer throws on the third change notification, partway through the plan, and every
    // text must then be back as it was.
    book.Project.AddObserver([&](const TMsChange&) {
        if (++calls == 3) throw EMsProject("injected failure");
    });
    EXPECT_THROW(ApplyReplacePlan(book.Project, plan), EMsProject);
    for (const auto& [node, text] : before)
        EXPECT_EQ(node->Text(), text) << node->Title();
}

TEST(ReplaceAll, APlanForTextsThatChangedSinceIsRefusedWhole) {
    TSearchBook book;
    const TMsReplacePlan plan = PlanReplaceAll(book.All(), "cat", "dog", 0);
    // Editing one text after planning makes the whole plan stale: nothing is applied, A included.
    book.Note->SetText("cat, typed again");
    EXPECT_THROW(ApplyReplacePlan(book.Project, plan), EMsSearch);
    EXPECT_EQ(book.A->Text(), "a cat and a cat");

    TSearchBook other;
    const TMsReplacePlan gone = PlanReplaceAll(other.All(), "cat", "dog", 0);
    // A node deleted after planning is refused in the same way.
    other.Project.DeleteNode(other.Note);
    EXPECT_THROW(ApplyReplacePlan(other.Project, gone), EMsSearch);
    EXPECT_EQ(other.A->Text(), "a cat and a cat");
}

TEST(ReplaceAll, TitlesAreReplacedOnlyWhenAsked) {
    TSearchBook book;
    // With case matched, "cat" does not match "Cat", so the title stays. Without it, the title
    // becomes "Dog scene".
    ApplyReplacePlan(book.Project, PlanReplaceAll({book.A}, "cat", "Dog", soTitles | soMatchCase));
    EXPECT_EQ(book.A->Title(), "Cat scene");
    ApplyReplacePlan(book.Project, PlanReplaceAll({book.A}, "cat", "Dog", soTitles));
    EXPECT_EQ(book.A->Title(), "Dog scene");
}

// Answers the question about a missing snapshot and remembers what it was told.
struct TScriptedQuestions : TReplaceQuestions {
    // Answer is what every question returns, and Asked records each failure text in the order
    // received.
    bool Answer = false;
    std::vector<std::string> Asked;
    bool ReplaceWithoutSnapshot(const std::string& failure) override {
        Asked.push_back(failure);
        return Answer;
    }
};

// Every text and note of the book, to tell whether anything was replaced.
std::string TextsOf(const TSearchBook& book) {
    // Joining text and notes with "|" gives a single string, so one comparison shows whether
    // anything changed.
    std::string all;
    for (const TMsNode* node : book.All())
        all += node->Text() + "|" + node->Notes() + "|";
    return all;
}

TEST(ReplaceAll, ASnapshotComesFirstWhenMoreThanOneItemChanges) {
    const struct {
        const char* Name;
        std::string Find;
        TMsSearchOptions Options;
        bool SnapshotWorks;
        bool Answer;
        int SnapshotsTaken;
        bool Asked;
        int Places; // replaced
    } cases[] = {
        {"one item: no snapshot", "and", soWholeWord, true, false, 0, false, 1},
        // The chapter's own text and its notes: two texts, one item.
        {"one item's text and notes: no snapshot", "chapter's", soWholeWord | soNotes, true, false, 0, false,
         2},
        {"many items: a snapshot", "cat", soWholeWord, true, false, 1, false, 5},
        {"snapshot failed, writer goes on", "cat", soWholeWord, false, true, 1, true, 5},
        {"snapshot failed, writer stops", "cat", soWholeWord, false, false, 1, true, 0},
        {"nothing to replace: no snapshot", "zebra", soWholeWord, true, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        TSearchBook book;
        const std::string before = TextsOf(book);
        int taken = 0;
        // Counts the calls and returns either a snapshot path or a failure text, depending on the
        // case.
        const TSnapshotMaker snapshot = [&] {
            ++taken;
            TBackupOutcome outcome;
            if (c.SnapshotWorks)
                outcome.Snapshot = "/backups/Novel 2026-01-01 120000.zip";
            else
                outcome.Failure = "The backup folder is full";
            return outcome;
        };
        TScriptedQuestions ask;
        ask.Answer = c.Answer;
        const TReplaceAllOutcome outcome =
            ReplaceAllInBook(book.Project, book.All(), c.Find, "X", c.Options, snapshot, ask);
        EXPECT_EQ(taken, c.SnapshotsTaken) << c.Name;
        EXPECT_EQ(ask.Asked, c.Asked ? std::vector<std::string>{"The backup folder is full"}
                                     : std::vector<std::string>{})
            << c.Name;
        EXPECT_EQ(outcome.Replaced, c.Places) << c.Name;
        EXPECT_EQ(TextsOf(book) != before, c.Places > 0) << c.Name;
        // Only a failed snapshot followed by a refusal cancels the run, and then nothing is
        // replaced.
        EXPECT_EQ(outcome.Cancelled, c.Asked && !c.Answer) << c.Name;
        // A backup counts as made only when the snapshot was taken and worked.
        EXPECT_EQ(outcome.Backup.Made(), c.SnapshotsTaken == 1 && c.SnapshotWorks) << c.Name;
    }
}

// ---- the units under the engine -----------------------------------------------------------------

TEST(TextUnits, EveryBytePositionMapsBackThroughTheDecoding) {
    const std::string text = "a\xC3\xA9" + Emoji +
                             "\xFF\xE2\x82"
                             "b"; // a é 😀, two bad bytes, a cut-short sequence
    // Each of the three bytes after the emoji becomes one replacement unit, so seven units come
    // before "b".
    const std::u16string units = Utf8ToUnits(text);
    EXPECT_EQ(units, u"a\u00E9\U0001F600\uFFFD\uFFFD\uFFFDb");
    TTextCursor cursor(text);
    const struct {
        size_t Unit, Byte;
        int64_t Char;
    } steps[] = {{1, 1, 1}, {2, 3, 2}, {4, 7, 3}, {5, 8, 4}, {7, 10, 6}, {8, 11, 7}, {2, 3, 2}};
    for (const auto& s : steps) {
        cursor.SeekUnit(s.Unit);
        EXPECT_EQ(cursor.Byte(), s.Byte) << s.Unit;
        EXPECT_EQ(cursor.Char(), s.Char) << s.Unit;
    }
    EXPECT_EQ(UnitsToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy"); // a lone surrogate cannot be written
}

} // namespace
