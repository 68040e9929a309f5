// The speech-mark checks, space tidying and the results-list extract, on
// tables of paragraphs as novels write them; and the same tools over a book:
// what a selection stands for, how places are named, tidying only texts.
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "search/msTextCheck.h"
#include "search/msTextTools.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// Messages, by the names the cases use.
const std::string DUnclosed = "No closing ” before the paragraph ends";
// Each message is compared as a whole string against what the checks return, so a change of
// wording fails every row that expects it.
const std::string DContinued = "No closing ” (fine if the same person speaks on in the next paragraph)";
const std::string DMissingClose = "A ” is missing before this “";
const std::string DStray = "” with no “ before it";
const std::string SUnclosed = "No closing ’ (or is the ‘ an apostrophe, as in ’em?)";
const std::string SContinued = "No closing ’ (fine if the same person speaks on in the next paragraph)";
const std::string SStraightAgain = "A ' may be missing before this one";
const std::string SMissingClose = "A ’ may be missing before this ‘";
const std::string SInWord = "‘ in a word: should it be ’ (an apostrophe)?";
const std::string SStray = "A closing ’ with no ‘ before it";

// Taken from the markup rather than written out, so the divider rows use whatever line the markup
// itself produces.
const std::string Divider = DividerLine();

// A problem expected over `span`, the nth time it occurs in the text (from 1).
struct TExpected {
    // Found in the text by plain byte search, so it must appear there exactly as written, marks
    // included.
    std::string Span;
    std::string Message;
    // Which match of Span is meant when it occurs more than once; 1 is the first.
    int Occurrence = 1;
};

// One row of the table: a text and what each of the two checks should report on it. An empty list
// means that check must find nothing.
struct TCheckCase {
    const char* Name;
    std::string Text;
    std::vector<TExpected> Double; // CheckDoubleQuotes
    std::vector<TExpected> Single; // CheckSingleQuotes
};

// The problem a span stands for, in code points from 1.
TQuoteProblem At(const std::string& text, const TExpected& e) {
    // npos stands for "not searched yet", so the first search starts at 0 and each later one
    // starts a byte past the last match.
    size_t at = std::string::npos;
    for (int i = 0; i < e.Occurrence; ++i)
        at = text.find(e.Span, at == std::string::npos ? 0 : at + 1);
    // A missing span fails the test and names the span, but the loop still returns a result.
    EXPECT_NE(at, std::string::npos) << e.Span;
    // Start is the count of code points before the match plus one. For "She said” no." the ” is
    // found at byte 8, with 8 code points before it, so it gives Start 9 and Length 1.
    return {CodePointCount(text.substr(0, at)) + 1, CodePointCount(e.Span), e.Message};
}

// Turns a list into one string, so that a failed comparison prints both lists in full. Order
// counts, because the strings are compared as they stand.
std::string Describe(const TQuoteProblems& problems) {
    std::string s;
    for (const TQuoteProblem& p : problems)
        s += "(" + std::to_string(p.Start) + "," + std::to_string(p.Length) + " " + p.Message + ") ";
    // An empty list reads "none", and the look-ahead test compares against that word directly.
    return s.empty() ? "none" : s;
}

// Builds the wanted list from the spans in the order given, so a row must list its spans in the
// order the check returns them.
void ExpectProblems(const char* name, const std::string& text, const TQuoteProblems& found,
                    const std::vector<TExpected>& expected) {
    TQuoteProblems want;
    for (const TExpected& e : expected)
        want.push_back(At(text, e));
    // The row's name goes with the failure, so a broken row can be found in the table.
    EXPECT_EQ(Describe(found), Describe(want)) << name;
}

