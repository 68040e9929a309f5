// The writing aids' rules without a window: the words of a paragraph of
// markup and where they sit, judged by the real Hunspell dictionaries; the
// personal word list across a restart; the dictionary chosen for a locale; and
// curly quotes and dashes on tables of typed sequences.
#include "markup/msParagraphMarks.h"
#include "markup/msSmartTyping.h"
#include "model/msSafeFile.h"
#include "spelling/msSpelling.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// A refused word expected over `span` of the paragraph (marks it covers included).
struct TSpellCase {
    const char* Name;
    // The raw paragraph as stored, with its markup marks in place.
    QString Paragraph;
    std::vector<QString> Wrong; // spans in order, each found after the one before
};

// Renders each span as [start+len 'covered text' as 'word'], so that got and want compare as one
// string. A mismatch then prints every span of the case at once, and "none" stands for an empty
// list.
std::string Describe(const QString& para, const TWordSpans& spans) {
    std::string s;
    for (const TWordSpan& w : spans)
        s += "[" + std::to_string(w.Start) + "+" + std::to_string(w.Len) + " '" +
             para.mid(w.Start, w.Len).toStdString() + "' as '" + w.Word.toStdString() + "'] ";
    return s.empty() ? "none" : s;
}

// Spans are UTF-16 positions in the whole paragraph, and a span over marks keeps them (wo*rdd)
// while the word judged loses them. The expected results show several rules. Words with digits
// such as "2nd" are passed over. A hyphen splits a word. Apostrophes inside a word keep it whole.
// Picture lines, divider lines and empty paragraphs give no spans, even where the picture's file
// name is misspelt.
TEST(Spelling, RefusedWordsSitWhereTheMarkupHasThem) {
    TMsSpeller speller("en_US", "");
    // The stop here gives a hint, since every row below depends on the installed en_US dictionary.
    ASSERT_TRUE(speller.Available()) << "hunspell-en-us is missing";
    const QString divider = QString::fromStdString(DividerLine());
    const TSpellCase cases[] = {
        {"plain correct words", "The quick brown fox jumps.", {}},
        {"a misspelling", "Teh cat sat on the mat.", {"Teh"}},
        {"inside italics", "She *walkd* home alone.", {"walkd"}},
        {"split by markup", "A wo*rdd* split by a mark.", {"wo*rdd"}},
        {"bold and underline", "**Helo** and __wrld__ here", {"Helo", "wrld"}},
        {"inside a colour tag", "{red}Recieve{/red} the {=yellow}lettr{/=yellow}", {"Recieve", "lettr"}},
        {"after an emoji (two UTF-16 units)", "Emoji \U0001F600 befor the end", {"befor"}},
        {"between emoji", "\U0001F600gost\U0001F47B", {"gost"}},
        {"apostrophes inside words", "I don't know; she didn\u2019t say.", {}},
        {"curly quotes around words", "\u2018Hello,\u2019 said Jane. \"Yes.\"", {}},
        {"a possessive misspelt", "The wrold\u2019s end", {"wrold\u2019s"}},
        {"a centred line", "-> Chaptr One <-", {"Chaptr"}},
        {"a flush line with tabs", "\t\t<- Secnd line", {"Secnd"}},
        {"words with digits are not judged", "In 1812 the 2nd regimnt came", {"regimnt"}},
        {"a hyphen separates words", "well-knwn facts", {"knwn"}},
        {"a picture line", QString::fromStdString(PictureLine("sunsett beech.png")), {}},
        {"a divider line", divider, {}},
        {"an empty paragraph", "", {}},
    };
    for (const TSpellCase& c : cases) {
        TWordSpans want;
        // Searching on from the end of the previous span keeps the expected spans in order, even
        // when the same text appears twice.
        qsizetype from = 0;
        for (const QString& span : c.Wrong) {
            const qsizetype at = c.Paragraph.indexOf(span, from);
            ASSERT_GE(at, 0) << c.Name;
            TWordSpan w;
            // indexOf counts UTF-16 units, so the emoji rows, whose emoji are two units each,
            // check the offsets after a surrogate pair.
            w.Start = int32_t(at);
            w.Len = int32_t(span.size());
            w.Word = span;
            // The word judged is the covered text with asterisks dropped and the curly apostrophe
            // made straight, so "wrold’s" is asked as "wrold's".
            w.Word.remove(u'*');
            w.Word.replace(QChar(u'\u2019'), u'\'');
            want.push_back(w);
            from = at + span.size();
        }
        const TWordSpans got =
            Misspellings(c.Paragraph, [&](const QString& word) { return speller.IsCorrect(word); });
        EXPECT_EQ(Describe(c.Paragraph, got), Describe(c.Paragraph, want)) << c.Name;
    }
}