// Each row goes through both checks, so a row with an empty list for one check also asserts that
// this check stays silent on the text.
TEST(SpeechMarks, FindWhatLooksUnbalancedInBothChecks) {
    // When a speech runs across paragraphs, every part but the last is reported as continued. A
    // break line, a divider, or a next paragraph that does not open again ends the run, and the
    // open part is then reported as unclosed.
    const TCheckCase cases[] = {
        {"a closed speech", "“Hello,” she said.", {}, {}},
        {"a speech left open", "“Hello, she said.", {{"“Hello, she said.", DUnclosed}}, {}},
        {"an opening mark repeated before the close", "“One “Two”", {{"“One “", DMissingClose}}, {}},
        {"a stray closing mark", "She said” no.", {{"”", DStray}}, {}},
        {"straight double marks pair up", "A \"straight\" pair", {}, {}},
        {"a straight double mark left open", "A \"straight one", {{"\"straight one", DUnclosed}}, {}},
        // A speaker going on: each paragraph opens again and only the last closes.
        {"a speech over three paragraphs",
         "“I went to town,\n“and then to the sea,\n“and home again.”\nShe smiled.",
         {{"“I went to town,", DContinued}, {"“and then to the sea,", DContinued}},
         {}},
        {"a straight speech over two paragraphs",
         "\"I went,\n\"and came back.\"",
         {{"\"I went,", DContinued}},
         {}},
        {"blank paragraphs between the parts", "“Hello,\n\n  \n“Again.”", {{"“Hello,", DContinued}}, {}},
        {"the next paragraph does not open again", "“Hello,\nShe left.", {{"“Hello,", DUnclosed}}, {}},
        {"a scene break ends the speech", "“Hello,\n* * *\n“Again.”", {{"“Hello,", DUnclosed}}, {}},
        {"a divider ends the speech", "“Hello,\n" + Divider + "\n“Again.”", {{"“Hello,", DUnclosed}}, {}},
        // A paragraph that is only the first-line mark is as blank as an empty one.
        {"a first-line mark alone between the parts", "“Hello,\n<-\n“Again.”", {{"“Hello,", DContinued}}, {}},
        {"a first-line mark and a space between the parts",
         "“Hello,\n<- \n\t<-\n“Again.”",
         {{"“Hello,", DContinued}},
         {}},
        {"a first-line mark alone at the end", "“Hello,\n<-", {{"“Hello,", DUnclosed}}, {}},
        {"the opening mark after a first-line mark", "“Hello,\n<- “Again.”", {{"“Hello,", DContinued}}, {}},
        {"a quote inside a speech", "“He said ‘no’ to me.”", {}, {}},
        {"markup around the marks", "*“Hello,”* she said. {red}“Hi{/red}", {{"“Hi{/red}", DUnclosed}}, {}},
        {"after a character beyond the BMP", "😀 said” 😀", {{"”", DStray}}, {}},
        {"empty", "", {}, {}},

        {"apostrophes and elisions", "don't, it’s, the dogs’ bowls, ’em", {}, {}},
        {"an apostrophe before the closing mark", "‘Take the dogs’ bowls,’ she said.", {}, {}},
        {"an apostrophe with no closing mark after it", "‘Take the dogs’ bowls.", {}, {}},
        {"rock 'n' roll, straight", "We like rock 'n' roll.", {}, {}},
        {"rock ’n’ roll, curly", "We like rock ’n’ roll.", {}, {}},
        {"rock ’n’ roll in a speech", "‘We like rock ’n’ roll,’ he said.", {}, {}},
        // A straight mark at a word's start opens a speech: inside one it is doubted.
        {"rock 'n' roll, straight, in a speech",
         "‘We like rock 'n' roll,’ he said.",
         {},
         {{"‘We like rock '", SStraightAgain}}},
        {"the girls' room", "Meet me in the girls' room.", {}, {}},
        {"the girls’ room in a speech", "‘Meet me in the girls’ room,’ she said.", {}, {}},
        {"an opening single mark in a word", "a word‘s end", {}, {{"‘", SInWord}}},
        {"a curly mark at a word's start", "’Hello there", {}, {}},
        {"a straight mark at a word's start", "'Hello there", {}, {{"'Hello there", SUnclosed}}},
        {"a closing single mark alone", "He said, ’ and left.", {}, {{"’", SStray}}},
        {"an opening single mark repeated", "‘One ‘Two’", {}, {{"‘One ‘", SMissingClose}}},
        {"a straight single mark repeated", "'One 'Two'", {}, {{"'One '", SStraightAgain}}},
        {"a single-marked speech over two paragraphs",
         "‘I went,\n‘and came.’",
         {},
         {{"‘I went,", SContinued}}},
        {"a single-marked speech left open", "‘Hello", {}, {{"‘Hello", SUnclosed}}},
        {"double marks around single ones", "“He said ‘no, she said.”", {}, {{"‘no, she said.”", SUnclosed}}},
    };
    // In the single-mark rows a curly ’ at a word's start reads as an elision and is never
    // reported. A straight ' in the same place opens a speech and, if left open, is reported as
    // unclosed.
    for (const TCheckCase& c : cases) {
        ExpectProblems(c.Name, c.Text, CheckDoubleQuotes(c.Text), c.Double);
        ExpectProblems(c.Name, c.Text, CheckSingleQuotes(c.Text), c.Single);
    }
}

// Start and Length are counted in code points, not in bytes or UTF-16 units.
TEST(SpeechMarks, PositionsCountCharactersNotUnits) {
    // Three characters beyond the BMP before the mark: six UTF-16 units.
    const TQuoteProblems p = CheckDoubleQuotes("😀😀😀 x” y\n“a 😀b");
    // There are two problems: the stray ” in the first paragraph and the unclosed “ in the second.
    ASSERT_EQ(p.size(), 2u) << Describe(p);
    // Three emoji, a space and x come before the ”, which is five code points, so the ” starts at
    // 6.
    EXPECT_EQ(p[0].Start, 6);
    EXPECT_EQ(p[0].Length, 1);
    // The first paragraph is eight code points and its line feed the ninth, so the “ opening the
    // second paragraph starts at 10.
    EXPECT_EQ(p[1].Start, 10);
    EXPECT_EQ(p[1].Length, 5); // “, a, space, 😀, b: the pair counts once
}

TEST(SpeechMarks, ApostrophesInALongOpenSpeechShareOneLookAhead) {
    // Every apostrophe in an open speech looks ahead for a closing mark; the
    // answer is shared, so this long paragraph is read once.
    std::string text = "‘";
    // Each piece is 12 bytes, with the ’ taking three, so the paragraph runs to about 240,000
    // bytes and holds 20,000 apostrophes.
    for (int i = 0; i < 20000; ++i)
        text += "the dogs’ ";
    text += "bowls,’ she said.";
    // The ’ after "bowls," closes the speech, so none of the apostrophes before it is reported.
    EXPECT_EQ(Describe(CheckSingleQuotes(text)), "none");
}

// The index is counted from 1, and 0 means the paragraph has no text. Spaces, tabs and a single
// leading <- or -> are passed over, with or without a space after the mark. For "\t<- text", the
// tab, the mark and the space are skipped, so t is the fifth unit and the index is 5.
TEST(FirstText, SkipsBlanksAndOneLeadingMark) {
    const struct {
        const char16_t* Paragraph;
        int Index;
    } cases[] = {
        {u"", 0},          {u"  \t", 0},        {u"<-", 0},  {u"<- ", 0}, {u" \t<-  ", 0},
        {u"->", 0},        {u"a", 1},           {u"  a", 3}, {u"<-x", 3}, {u"<- She ran.", 4},
        {u"\t<- text", 5}, {u"-> Title <-", 4}, {u"-", 1},   {u"<", 1},   {u"<-<-", 3},
    };
    // "<-<-" gives 3 because only the first mark is skipped. "-" and "<" alone are not marks, so
    // they are text at 1.
    for (const auto& c : cases)
        EXPECT_EQ(FirstTextIndex(QStringView(c.Paragraph)), c.Index)
            << QString::fromUtf16(c.Paragraph).toStdString();
}

// IsWordChar takes one UTF-16 unit. Letters and digits, Latin or not, are word characters.
TEST(FirstText, WordCharactersAreLettersDigitsAndLaterScripts) {
    for (char16_t c : {u'a', u'Z', u'5', u'\u00C0', u'\u00E9', u'\u4E2D', u'\u0416'})
        EXPECT_TRUE(IsWordChar(c)) << int(c);
    // Punctuation, the straight and curly apostrophes, the no-break space, dashes and the ellipsis
    // are not word characters.
    for (char16_t c :
         {u' ', u',', u'\'', u'-', u'\u00BF', u'\u00A0', u'\u2014', u'\u2019', u'\u201C', u'\u2026'})
        EXPECT_FALSE(IsWordChar(c)) << int(c);
}

// ---- tidying ----------------------------------------------------------------------

struct TTidyCase {
    const char* Name;
    std::string Text;
    // Which kinds of space to remove; the sets below name the combinations used.
    TTidyOptions Options;
    std::string Tidied;
    // How many places were changed. A run of spaces counts once, however long it is.
    int Count;
};