// Positions count from the start of the whole text, across line breaks, the empty line, the
// asterisks and the emoji, so mid on the text gives each bad word back.
TEST(Spelling, DocumentPositionsCountFromTheStartOfTheText) {
    TMsSpeller speller("en_US", "");
    const QString text = "Frist line\n\nA *secnd* \U0001F600 one\nlast wurd";
    const TWordSpans wrong =
        DocumentMisspellings(text, [&](const QString& word) { return speller.IsCorrect(word); });
    ASSERT_EQ(wrong.size(), 3u);
    EXPECT_EQ(text.mid(wrong[0].Start, wrong[0].Len), "Frist");
    EXPECT_EQ(text.mid(wrong[1].Start, wrong[1].Len), "secnd");
    EXPECT_EQ(text.mid(wrong[2].Start, wrong[2].Len), "wurd");
    // The seven are Frist, line, A, secnd, one, last and wurd; the emoji gives no word.
    EXPECT_EQ(speller.CachedWords(), 7); // every distinct word asked once
}

// Learned words go into the personal list file, while ignored words are held only by that speller
// object.
TEST(Spelling, LearnedWordsSurviveARestartAndIgnoredOnesDoNot) {
    TScratchDir dir;
    // The list lives inside the named folder, which nothing here creates beforehand.
    const std::string list = TMsSpeller::PersonalListName(dir / "settings");
    {
        TMsSpeller speller("en_US", list);
        EXPECT_FALSE(speller.IsCorrect("Pemberleyish"));
        EXPECT_FALSE(speller.IsCorrect("Longbournish"));
        speller.Learn("Pemberleyish");
        speller.Ignore("Longbournish");
        EXPECT_TRUE(speller.IsCorrect("Pemberleyish")); // the cached answer changed too
        EXPECT_TRUE(speller.IsCorrect("Longbournish"));
        // A word with a non-ASCII letter checks the list's text encoding on the round trip.
        speller.Learn("Meryton\u00E9e");
    }
    // One word per line, in sorted order (Meryton before Pemberley), although the words were
    // learned the other way round; the ignored word is absent.
    EXPECT_EQ(ReadAll(list), "Meryton\u00E9e\nPemberleyish\n");
    TMsSpeller again("en_US", list);
    EXPECT_TRUE(again.IsCorrect("Pemberleyish"));
    EXPECT_TRUE(again.IsCorrect("Meryton\u00E9e"));
    EXPECT_FALSE(again.IsCorrect("Longbournish"));
}

TEST(Spelling, AListThatCannotBeKeptIsAnErrorAndTheWordStaysAcceptedForTheRun) {
    TScratchDir dir;
    // A plain file sits where the list's folder would go, so the list cannot be written.
    WriteAll(dir / "blocker", "a file where the folder should be");
    TMsSpeller unreachable("en_US", TMsSpeller::PersonalListName(dir / "blocker"));
    EXPECT_THROW(unreachable.Learn("Netherfieldish"), std::runtime_error);
    // The Learn failed, yet the word stays accepted for the rest of this speller's life.
    EXPECT_TRUE(unreachable.IsCorrect("Netherfieldish"));

    // A list that cannot be read (here a folder where the file should be) is never written over.
    const std::string list = dir / "list";
    EnsureDir(list);
    WriteAll(list + "/kept.txt", "Darcyish\n");
    TMsSpeller unreadable("en_US", list);
    EXPECT_THROW(unreadable.Learn("Bingleyish"), ESpelling);
    EXPECT_TRUE(unreadable.IsCorrect("Bingleyish"));
    // Only the file that was already there remains, so the failed Learn left nothing in that
    // folder.
    EXPECT_EQ(ListDir(list), std::vector<std::string>{"kept.txt"});
}

// en_AU maps to the British dictionary. German, an empty locale and "C" fall back to en_US.
TEST(Spelling, TheDictionaryFollowsTheLocaleAndFallsBackToAmerican) {
    const struct {
        const char* Locale;
        const char* Language;
    } cases[] = {{"en_GB", "en_GB"}, {"en_US", "en_US"}, {"en_AU", "en_GB"},
                 {"de_DE", "en_US"}, {"", "en_US"},      {"C", "en_US"}};
    for (const auto& c : cases)
        EXPECT_EQ(TMsSpeller(c.Locale, "").Language(), QString(c.Language)) << c.Locale;
    // "colour" passes only in British English, which shows that the two locales load different
    // dictionaries.
    EXPECT_TRUE(TMsSpeller("en_GB", "").IsCorrect("colour"));
    EXPECT_FALSE(TMsSpeller("en_US", "").IsCorrect("colour"));

    TScratchDir empty;
    // The third argument is the dictionary folder; an empty one gives no dictionary at all.
    TMsSpeller none("en_US", "", empty.Path());
    EXPECT_FALSE(none.Available());
    EXPECT_TRUE(none.IsCorrect("wrold")); // nothing to judge with: nothing is underlined
    EXPECT_TRUE(none.Suggestions("wrold").isEmpty());
}