// The three flags are, in order, double spaces, trailing spaces and leading spaces, as the three
// single-flag sets below show.
const TTidyOptions All{true, true, true};
const TTidyOptions DoubleOnly{true, false, false};
const TTidyOptions TrailingOnly{false, true, false};
const TTidyOptions LeadingOnly{false, false, true};
const TTidyOptions NoneTicked{false, false, false};

// A line that starts like this is taken as a picture line and is left exactly as it is, spaces and
// all.
const std::string PictureOf = "\xE2\x96\xA3 Picture: ";

// Both tidy tests share this table. In "a centred line" the four places are the leading spaces,
// the runs after -> and after Title, and the trailing spaces. A single space after a flush mark is
// kept, because it is part of the mark.
const TTidyCase TidyCases[] = {
    {"double spaces, once per run", "a  b   c", All, "a b c", 2},
    {"a run at the line end stays without trailing removal", "a  b  ", DoubleOnly, "a b  ", 1},
    {"a run at the line end goes with trailing removal", "a  b  ", All, "a b", 2},
    {"trailing spaces and tabs", "text \t ", TrailingOnly, "text", 1},
    {"leading spaces go, the tab stays", "\t  text", LeadingOnly, "\ttext", 1},
    {"spaces around a tab", " \t text", All, "\ttext", 1},
    {"leading spaces kept when not asked", "  text", DoubleOnly, "  text", 0},
    {"the flush mark keeps its space", "<- ", All, "<- ", 0},
    {"the flush mark keeps one space", "<-  ", All, "<- ", 1},
    {"a line of spaces empties", "a\n   \nb", All, "a\n\nb", 1},
    {"a line of spaces with a tab stays", "a\n \t \nb", All, "a\n \t \nb", 0},
    {"a line of spaces stays with only doubles", "a\n   \nb", DoubleOnly, "a\n   \nb", 0},
    {"nothing ticked", "a  b ", NoneTicked, "a  b ", 0},
    {"a final line feed stays", "a  b\n", All, "a b\n", 1},
    {"no final line feed is added", "a  b", All, "a b", 1},
    {"several lines", "a  b\n  c  \nd", All, "a b\nc\nd", 3},
    {"no-break spaces are the writer's", "a\u00A0\u00A0b", All, "a\u00A0\u00A0b", 0},
    {"inline markers", "*a*  **b**  __c__ ", All, "*a* **b** __c__", 3},
    {"colour tags", "{red}x  y{/red}  {=yellow}z{/=yellow}  ", All, "{red}x y{/red} {=yellow}z{/=yellow}", 3},
    {"a centred line", "  ->  Title  <-  ", All, "-> Title <-", 4},
    {"an indented flush line", "\t  <-  She ran. ", All, "\t<- She ran.", 3},
    {"a break line", "  *  *  *  ", All, "* * *", 4},
    {"a picture line is left whole", PictureOf + "My  Holiday  ", All, PictureOf + "My  Holiday  ", 0},
    {"a picture line among others", "a  b\n" + PictureOf + "x  y\n" + Divider + "\nc  d", All,
     "a b\n" + PictureOf + "x  y\n" + Divider + "\nc d", 2},
    {"empty", "", All, "", 0},
};

// Each row is tidied once and checked for text and count, then tidied again to show that the
// result is stable.
TEST(TidySpaces, RemovesWhatTheOptionsSay) {
    for (const TTidyCase& c : TidyCases) {
        // Starts at -1, so a call that never sets the count shows up as a failure rather than a
        // lucky zero.
        int count = -1;
        EXPECT_EQ(TidySpaces(c.Text, c.Options, count), c.Tidied) << c.Name;
        EXPECT_EQ(count, c.Count) << c.Name;
        // Tidying what is tidy changes nothing.
        int again = -1;
        EXPECT_EQ(TidySpaces(c.Tidied, c.Options, again), c.Tidied) << c.Name;
        EXPECT_EQ(again, 0) << c.Name;
    }
}

// What each line reads as, spaces aside: every other character with its format.
std::vector<std::pair<char16_t, TFmt>> Reading(const std::string& line) {
    // Parse separates the markup from the text: Text is what a reader sees, and Fmt holds a format
    // for each character.
    const TParsed parsed = Parse(QString::fromStdString(line));
    std::vector<std::pair<char16_t, TFmt>> out;
    for (qsizetype i = 0; i < parsed.Text.size(); ++i)
        if (!IsSpaceW(parsed.Text[i].unicode()))
            out.push_back({parsed.Text[i].unicode(), parsed.Fmt[size_t(i) + 1]});
    return out;
}

// Spaces are left out of Reading, so tidying may only remove spaces. Every other character must
// keep its format, and every paragraph must keep its layout kind; a centred line, for example,
// must stay centred.
TEST(TidySpaces, NeverChangesWhatTheMarkupSaysOrTheKindOfLine) {
    for (const TTidyCase& c : TidyCases) {
        int count = 0;
        const std::string tidied = TidySpaces(c.Text, c.Options, count);
        const TParaInfos before = ParagraphLayout(c.Text), after = ParagraphLayout(tidied);
        // Tidying neither adds nor removes line feeds, so both texts have the same number of
        // paragraphs.
        ASSERT_EQ(before.size(), after.size()) << c.Name;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].Kind, after[i].Kind) << c.Name << " paragraph " << i;
        EXPECT_EQ(Reading(c.Text), Reading(tidied)) << c.Name;
    }
}

// ---- the results-list extract ---------------------------------------------------------

TEST(Snippet, TheParagraphAroundThePlaceWithoutItsMarks) {
    // 71 characters. With a maximum of 60, the cut falls at the space after "eleven", the last
    // space before character 60, and an ellipsis follows.
    const std::string longer = "One two three four five six seven eight nine ten eleven twelve thirteen";
    // Seventy characters with no space, so the cut falls at half the maximum: 30 characters.
    const std::string unbroken(70, 'x');
    // An a followed by 40 emoji, each two UTF-16 units. Half of 60 is 30 units: the a and 14 emoji
    // fill 29, and the 15th would cross unit 30, so it is left out.
    const std::string astral = "a" + [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "😀";
        return s;
    }();
    const struct {
        const char* Name;
        std::string Text;
        // A code-point position counted from 1, as the checks report it. In "😀😀\nsecond", position
        // 4 is the s.
        int Position;
        // The paragraph holding the position, without its first-line or centring marks and the
        // spaces around them, ending in … when cut.
        std::string Snippet;
    } cases[] = {
        {"the second paragraph", "First.\nSecond one.\nThird.", 9, "Second one."},
        {"the last character of a paragraph", "First.\nSecond.", 6, "First."},
        {"a flush line", "<- She ran.", 5, "She ran."},
        {"a centred line", "\t-> Title <-", 5, "Title"},
        {"a centred line with spaces before its arrow", "->  Title   <-", 5, "Title"},
        {"a paragraph that is only the mark", "a\n<-", 3, ""},
        {"an empty paragraph", "a\n\nb", 3, ""},
        {"cut at the last space before the maximum", longer, 1,
         "One two three four five six seven eight nine ten eleven…"},
        {"cut at half without a space", unbroken, 1, std::string(30, 'x') + "…"},
        {"never half a character", astral, 1, "a" + astral.substr(1, 14 * 4) + "…"},
        {"positions count characters", "😀😀\nsecond", 4, "second"},
        {"empty text", "", 1, ""},
    };
    // The maximum is 60 in every row, which the cut rows above rely on.
    for (const auto& c : cases)
        EXPECT_EQ(ParagraphSnippet(c.Text, c.Position, 60), c.Snippet) << c.Name;
}

// Many places in one text: each is found by its position without walking the
// text from its start again, and each paragraph's extract is made once.
TEST(Snippet, ManyPlacesReadTheTextOnce) {
    std::string text;
    const int paragraphs = 20000;
    for (int i = 0; i < paragraphs; ++i)
        text += "<- “Speech " + std::to_string(i) + " 😀 goes on\n";
    // The final paragraph starts with ”, so it does not continue the last speech, and all three of
    // its ” marks are stray.
    text += "”" + std::string(30, 'x') + "” " + std::string(40, 'y') + "”";
    const QString decoded = QString::fromStdString(text);
    const TQuoteProblems problems = CheckQuotes(QStringView(decoded), false);
    // One problem per speech paragraph, plus the three stray marks in the last paragraph.
    ASSERT_EQ(problems.size(), size_t(paragraphs) + 3);
    // Built once over the whole text; At is then called with positions in rising order.
    TParagraphSnippets snippets(decoded, 60);
    for (size_t i = 0; i < problems.size(); ++i) {
        // The last three problems share the final paragraph. The two marks around 30 x's make 32
        // characters, and the next space comes before the 40 y's, so the extract stops there with
        // an ellipsis.
        const std::string expected = i < size_t(paragraphs) ? "“Speech " + std::to_string(i) + " 😀 goes on"
                                                            : "”" + std::string(30, 'x') + "”…";
        ASSERT_EQ(snippets.At(problems[i].Start), expected) << i;
    }
    // UnitsRead counts the UTF-16 units read. Staying within twice the text's length shows that no
    // position made it start again from the beginning.
    EXPECT_LE(snippets.UnitsRead(), 2 * decoded.size());
    // Positions before the first character and after the last stay in the text.
    EXPECT_EQ(snippets.At(0), "“Speech 0 😀 goes on");
    // Position 0 gives the first paragraph, and a position past the end gives the last.
    EXPECT_EQ(snippets.At(int(decoded.size()) + 5), "”" + std::string(30, 'x') + "”…");
}