// The dictionaries a writer may choose, and a chosen name that could reach
// outside the folder ("../x") taken as no dictionary at all.
TEST(Spelling, TheInstalledDictionariesAreThoseOfTheFolder) {
    // Copies of the real en_GB files stand under other names. Only names that have both an .aff
    // and a .dic file and form a valid code are listed, in sorted order: "half" lacks its .aff,
    // and "bad name" has a space.
    TScratchDir dir;
    const std::string real = TMsSpeller::DefaultDictionaryFolder() + "/en_GB";
    for (const std::string name : {"fr_FR", "en_NZ", "de_DE_frami"}) {
        WriteAll(dir / (name + ".aff"), ReadFileBytes(real + ".aff"));
        WriteAll(dir / (name + ".dic"), ReadFileBytes(real + ".dic"));
    }
    WriteAll(dir / "half.dic", "1\nword\n"); // no .aff
    WriteAll(dir / "bad name.dic", "1\nword\n");
    WriteAll(dir / "bad name.aff", "SET UTF-8\n");
    EXPECT_EQ(TMsSpeller::InstalledDictionaries(dir.Path()), (QStringList{"de_DE_frami", "en_NZ", "fr_FR"}));
    EXPECT_EQ(TMsSpeller("fr_FR", "", dir.Path()).Language(), QString("fr_FR"));
    EXPECT_EQ(TMsSpeller("bad name", "", dir.Path()).Language(), QString());
    for (const char* code : {"../hunspell/en_GB", "/usr/share/hunspell/en_GB", "en GB", "en_GB\n"})
        EXPECT_FALSE(TMsSpeller::IsDictionaryCode(code)) << code;
    EXPECT_EQ(TMsSpeller("../hunspell/en_GB", "").Language(), QString("en_US"));
}

TEST(Spelling, SuggestionsComeFromTheDictionary) {
    TMsSpeller speller("en_US", "");
    EXPECT_TRUE(speller.Suggestions("recieve").contains("receive"));
    // The second argument caps the number of suggestions.
    EXPECT_LE(speller.Suggestions("wrold", 2).size(), 2);
}

// ---- curly quotes and dashes ----------------------------------------------------------

// Types each character of `keys` at the end of a paragraph, as the editor does.
QString TypeAll(const QString& keys, bool quotes, bool dashes) {
    // After each key, a substitution replaces the last Back characters with Text, so later keys
    // see text already changed. For example, "a--" becomes "a—", and a third hyphen then stays
    // plain, giving "a—-".
    QString para;
    for (QChar key : keys) {
        para += key;
        if (const auto s = SmartSubstitution(para, quotes, dashes))
            para = para.left(para.size() - s->Back) + s->Text;
    }
    return para;
}

// A quote after the start of the line, a space, a markup mark, a bracket, a dash or an opening
// quote opens; after letters or punctuation it closes. A spaced hyphen becomes an en dash and two
// hyphens an em dash, while the paragraph marks "<-", "->" and "<--" are left as typed.
TEST(SmartTyping, QuotesAndDashesBecomeCurlyAsTheyAreTyped) {
    const struct {
        const char* Name;
        QString Keys;
        QString Want;
    } cases[] = {
        {"a speech", "\"Hello,\" she said.", "\u201CHello,\u201D she said."},
        {"a speech later in the line", "She said \"no\" twice", "She said \u201Cno\u201D twice"},
        {"an apostrophe", "don't", "don\u2019t"},
        {"a word starting with an apostrophe", "'tis", "\u2018tis"},
        {"single quotes", "'Yes,' he said", "\u2018Yes,\u2019 he said"},
        {"quotes inside italics", "*\"Hi\"*", "*\u201CHi\u201D*"},
        {"a quote after a colour tag", "{red}\"Hi\"{/red}", "{red}\u201CHi\u201D{/red}"},
        {"a quote after a bracket", "(\"quoted\")", "(\u201Cquoted\u201D)"},
        {"nested quotes", "\"'Hi'\"", "\u201C\u2018Hi\u2019\u201D"},
        {"a quote after a dash", "wait--\"no\"", "wait\u2014\u201Cno\u201D"},
        {"two hyphens", "wait--what", "wait\u2014what"},
        {"three hyphens keep one", "a---b", "a\u2014-b"},
        {"a spaced hyphen", "one - two", "one \u2013 two"},
        {"a hyphenated word", "well-known", "well-known"},
        {"the flush mark stays", "<- flush", "<- flush"},
        {"the centred marks stay", "-> centred <-", "-> centred <-"},
        {"an arrow with two hyphens stays", "<--", "<--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeAll(c.Keys, true, true), c.Want) << c.Name;
}

// The quotes switch changes only quotes and the dashes switch only dashes, and with both off every
// key stays as typed.
TEST(SmartTyping, EachSwitchGovernsItsOwnCharacters) {
    EXPECT_EQ(TypeAll("\"a--b\"", false, true), "\"a\u2014b\"");
    EXPECT_EQ(TypeAll("\"a--b\"", true, false), "\u201Ca--b\u201D");
    EXPECT_EQ(TypeAll("\"a--b - c's\"", false, false), "\"a--b - c's\"");
}

} // namespace