// ---- over a book --------------------------------------------------------------------

// Story: part P, chapter One (scenes a, b), chapter Two (scene c); Research
// Notes: folder F (note n), note m; Unused Material: scene u.
struct TBook {
    TMsProject P;
    // Members are initialised in declaration order, so the nodes are added, and ordered in the
    // book, as listed here.
    TMsNode* Part = P.AddPart("P", -1);
    TMsNode* One = P.AddChapter("One", -1);
    TMsNode* A = One->AddScene("a", -1);
    TMsNode* B = One->AddScene("b", -1);
    TMsNode* Two = P.AddChapter("Two", -1);
    TMsNode* C = Two->AddScene("c", -1);
    TMsNode* F = P.AddNoteFolder("F", -1, nullptr);
    TMsNode* N = P.AddNote("n", -1, F);
    TMsNode* M = P.AddNote("m", -1, nullptr);
    TMsNode* U = P.Unused()->AddScene("u", -1);
};

// In these cases a part itself is never in a scope: the story's list has the chapters and scenes
// but not P, and selecting P gives nothing. Chapters, scenes and notes are named by their kind,
// while folders and the top-level items are named by title alone.
TEST(TextTools, TheScopeIsTheSelectionOrTheWholeStory) {
    TBook b;
    using TNodes = std::vector<TMsNode*>;
    const struct {
        const char* Name;
        TMsNode* Selected;
        TNodes Scope;
        std::string ScopeName;
    } cases[] = {
        {"nothing selected", nullptr, {b.One, b.A, b.B, b.Two, b.C}, "the whole book"},
        {"the story", b.P.Root(), {b.One, b.A, b.B, b.Two, b.C}, "the whole book"},
        {"a chapter", b.One, {b.One, b.A, b.B}, "chapter “One”"},
        {"a scene", b.B, {b.B}, "scene “b”"},
        {"a part", b.Part, {}, "“P”"},
        {"Research Notes", b.P.Research(), {b.N, b.M}, "“Research Notes”"},
        {"a folder", b.F, {b.N}, "“F”"},
        {"a note", b.M, {b.M}, "note “m”"},
        {"Unused Material", b.P.Unused(), {b.U}, "“Unused Material”"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollectScope(b.P, c.Selected), c.Scope) << c.Name;
        EXPECT_EQ(ScopeName(b.P, c.Selected), c.ScopeName) << c.Name;
    }
    // ItemPlace joins the parent's title and the item's title when the parent is a chapter or
    // folder. At the top of the story, of Research Notes or of Unused Material, only the item's
    // own title is used.
    EXPECT_EQ(ItemPlace(b.A), "One / a");
    EXPECT_EQ(ItemPlace(b.N), "F / n");
    EXPECT_EQ(ItemPlace(b.M), "m");
    EXPECT_EQ(ItemPlace(b.One), "One");
    EXPECT_EQ(ItemPlace(b.U), "u");
}

TEST(TextTools, RowsFollowTheBookOrderAndSayWhere) {
    TBook b;
    // The “ paragraph is followed by a blank one and then one that does not open again, so it is
    // reported as unclosed, not continued. The ” later on is stray.
    b.A->SetText("<- “Hello,\n\nShe left. ”Oops");
    // Notes are not checked, so this gives no row.
    b.B->SetNotes("“Notes are not checked");
    b.C->SetText("“Unclosed");
    // A research note lies outside the story's scope when nothing is selected, so it gives no row.
    b.M->SetText("“A note");
    // Rows follow the book's order: both problems in a come before the one in c.
    const TTextCheckRows rows = CheckScope(b.P, nullptr, tcDouble);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Id, b.A->Id());
    // A caption is the place, two spaces, the message, two spaces, a dash, two spaces, and then
    // the paragraph extract.
    EXPECT_EQ(rows[0].Caption(), "One / a:  " + DUnclosed + "  —  “Hello,");
    EXPECT_EQ(rows[1].Id, b.A->Id());
    EXPECT_EQ(rows[1].Caption(), "One / a:  " + DStray + "  —  She left. ”Oops");
    EXPECT_EQ(rows[2].Id, b.C->Id());
    // Start and Length are code points within the scene's own text; here they cover the whole of
    // “Unclosed, nine characters.
    EXPECT_EQ(rows[2].Problem.Start, 1);
    EXPECT_EQ(rows[2].Problem.Length, 9);
    EXPECT_EQ(rows[2].Caption(), "Two / c:  " + DUnclosed + "  —  “Unclosed");

    // CheckSummary chooses "place" or "places" by the count, names the marks, and uses a different
    // sentence when the count is 0.
    EXPECT_EQ(CheckSummary(1, tcDouble, "scene “c”"),
              "1 place worth a look for double speech marks (“ ”) in scene “c”.");
    EXPECT_EQ(CheckSummary(2, tcSingle, "the whole book"),
              "2 places worth a look for single speech marks (‘ ’) in the whole book.");
    EXPECT_EQ(CheckSummary(0, tcDouble, "chapter “One”"),
              "No problems found with double speech marks (“ ”) in chapter “One”.");
}

TEST(TextTools, ACheckOfCopiesFindsWhatTheBookHolds) {
    TBook b;
    b.A->SetText("“Hello,\n“Again");
    b.C->SetText("”Stray");
    // ScopeTexts copies each text together with its id and place, so later edits to the book do
    // not reach the check.
    const std::vector<TCheckedText> texts = ScopeTexts(b.P, b.One);
    ASSERT_EQ(texts.size(), 3u); // One, a, b
    EXPECT_EQ(texts[1].Id, b.A->Id());
    EXPECT_EQ(texts[1].Place, "One / a");
    EXPECT_EQ(texts[1].Text, b.A->Text());
    // The text is changed after copying, and the rows below still come from the copy.
    b.A->SetText("changed afterwards");
    const TTextCheckRows rows = CheckTexts(texts, tcDouble);
    ASSERT_EQ(rows.size(), 2u);
    // The first paragraph opens again in the next one, so it is continued; the second paragraph is
    // the last one, so it is unclosed.
    EXPECT_EQ(rows[0].Caption(), "One / a:  No closing ” (fine if the same person speaks on in the next "
                                 "paragraph)  —  “Hello,");
    EXPECT_EQ(rows[1].Caption(), "One / a:  " + DUnclosed + "  —  “Again");
}

TEST(TextTools, TidyingTouchesTextsInScopeOnly) {
    TBook b;
    b.A->SetText("a  b  ");
    // Notes are outside tidying, so these double and trailing spaces stay.
    b.A->SetNotes("notes  stay  ");
    b.B->SetText("tidy already");
    b.C->SetText("other  chapter");
    b.One->SetText("chapter  text");
    // The chapter's scope is One, a and b. a gives two places (a double run and trailing spaces),
    // One gives one, b gives none, and c lies outside the scope: 3 in all.
    const int total = TidyScope(b.P, b.One, All);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(b.A->Text(), "a b");
    EXPECT_EQ(b.A->Notes(), "notes  stay  ");
    EXPECT_EQ(b.One->Text(), "chapter text");
    EXPECT_EQ(b.C->Text(), "other  chapter");
    // TidySummary chooses "place" or "places" by the total, and uses its own sentence when the
    // total is 0.
    EXPECT_EQ(TidySummary(total, "chapter “One”"), "Tidied 3 places in chapter “One”.");
    EXPECT_EQ(TidySummary(1, "the whole book"), "Tidied 1 place in the whole book.");
    EXPECT_EQ(TidySummary(0, "scene “b”"), "There were no spaces to tidy in scene “b”.");
}

} // namespace
