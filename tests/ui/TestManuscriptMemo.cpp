// The manuscript editor, driven offscreen as a writer types into it: what the
// layout draws for the markup, what is styled when, the found hit, undo, the
// clipboard, and positions in code points.
#include "WindowFixture.h"
#include "editor/ManuscriptLayout.h"
#include "editor/ManuscriptMemo.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msBookPaths.h"
#include "settings/msSettings.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace aq;

namespace {

// Decodes a UTF-8 literal into a QString explicitly, so the no-break spaces, box-drawing
// characters and emoji written in the tests arrive as the code points spelled in the source.
QString Q8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Reads the memo's text, held as UTF-8 in a std::string, back as UTF-16, so indexOf results are
// positions in the QTextDocument's own units.
QString TextOf(const TManuscriptMemo& memo) {
    return QString::fromStdString(memo.Text());
}

// The UTF-16 position of the first occurrence of needle (after skip characters).
int At(const TManuscriptMemo& memo, const QString& needle, int skip = 0) {
    // A missing needle gives -1 without skip added. So a failed search cannot turn into a valid
    // position such as 0. Example: At(memo, "word", 1) on "a *word* b" finds "word" at 3 and
    // returns 4, its 'o'.
    const int p = int(TextOf(memo).indexOf(needle));
    return p < 0 ? -1 : p + skip;
}

// Replaces the editor's cursor with one at a raw UTF-16 position, without any key handling, so a
// test can put the caret anywhere, even beside a hidden mark.
void PutCaret(TManuscriptMemo& memo, int position16) {
    QTextCursor c = memo.textCursor();
    c.setPosition(position16);
    memo.setTextCursor(c);
}

// Where the layout draws the caret at a position, in pixels from the line's left.
double XAt(TManuscriptMemo& memo, int position16) {
    const QTextBlock block = memo.document()->findBlock(position16);
    memo.document()->documentLayout()->blockBoundingRect(block); // lays the block out
    // lineForTextPosition wants a position relative to the block, hence the subtraction; without
    // the layout pass above, the block's QTextLayout may have no lines yet.
    const QTextLine line = block.layout()->lineForTextPosition(position16 - block.position());
    // The difference between two XAt values is the drawn width of the characters between them,
    // which is how the tests measure a hidden mark.
    return line.cursorToX(position16 - block.position());
}

// A format counts as hidden only when all four properties are set together: a fully transparent
// colour, stretch 1, and letter spacing of 1 percent. The last two squeeze the advance almost to
// nothing, so a format with only a transparent colour is not taken for hidden.
bool Hidden(const QTextCharFormat& f) {
    return f.foreground().color().alpha() == 0 && f.fontStretch() == 1 &&
           f.fontLetterSpacingType() == QFont::PercentageSpacing && f.fontLetterSpacing() == 1;
}

// A text of about the given number of words in paragraphs of fifty, with some
// italic and bold in every paragraph, as a long chapter has.
std::string LongText(int words) {
    std::string text;
    // Each pass writes one paragraph and advances w by fifty, so LongText(2000) gives 40
    // paragraphs. A count that is not a multiple of fifty rounds up: 120 gives passes at 0, 50 and
    // 100, three paragraphs.
    for (int w = 0; w < words; w += 50) {
        // Line feeds go only between paragraphs, so the text ends without an empty last paragraph.
        if (!text.empty()) text += '\n';
        // The paragraph opens with "She *walked* on", exactly 15 units, which later tests use to
        // put the caret just after "on".
        text += "She *walked* on, and **never** looked back";
        // The loop from 8 to 49 appends 42 copies of " word" after the opening sentence.
        for (int i = 8; i < 50; ++i)
            text += " word";
        text += '.';
    }
    return text;
}

// Snapshots the memo's restyle counters at construction, so each accessor reports only the
// immediate, delayed or full restyles done after that point.
struct TDelta {
    explicit TDelta(const TManuscriptMemo& memo) : Memo(memo), Before(memo.RestyleCounts()) {}
    int Immediate() const { return Memo.RestyleCounts().Immediate - Before.Immediate; }
    int Delayed() const { return Memo.RestyleCounts().Delayed - Before.Delayed; }
    int Full() const { return Memo.RestyleCounts().FullRestyles - Before.FullRestyles; }
    // A reference to the memo, so a TDelta must not be used after Make has replaced the memo it
    // watches.
    const TManuscriptMemo& Memo;
    TManuscriptMemo::TRestyleCounts Before;
};

} // namespace

// Each private slot is one Qt test. Make creates a fresh memo, and cleanup destroys it after every
// test function and data row, so no test sees another's text or undo history.
class TestManuscriptMemo : public QObject {
    Q_OBJECT

    std::unique_ptr<TManuscriptMemo> Memo;
    // One temporary directory for the whole run, used as HOME and as the config location, so
    // anything the code under test writes under those paths ends up there.
    QTemporaryDir Home;

    // Sizing and showing come before SetText, so the viewport already has its 600 by 400 size when
    // the text arrives. The checks on divider fitting and centring measure against that viewport.
    TManuscriptMemo& Make(const std::string& text) {
        Memo = std::make_unique<TManuscriptMemo>();
        Memo->resize(600, 400);
        Memo->show();
        Memo->SetText(text);
        return *Memo;
    }

private slots:
    // Sets the environment once, before any memo is made, so paths derived from HOME or
    // XDG_CONFIG_HOME during the tests resolve inside the temporary directory.
    void initTestCase() {
        // If the directory could not be made, both variables would point at an empty path, so the
        // run stops here.
        QVERIFY(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
    }

    // Destroying the memo here also ends its timers, so none of them fires into the next test.
    void cleanup() { Memo.reset(); }

    // Each row gives the markup and the formats expected on its inner "word". colour and highlight
    // are indices into TextColourRGB and HighlightRGB, and 0 means no brush property at all.
    void inlineFormatsFollowTheMarkup_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("highlight");
        QTest::newRow("italic") << "a *word* b" << true << false << false << 0 << 0;
        QTest::newRow("bold") << "a **word** b" << false << true << false << 0 << 0;
        QTest::newRow("bold italic") << "a ***word*** b" << true << true << false << 0 << 0;
        QTest::newRow("underline") << "a __word__ b" << false << false << true << 0 << 0;
        QTest::newRow("colour") << "a {blue}word{/blue} b" << false << false << false << 2 << 0;
        QTest::newRow("highlight") << "a {=pink}word{/=pink} b" << false << false << false << 0 << 3;
        QTest::newRow("all at once") << "a {=yellow}{red}__***word***__{/red}{/=yellow} b" << true << true
                                     << true << 1 << 1;
        // A lone asterisk has no partner, so nothing after it is styled and the asterisk itself
        // stays plain text.
        QTest::newRow("unpaired stays plain") << "a *word b" << false << false << false << 0 << 0;
    }

    void inlineFormatsFollowTheMarkup() {
        QFETCH(QString, markup);
        QFETCH(bool, italic);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(int, colour);
        QFETCH(int, highlight);
        TManuscriptMemo& memo = Make(markup.toStdString());
        // At(..., 1) lands one unit into "word", on a styled character rather than on the boundary
        // next to a mark.
        const QTextCharFormat f = memo.FormatAt(At(memo, "word", 1));
        QCOMPARE(f.fontItalic(), italic);
        QCOMPARE(f.fontWeight() == QFont::Bold, bold);
        QCOMPARE(f.fontUnderline(), underline);
        // No colour must mean no ForegroundBrush property, not merely a brush in the default
        // colour; the same rule holds for the highlight's BackgroundBrush.
        QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush), colour != 0);
        if (colour) QCOMPARE(f.foreground().color(), RGBColour(TextColourRGB[colour]));
        QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush), highlight != 0);
        if (highlight) QCOMPARE(f.background().color(), RGBColour(HighlightRGB[highlight]));
        // The text beside the formatted word is plain.
        QVERIFY(!memo.FormatAt(At(memo, "b")).fontItalic());
        QCOMPARE(memo.FormatAt(At(memo, "b")).fontWeight() == QFont::Bold, false);
    }

    void typedTextDoesNotInheritTheFormatBesideIt() {
        TManuscriptMemo& memo = Make("a *word* b");
        // The caret goes just after the closing asterisk. There a plain QTextEdit would give new
        // text the format of the character before it, which here is the hidden mark.
        PutCaret(memo, At(memo, "* b", 1));
        QTest::keyClicks(&memo, "s");
        QCOMPARE(TextOf(memo), QString("a *word*s b"));
        // The new 's' is neither italic nor hidden, while the closing asterisk before it stays
        // hidden.
        QVERIFY(!memo.FormatAt(At(memo, "s ")).fontItalic());
        QVERIFY(!Hidden(memo.FormatAt(At(memo, "s "))));
        QVERIFY(Hidden(memo.FormatAt(At(memo, "*s"))));
        // Just after the opening asterisk the letter falls inside the pair, so the test expects it
        // to be italic with the rest of the word.
        PutCaret(memo, At(memo, "*word", 1));
        QTest::keyClicks(&memo, "x");
        QVERIFY(memo.FormatAt(At(memo, "xword")).fontItalic());
    }

    void marksAreHiddenOrShownDimmed() {
        TManuscriptMemo& memo = Make("<- She *ran* home.\n-> *Title* <-");
        // star is the asterisk before "ran" (position 7), arrow the flush "<-" at 0, and centred
        // the "->" that starts the second paragraph.
        const int star = At(memo, "*ran"), arrow = At(memo, "<-"), centred = At(memo, "-> ");
        // star+4 is the asterisk closing "ran" and arrow+2 the space after the flush arrow.
        // centred+3 is the asterisk opening "Title", so the space after a paragraph mark is hidden
        // with it.
        for (int p : {star, star + 4, arrow, arrow + 2, centred, centred + 3})
            QVERIFY2(Hidden(memo.FormatAt(p)), qPrintable(QString::number(p)));
        // star+1 is the 'r', which stays visible.
        QVERIFY(!Hidden(memo.FormatAt(star + 1)));
        // Hidden marks take next to no room, and the line keeps its height.
        QVERIFY(XAt(memo, star + 1) - XAt(memo, star) < 0.5);
        // The visible 'r' is more than two pixels wide, which shows the measurement above is
        // meaningful.
        QVERIFY(XAt(memo, star + 2) - XAt(memo, star + 1) > 2);

        // Showing the marks draws them in the mark colour and gives the asterisk a real width
        // again. The inline styling stays, so the 'r' is still italic.
        memo.SetShowMarks(true);
        for (int p : {star, arrow, centred}) {
            const QTextCharFormat f = memo.FormatAt(p);
            QVERIFY(!Hidden(f));
            QCOMPARE(f.foreground().color(), MarkColour());
        }
        QVERIFY(XAt(memo, star + 1) - XAt(memo, star) > 2);
        QVERIFY(memo.FormatAt(star + 1).fontItalic());
    }

    void paragraphStylesFollowTheKinds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paragraph");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("indent");  // first line, relative to the margin
        QTest::addColumn<double>("margin");  // wrapped lines
        QTest::addColumn<int>("hangDigits"); // added to the margin (and taken from the indent)
        QTest::addColumn<double>("spacing"); // above and below
        // Alignments are compared as ints after masking to the horizontal bits, so vertical flags
        // cannot affect the result.
        const int left = int(Qt::AlignLeft), centre = int(Qt::AlignHCenter);
        // A normal paragraph has a first-line indent of 28 and no margin.
        QTest::newRow("normal") << "Text." << 0 << left << 28.0 << 0.0 << 0 << 0.0;
        QTest::newRow("flush") << "<- Text." << 0 << left << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("centred") << "-> Title <-" << 0 << centre << 0.0 << 0.0 << 0 << 0.0;
        // paragraph picks the block to check. Here it is block 1, the "* * *" break, which is
        // centred.
        QTest::newRow("break line centred") << "Text.\n* * *\nNext." << 1 << centre << 0.0 << 0.0 << 0 << 0.0;
        // A "#" line and an empty line precede the title. Block 4, the paragraph after the title,
        // is expected flush with no indent.
        QTest::newRow("after a break flush")
            << "Text.\n#\n\n-> Title <-\nNext." << 4 << left << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("picture centred")
            << Q8("\u25A3 Picture: Map") << 0 << centre << 0.0 << 0.0 << 0 << 0.0;
        // The divider paragraph alone gets spacing, 6 above and 6 below.
        QTest::newRow("divider") << QString::fromStdString(DividerLine()) << 0 << left << 0.0 << 0.0 << 0
                                 << 6.0;
        // A margin of 36 with an indent of -36 puts the first line back at the left edge, where
        // the tab character itself stands, while wrapped lines start 36 in. Each tab is worth 36:
        // two give 72, three give 108.
        QTest::newRow("one tab: the tab indents") << "\tQuoted." << 0 << left << -36.0 << 36.0 << 0 << 0.0;
        QTest::newRow("flush tabs") << "\t\t<- Quoted." << 0 << left << -72.0 << 72.0 << 0 << 0.0;
        // Three tabs give 108, and the two-digit number adds its hang on top of that.
        QTest::newRow("tabs and a list number hang")
            << "\t\t\t12. A list item." << 0 << left << -108.0 << 108.0 << 2 << 0.0;
        // A four-digit number gets no hang, so only the tabs count.
        QTest::newRow("four digits do not hang")
            << "\t\t\t1234. Item." << 0 << left << -108.0 << 108.0 << 0 << 0.0;
        // Ten tabs are treated as eight: 8 × 36 = 288.
        QTest::newRow("more than eight tabs count as eight")
            << "\t\t\t\t\t\t\t\t\t\tDeep." << 0 << left << -288.0 << 288.0 << 0 << 0.0;
    }

    void paragraphStylesFollowTheKinds() {
        QFETCH(QString, text);
        QFETCH(int, paragraph);
        QFETCH(int, alignment);
        QFETCH(double, indent);
        QFETCH(double, margin);
        QFETCH(int, hangDigits);
        QFETCH(double, spacing);
        TManuscriptMemo& memo = Make(text.toStdString());
        double hang = 0;
        // The hang is the width of the number, its full stop and the space after it. For two
        // digits, the advance of "00. 0" minus that of "0" is the advance of "00. ", measured in
        // the memo's own font.
        if (hangDigits > 0) {
            const QFontMetricsF m(memo.font());
            hang = m.horizontalAdvance(QString(hangDigits, u'0') + ". 0") - m.horizontalAdvance("0");
        }
        const QTextBlockFormat f = memo.ParagraphFormat(paragraph);
        QCOMPARE(int(f.alignment() & Qt::AlignHorizontal_Mask), alignment);
        // The first line starts at margin plus indent, which the hang leaves where it was. Wrapped
        // lines move right by the hang, so they line up with the text after the number.
        QCOMPARE(f.textIndent(), indent - hang);
        QCOMPARE(f.leftMargin(), margin + hang);
        QCOMPARE(f.topMargin(), spacing);
        QCOMPARE(f.bottomMargin(), spacing);
    }

    void dividerLinesAreGreyAndFitTheWidth() {
        const std::string divider = DividerLine();
        TManuscriptMemo& memo = Make("Text.\n" + divider + "\nMore.");
        // The divider is drawn in the mark colour, with absolute letter spacing equal to the value
        // DividerKern reports.
        const QTextCharFormat f = memo.FormatAt(At(memo, Q8("\u2500")));
        QCOMPARE(f.foreground().color(), MarkColour());
        QCOMPARE(f.fontLetterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(f.fontLetterSpacing(), memo.DividerKern());
        // The fitted line ends close to the right edge.
        const int start = At(memo, Q8("\u2500"));
        // This is the caret position after 30 divider characters. The test expects it past 85
        // percent of the viewport width but more than 8 pixels short of the right edge.
        const double right = XAt(memo, start + 30);
        QVERIFY2(right > memo.viewport()->width() * 0.85 && right < memo.viewport()->width() - 8,
                 qPrintable(QString::number(right)));

        // With fitting off, the letter-spacing property is removed entirely rather than set to
        // zero.
        memo.SetFitDividers(false);
        QVERIFY(!memo.FormatAt(start).hasProperty(QTextFormat::FontLetterSpacing));
    }

    void resizingRefitsOnlyTheDividers() {
        const std::string divider = DividerLine();
        std::string text = LongText(2000);
        // Two dividers separated by long text, so a refit that touches only the divider paragraphs
        // can be told apart from a full restyle by the counters.
        text += "\n" + divider + "\n" + LongText(2000) + "\n" + divider + "\nEnd.";
        TManuscriptMemo& memo = Make(text);
        const int start = At(memo, Q8("\u2500"));
        const double before = memo.FormatAt(start).fontLetterSpacing();
        memo.resize(800, 400);
        // processEvents delivers the resize. The test then calls the style timer's handler itself
        // instead of waiting for the timer.
        QCoreApplication::processEvents();
        // The delta starts after the resize, so it counts only what the timer handler does.
        TDelta delta(memo);
        memo.StyleTimerTimer();
        QCOMPARE(delta.Full(), 0);
        // Two delayed restyles, matching the two divider paragraphs, and no full one.
        QCOMPARE(delta.Delayed(), 2);
        // A wider viewport needs more spacing between the characters, and the new value equals
        // DividerKern read after the resize.
        QVERIFY(memo.FormatAt(start).fontLetterSpacing() > before);
        QCOMPARE(memo.FormatAt(start).fontLetterSpacing(), memo.DividerKern());
    }

    void enterInsideFormattedTextStylesBothParagraphsAtOnce() {
        TManuscriptMemo& memo = Make("Before *italic* after, and **bold** end.");
        TDelta delta(memo);
        PutCaret(memo, At(memo, "*italic"));
        QTest::keyClick(&memo, Qt::Key_Return);
        QCOMPARE(memo.document()->blockCount(), 2);
        // Return splits the paragraph, and both halves are restyled immediately, one immediate
        // restyle each, without waiting for the timer.
        QCOMPARE(delta.Immediate(), 2);
        const int star = At(memo, "*italic");
        QVERIFY(Hidden(memo.FormatAt(star)));
        QVERIFY(memo.FormatAt(star + 1).fontItalic());
        QVERIFY(Hidden(memo.FormatAt(At(memo, "**bold"))));
        QCOMPARE(memo.FormatAt(At(memo, "bold")).fontWeight(), int(QFont::Bold));

        // Split inside the italic: neither half has a pair, both show their asterisk.
        PutCaret(memo, At(memo, "alic"));
        QTest::keyClick(&memo, Qt::Key_Return);
        QVERIFY(!Hidden(memo.FormatAt(At(memo, "*ital"))));
        QVERIFY(!memo.FormatAt(At(memo, "ital")).fontItalic());
        // At(..., "alic*", 4) is the closing asterisk. It is shown now that its opening partner is
        // in another paragraph.
        QVERIFY(!Hidden(memo.FormatAt(At(memo, "alic*", 4))));
        // No full restyle was needed for either split.
        QCOMPARE(delta.Full(), 0);
    }

    void replaceTextMakesOneMinimalChangeAndKeepsTheView() {
        std::string text = LongText(10000);
        TManuscriptMemo& memo = Make(text);
        QScrollBar* bar = memo.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int top = bar->value();
        QVERIFY(top > 0);
        // The change lies in the last quarter of the text, far from the middle the view was
        // scrolled to. An unchanged scroll value shows that the replacement did not move the view.
        const size_t where = text.find("never", text.size() * 3 / 4);
        std::string changed = text;
        // where is a byte offset into the std::string. It is also a valid UTF-16 position only
        // because LongText is all ASCII. "never" (5 units) becomes "*always*" (8 units).
        changed.replace(where, 5, "*always*");
        QSignalSpy changes(memo.document(), &QTextDocument::contentsChange);
        QSignalSpy texts(&memo, &QTextEdit::textChanged);
        TDelta delta(memo);
        memo.ReplaceText(changed);
        QCOMPARE(memo.Text(), changed);
        QCOMPARE(changes.size(), 1);
        // contentsChange carries the position, the characters removed and the characters added. A
        // single signal with (where, 5, 8) shows that only the differing span was replaced, not
        // the whole text.
        QCOMPARE(changes[0], (QVariantList{int(where), 5, 8}));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(bar->value(), top);
        QCOMPARE(delta.Full(), 0);
        // Exactly one delayed restyle, for the edited paragraph's surroundings, and no full
        // restyle.
        QCOMPARE(delta.Delayed(), 1);
        QVERIFY(memo.FormatAt(int(where) + 1).fontItalic());

        // A surrogate pair is never split: the two faces share their first unit.
        Make(Q8("a\U0001F600b").toStdString()).ReplaceText(Q8("a\U0001F601b").toStdString());
        QCOMPARE(TextOf(*Memo), Q8("a\U0001F601b"));
        QSignalSpy pair(Memo->document(), &QTextDocument::contentsChange);
        Memo->ReplaceText(Q8("a\U0001F602b").toStdString());
        QCOMPARE(pair.size(), 1);
        // Comparing UTF-16 units alone would report (2, 1, 1), changing only the second unit.
        // Instead, position 1 with both units removed and two added shows the whole pair was
        // replaced.
        QCOMPARE(pair[0], (QVariantList{1, 2, 2}));
    }

    void positionsAreCodePointsAroundAnEmoji() {
        TManuscriptMemo& memo = Make(Q8("a\U0001F600b *cd* e").toStdString());
        // In code points the text is a0, face1, b2, space3, *4, c5, d6, *7. In UTF-16 the face
        // takes units 1 and 2, so the 'b' is unit 3.
        memo.SetSelection(2, 1); // the b
        QCOMPARE(memo.textCursor().selectionStart(), 3);
        QCOMPARE(memo.textCursor().selectionEnd(), 4);
        // SelStart and SelLength convert the UTF-16 selection back to code points.
        QCOMPARE(memo.SelStart(), 2);
        QCOMPARE(memo.SelLength(), 1);
        memo.SetSelection(1, 2); // the face and the b
        QCOMPARE(memo.textCursor().selectedText(), Q8("\U0001F600b"));
        QCOMPARE(memo.SelLength(), 2);

        // Code points 5 and 6 ("cd") are UTF-16 units 6 and 7.
        memo.ShowFound(5, 2); // cd
        QVERIFY(memo.FoundAtCaret());
        // The caret is placed at the hit's start, UTF-16 6.
        QCOMPARE(memo.textCursor().position(), 6);
        // Both found characters get the found colours and keep their italic. Unit 8, the closing
        // asterisk, gets no background.
        QCOMPARE(memo.FormatAt(6).background().color(), FoundBackground());
        QCOMPARE(memo.FormatAt(7).foreground().color(), FoundForeground());
        QVERIFY(memo.FormatAt(6).fontItalic());
        QVERIFY(!memo.FormatAt(8).hasProperty(QTextFormat::BackgroundBrush));
        // ClearFound(true), with the caret still at the hit, leaves the hit selected (code points
        // 5, length 2) and removes its highlight.
        memo.ClearFound(true);
        QCOMPARE(memo.SelStart(), 5);
        QCOMPARE(memo.SelLength(), 2);
        QVERIFY(!memo.FormatAt(6).hasProperty(QTextFormat::BackgroundBrush));
    }

    void aFoundHitEndsAtTheFirstChange() {
        // The hit sits between two long stretches of text, so ending it can be shown to restyle
        // only a little.
        TManuscriptMemo& memo = Make(LongText(500) + "\nThe hit is here.\n" + LongText(500));
        const int hit = At(memo, "hit");
        memo.ShowFound(hit, 3);
        QCOMPARE(memo.FormatAt(hit).background().color(), FoundBackground());
        TDelta delta(memo);
        // Typing is the first change after the hit was shown, so the found highlight ends at once.
        QTest::keyClicks(&memo, "x");
        QVERIFY(!memo.FoundAtCaret());
        QVERIFY(!memo.FormatAt(hit + 1).hasProperty(QTextFormat::BackgroundBrush));
        memo.StyleTimerTimer();
        QCOMPARE(delta.Full(), 0);
        // At most two partial restyles in all, and none full.
        QVERIFY(delta.Immediate() + delta.Delayed() <= 2);

        // Ended by the program after the writer moved on: the caret stays where it is.
        memo.ShowFound(hit, 3);
        PutCaret(memo, 2);
        memo.ClearFound(true);
        // The caret had moved away from the hit, so ClearFound(true) selects nothing and leaves
        // the caret at 2.
        QVERIFY(!memo.textCursor().hasSelection());
        QCOMPARE(memo.textCursor().position(), 2);
        QVERIFY(!memo.FormatAt(hit).hasProperty(QTextFormat::BackgroundBrush));
    }

    void revealAtCursorShowsTheMarksOfTheCaretsParagraph() {
        TManuscriptMemo& memo = Make("One *a*.\nTwo *b*.");
        // The window must be active and the memo focused, because the reveal applies only while
        // the memo has focus, as the clearFocus check at the end shows.
        QApplication::setActiveWindow(&memo);
        memo.setFocus();
        QTRY_VERIFY(memo.hasFocus());
        memo.SetRevealAtCursor(true);
        // The caret starts at 0, so only the first paragraph's marks are revealed.
        QVERIFY(!Hidden(memo.FormatAt(At(memo, "*a"))));
        QVERIFY(Hidden(memo.FormatAt(At(memo, "*b"))));
        PutCaret(memo, At(memo, "Two"));
        // The reveal follows the caret only once the caret timer's handler runs, and the test
        // calls that handler directly.
        memo.CaretTimerTimer();
        QVERIFY(Hidden(memo.FormatAt(At(memo, "*a"))));
        QVERIFY(!Hidden(memo.FormatAt(At(memo, "*b"))));
        // Losing focus hides the caret paragraph's marks again.
        memo.clearFocus();
        QVERIFY(Hidden(memo.FormatAt(At(memo, "*b"))));
    }

    void aFloatingWindowIsMovedOffTheHit() {
        TManuscriptMemo& memo = Make(LongText(500));
        memo.move(100, 100);
        QWidget finder;
        finder.resize(200, 100);
        finder.show();
        // The hit rectangle is built from the caret rectangle at position 10, mapped from the
        // viewport to global coordinates. It uses the same 10 that is passed to MoveWindowClear.
        QTextCursor c(memo.document());
        c.setPosition(10);
        const QRect caret = memo.cursorRect(c);
        const QRect hit(memo.viewport()->mapToGlobal(caret.topLeft()), caret.size());
        // Placing the finder 50 to the left of and 30 above the hit makes its 200 by 100 frame
        // cover it.
        finder.move(hit.left() - 50, hit.top() - 30);
        QVERIFY(finder.frameGeometry().intersects(hit));
        MoveWindowClear(&memo, 10, 5, &finder);
        // After the move, the finder stays clear of the hit even when the hit is widened by 8
        // horizontally and 6 vertically.
        QVERIFY(!finder.frameGeometry().intersects(hit.adjusted(-8, -6, 8, 6)));
        const QPoint away = finder.pos();
        MoveWindowClear(&memo, 10, 5, &finder); // not in the way: stays
        QCOMPARE(finder.pos(), away);
        const QPoint own = memo.pos();
        MoveWindowClear(&memo, 10, 5, &memo); // the hit is in the window's own view
        QCOMPARE(memo.pos(), own);
    }

    void settersClampTheirValues_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("kept");
        // Line spacing is a percentage kept within 100 to 300. A block indent of 0 becomes 4, and
        // a negative first-line indent becomes 0.
        QTest::newRow("line spacing too small") << "LineSpacing" << 50 << 100;
        QTest::newRow("line spacing too large") << "LineSpacing" << 400 << 300;
        QTest::newRow("line spacing in range") << "LineSpacing" << 150 << 150;
        QTest::newRow("block indent zero") << "BlockIndent" << 0 << 4;
        QTest::newRow("block indent in range") << "BlockIndent" << 20 << 20;
        QTest::newRow("first line indent negative") << "FirstLineIndent" << -5 << 0;
        QTest::newRow("first line indent") << "FirstLineIndent" << 12 << 12;
    }

    void settersClampTheirValues() {
        QFETCH(QString, property);
        QFETCH(int, value);
        QFETCH(int, kept);
        TManuscriptMemo& memo = Make("Text.\n\tQuoted.");
        if (property == "LineSpacing") {
            memo.SetLineSpacing(value);
            QCOMPARE(memo.LineSpacing(), kept);
            const QTextBlockFormat f = memo.ParagraphFormat(0);
            // At exactly 100, lineHeight stays 0, the block format's unset value, so single
            // spacing adds no property. Above 100 it is the percentage itself.
            QCOMPARE(f.lineHeight(), kept > 100 ? double(kept) : 0.0);
        } else if (property == "BlockIndent") {
            memo.SetBlockIndent(value);
            QCOMPARE(memo.BlockIndent(), kept);
            // Paragraph 1 begins with a tab, so its left margin is one block indent, and the tab
            // stop distance follows the same value.
            QCOMPARE(memo.ParagraphFormat(1).leftMargin(), double(kept));
            QCOMPARE(memo.tabStopDistance(), double(kept));
        } else {
            memo.SetFirstLineIndent(value);
            QCOMPARE(memo.FirstLineIndent(), kept);
            QCOMPARE(memo.ParagraphFormat(0).textIndent(), double(kept));
        }
    }

    void unchangedPropertiesDoNotRestyle() {
        TManuscriptMemo& memo = Make("Text.");
        TDelta delta(memo);
        // Each setter receives the value it already holds, so none of them restyles.
        memo.SetLineSpacing(100);
        memo.SetFirstLineIndent(28);
        memo.SetShowMarks(false);
        QCOMPARE(delta.Full(), 0);
        memo.SetLineSpacing(50); // clamped to the value it has
        QCOMPARE(delta.Full(), 0);
        // Only a real change restyles, and then with a single full restyle.
        memo.SetShowMarks(true);
        QCOMPARE(delta.Full(), 1);
    }

    void undoAndRedoSurviveARestyle() {
        TManuscriptMemo& memo = Make("One *two* three.\nFour.");
        PutCaret(memo, At(memo, " three"));
        QTest::keyClicks(&memo, " and a half");
        memo.StyleTimerTimer(); // block formats are set again
        QCOMPARE(TextOf(memo), QString("One *two* and a half three.\nFour."));
        QVERIFY(memo.CanUndo());
        // Ctrl+Z takes back the whole typed run of eleven characters in one step, even though a
        // restyle rewrote block formats in between. After it, no undo step is left.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier); // the run goes in one step
        QCOMPARE(TextOf(memo), QString("One *two* three.\nFour."));
        QVERIFY(!memo.CanUndo());
        // Another restyle runs before the redo, and the redo step must survive it.
        memo.StyleTimerTimer();
        QVERIFY(memo.CanRedo());
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(TextOf(memo), QString("One *two* and a half three.\nFour."));
        // The redo restores the text, and "two" is italic again.
        QVERIFY(memo.FormatAt(At(memo, "two")).fontItalic());
    }

    void typingRunsEndAtJumpsAndOtherEdits() {
        TManuscriptMemo& memo = Make("abc\ndef");
        PutCaret(memo, 3);
        QTest::keyClicks(&memo, "xy");
        QTest::keyClick(&memo, Qt::Key_Backspace); // still the same run
        // Return, and the 'z' after it, still belong to the run. The second undo below takes back
        // everything from "xy" to "z" at once.
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "z");
        PutCaret(memo, 0); // a jump
        QTest::keyClicks(&memo, "q");
        QCOMPARE(TextOf(memo), QString("qabcx\nz\ndef"));
        memo.Undo();
        QCOMPARE(TextOf(memo), QString("abcx\nz\ndef"));
        memo.Undo();
        QCOMPARE(TextOf(memo), QString("abc\ndef"));
        // Undoing the run puts the caret back at 3, where the run began.
        QCOMPARE(memo.textCursor().position(), 3);
        memo.Redo();
        // Two redos replay both steps in order.
        memo.Redo();
        QCOMPARE(TextOf(memo), QString("qabcx\nz\ndef"));

        // A paste is a step of its own, and undoing it gives the replaced words back selected.
        memo.SetSelection(0, 4);
        QApplication::clipboard()->setText("Q");
        memo.paste();
        // The 'r' typed right after the paste is a step of its own, so the first undo removes only
        // the 'r'.
        QTest::keyClicks(&memo, "r");
        memo.Undo();
        QCOMPARE(TextOf(memo), QString("Qx\nz\ndef"));
        memo.Undo();
        QCOMPARE(TextOf(memo), QString("qabcx\nz\ndef"));
        QCOMPARE(memo.textCursor().selectedText(), QString("qabc"));
        // ForgetUndo empties both the undo and the redo history.
        memo.ForgetUndo();
        QVERIFY(!memo.CanUndo() && !memo.CanRedo());
    }

    void pasteTakesPlainTextWithParagraphs_data() {
        QTest::addColumn<QString>("pasted");
        // Each row spells the same two lines with a different break, and every form must become
        // one paragraph break.
        QTest::newRow("LF") << "one\ntwo";
        QTest::newRow("CR LF") << "one\r\ntwo";
        QTest::newRow("CR") << "one\rtwo";
        QTest::newRow("line separator") << Q8("one\u2028two");
        QTest::newRow("paragraph separator") << Q8("one\u2029two");
    }

    void pasteTakesPlainTextWithParagraphs() {
        QFETCH(QString, pasted);
        // The brackets around the caret show where the paste lands and that nothing around it is
        // lost.
        TManuscriptMemo& memo = Make("[]");
        PutCaret(memo, 1);
        auto* data = new QMimeData;
        // The clipboard offers bold HTML besides the plain text, and the memo must take only the
        // text.
        data->setHtml("<b>one</b>");
        data->setText(pasted);
        // The clipboard takes ownership of the QMimeData given to setMimeData.
        QApplication::clipboard()->setMimeData(data);
        QVERIFY(memo.canPaste());
        memo.paste();
        QCOMPARE(TextOf(memo), QString("[one\ntwo]"));
        QCOMPARE(memo.document()->blockCount(), 2);
        // Position 2 is the 'n' of "one", which the HTML would have made bold.
        QVERIFY(memo.FormatAt(2).fontWeight() != QFont::Bold);
        auto* image = new QMimeData;
        image->setImageData(QImage(2, 2, QImage::Format_RGB32));
        QApplication::clipboard()->setMimeData(image);
        // Data holding only an image is refused by canPaste, and a paste leaves the text as it
        // was.
        QVERIFY(!memo.canPaste());
        memo.paste();
        QCOMPARE(TextOf(memo), QString("[one\ntwo]"));
    }

    void copyGivesTheMarkupAsPlainText() {
        TManuscriptMemo& memo = Make(Q8("-> *Title* <-\nShe\u00a0ran.").toStdString());
        // 17 code points cover the title line (13), its line break and "She", ending before the
        // no-break space.
        memo.SetSelection(0, 17);
        memo.copy();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        // The copy keeps the arrows and asterisks as written, separates paragraphs with a line
        // feed, and offers no HTML.
        QCOMPARE(copied->text(), Q8("-> *Title* <-\nShe"));
        QVERIFY(!copied->hasHtml());
    }

    // The writer edits what they see: the caret never stands inside a hidden
    // paragraph mark, whatever puts it there, and no edit leaves part of one.
    // Each case is a script of steps: keys ("C-Home", "S-Left", "BS", "Ret"...),
    // "caret:N" (a UTF-16 position), "click:N" and "drop:N:text" (at the left
    // edge of paragraph N), "type:text" and "paste:text".
    void editsGoAroundHiddenMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* text, QStringList steps, const char* expected) {
            QTest::newRow(name) << Q8(text) << steps << Q8(expected);
        };
        // Typing at once lands after the hidden flush mark, not before it.
        row("a new scene, at once", "<- It was late.", {"type:So "}, "<- So It was late.");
        row("Ctrl+Home", "<- It was late.", {"C-End", "C-Home", "type:So "}, "<- So It was late.");
        row("Home in a flush paragraph", "One.\n<- Two.", {"C-End", "Home", "type:x"}, "One.\n<- xTwo.");
        row("Home in a centred title", "-> Title <-\nText", {"caret:6", "Home", "type:x"},
            "-> xTitle <-\nText");
        row("after the tabs of an indent", "\t<- Indented", {"C-Home", "type:x"}, "\t<- xIndented");
        row("a click at the left edge", "One.\n<- Two.", {"click:1", "type:x"}, "One.\n<- xTwo.");
        row("End of a centred title", "-> Title <-\nText", {"C-Home", "End", "type:x"}, "-> Titlex <-\nText");
        row("Right from a title's end", "-> Title <-\n<- Text", {"C-Home", "End", "Right", "type:x"},
            "-> Title <-\n<- xText");
        // caret:7 is the start of "Two", just after the hidden "<- ". Left skips the mark and the
        // line feed and lands at the end of "One".
        row("Left from a text's start", "One\n<- Two", {"caret:7", "Left", "type:x"}, "Onex\n<- Two");
        row("Shift+Home, then typing", "<- Gone", {"C-End", "S-Home", "type:Kept"}, "<- Kept");
        // Select All replaces everything except the first paragraph's mark, so "<- x" is left.
        row("Select All, then typing", "<- One\n-> Two <-\nThree", {"C-A", "type:x"}, "<- x");
        // Select All then Delete keeps the title's two marks with their spaces, leaving "->  <-".
        row("Select All, then Delete", "-> Title <-\n<- One", {"C-A", "Del"}, "->  <-");
        row("Backspace at a text's start joins", "One\n<- Two", {"caret:7", "BS"}, "OneTwo");
        // caret:12 is the start of "Text". Backspace joins it into the title, and the title's
        // closing mark moves to the end.
        row("Backspace after a centred title", "-> Title <-\nText", {"caret:12", "BS"}, "-> TitleText <-");
        // At the very start, behind a hidden mark, neither Backspace nor Ctrl+Backspace deletes
        // anything.
        row("Backspace at the very start", "<- One", {"C-Home", "BS", "C-BS"}, "<- One");
        // Three Backspaces delete "One", and the fourth stops at the mark, leaving "<- ".
        row("Backspace within a flush text", "<- One", {"C-End", "BS", "BS", "BS", "BS"}, "<- ");
        row("Delete before a flush paragraph", "One\n<- Two", {"caret:3", "Del"}, "OneTwo");
        row("Delete at a centred title's end", "-> Title <-\nText", {"C-Home", "End", "Del"},
            "-> TitleText <-");
        // caret:11 is the start of "Three". Ctrl+Backspace removes the line feed together with the
        // hidden mark behind it.
        row("Ctrl+Backspace at a text's start", "One two\n<- Three", {"caret:11", "C-BS"}, "One twoThree");
        row("a selection over the line feed", "One\n<- Two", {"caret:7", "S-Left", "Del"}, "OneTwo");
        row("Return at a flush text's start", "<- It was", {"C-Home", "Ret", "type:x"}, "\n<- xIt was");
        row("Return at a title's end", "-> Title <-", {"C-Home", "End", "Ret", "type:x"}, "-> Title <-\nx");
        // Return inside a title splits it into two titles, each with both arrows, and the typed x
        // lands after the new opening mark.
        row("Return inside a title", "-> Two words <-", {"caret:6", "Ret", "type:x"},
            "-> Two <-\n->  xwords <-");
        row("a paste at the start", "<- It was", {"C-Home", "paste:So "}, "<- So It was");
        row("a drop at the left edge", "One.\n<- Two.", {"drop:1:x"}, "One.\n<- xTwo.");
        // With the marks shown nothing is hidden, so Ctrl+Home stays at 0 and the x goes before
        // the arrow.
        row("with the marks shown the caret goes anywhere", "<- One", {"marks", "C-Home", "type:x"},
            "x<- One");
    }

    void editsGoAroundHiddenMarks() {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        TManuscriptMemo& memo = Make(text.toStdString());
        // Every row starts with the marks hidden, the state the caret rules apply to.
        QVERIFY(memo.MarksHidden());
        // A point two pixels from the viewport's left edge, at the height of the paragraph's first
        // line, where a click lands before any hidden mark.
        const auto leftEdge = [&](int paragraph) {
            const QTextBlock block = memo.document()->findBlockByNumber(paragraph);
            QTextCursor c(block);
            return QPoint(2, memo.cursorRect(c).center().y());
        };
        // The key names used in the scripts, each mapped to its key and modifiers.
        const std::pair<const char*, QKeyCombination> keys[] = {
            {"C-Home", Qt::ControlModifier | Qt::Key_Home},    {"C-End", Qt::ControlModifier | Qt::Key_End},
            {"Home", QKeyCombination(Qt::Key_Home)},           {"End", QKeyCombination(Qt::Key_End)},
            {"S-Home", Qt::ShiftModifier | Qt::Key_Home},      {"Left", QKeyCombination(Qt::Key_Left)},
            {"Right", QKeyCombination(Qt::Key_Right)},         {"S-Left", Qt::ShiftModifier | Qt::Key_Left},
            {"C-A", Qt::ControlModifier | Qt::Key_A},          {"BS", QKeyCombination(Qt::Key_Backspace)},
            {"C-BS", Qt::ControlModifier | Qt::Key_Backspace}, {"Del", QKeyCombination(Qt::Key_Delete)},
            {"Ret", QKeyCombination(Qt::Key_Return)},
        };
        for (const QString& step : steps) {
            // section(':', 1) returns everything after the first colon. For "drop:N:text" the two
            // parts are read separately below.
            const QString value = step.section(u':', 1);
            if (step == "marks") {
                memo.SetShowMarks(true);
            } else if (step.startsWith("type:")) {
                QTest::keyClicks(&memo, value);
            } else if (step.startsWith("caret:")) {
                PutCaret(memo, value.toInt());
            } else if (step.startsWith("click:")) {
                // Mouse events go to the viewport, where QTextEdit handles them.
                QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, leftEdge(value.toInt()));
            } else if (step.startsWith("paste:")) {
                QApplication::clipboard()->setText(value);
                memo.paste();
            } else if (step.startsWith("drop:")) {
                // As a drag from elsewhere arrives: it enters, moves and drops.
                QMimeData data;
                data.setText(step.section(u':', 2));
                const QPoint at = leftEdge(step.section(u':', 1, 1).toInt());
                // The three drag events are sent in the order a real drag delivers them, all at
                // the same point and with a copy action.
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(memo.viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(memo.viewport(), &move);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(memo.viewport(), &drop);
            } else {
                // An unknown step name fails the row instead of being skipped.
                bool known = false;
                for (const auto& [name, key] : keys)
                    if (step == name) {
                        QTest::keyClick(&memo, key.key(), key.keyboardModifiers());
                        known = true;
                    }
                QVERIFY2(known, qPrintable(step));
            }
        }
        QCOMPARE(TextOf(memo), expected);
        // Whatever the edits, one Undo each gives the text back as it was, marks and all.
        while (memo.CanUndo())
            memo.Undo();
        // Undoing until no step is left must restore the starting text exactly, so no edit left a
        // partial mark behind in the history.
        QCOMPARE(TextOf(memo), text);
    }

    void shiftReturnStartsAParagraph() {
        TManuscriptMemo& memo = Make("onetwo");
        PutCaret(memo, 3);
        // In a plain QTextEdit, Shift+Return would insert a line separator inside the paragraph.
        // Here it makes a paragraph break: a line feed in the text and two blocks.
        QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(TextOf(memo), QString("one\ntwo"));
        QCOMPARE(memo.document()->blockCount(), 2);
    }

    void noBreakSpacesSurviveTyping() {
        TManuscriptMemo& memo = Make(Q8("Mr.\u00a0Darcy").toStdString());
        // Position 2 is between "Mr" and the full stop, next to the no-break space.
        PutCaret(memo, 2);
        QTest::keyClicks(&memo, "s");
        // The no-break space is read back as U+00A0 and not turned into an ordinary space.
        QCOMPARE(TextOf(memo), Q8("Mrs.\u00a0Darcy"));
        memo.Undo();
        QCOMPARE(TextOf(memo), Q8("Mr.\u00a0Darcy"));
    }

    void updatePeriodsNestAndRestyleOnce() {
        TManuscriptMemo& memo = Make("Text.");
        TDelta delta(memo);
        memo.EndUpdateStyle(); // more ends than begins leave the depth at 0
        memo.EndUpdateStyle();
        // Two nested begins, so restyling waits until the second end.
        memo.BeginUpdateStyle();
        memo.BeginUpdateStyle();
        memo.SetText("A *new* text.");
        memo.SetShowMarks(true);
        QCOMPARE(delta.Full(), 0);
        // Neither the new text nor the shown marks are styled while the period is open.
        QVERIFY(!memo.FormatAt(3).fontItalic());
        memo.EndUpdateStyle();
        QCOMPARE(delta.Full(), 0);
        memo.EndUpdateStyle();
        // The outer end restyles once in full, covering both changes.
        QCOMPARE(delta.Full(), 1);
        QVERIFY(memo.FormatAt(3).fontItalic());
        // Position 2 is the asterisk in "A *new*", now drawn in the mark colour.
        QCOMPARE(memo.FormatAt(2).foreground().color(), MarkColour());
    }

    void aBreakTypedAboveMakesTheParagraphFlushAfterTheDelay() {
        TManuscriptMemo& memo = Make("First paragraph.\n\nNext paragraph.");
        // Paragraph 2 starts with the normal indent.
        QCOMPARE(memo.ParagraphFormat(2).textIndent(), 28.0);
        // At(..., "\n\n", 1) is the empty paragraph 1, where the break is typed.
        PutCaret(memo, At(memo, "\n\n", 1));
        TDelta delta(memo);
        QTest::keyClicks(&memo, "* * *");
        QCOMPARE(memo.ParagraphFormat(2).textIndent(), 28.0); // kinds catch up later
        memo.StyleTimerTimer();
        QCOMPARE(int(memo.ParagraphFormat(1).alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
        QCOMPARE(memo.ParagraphFormat(2).textIndent(), 0.0);
        // Two delayed restyles make the break centred and the next paragraph flush, with no full
        // restyle.
        QCOMPARE(delta.Delayed(), 2);
        QCOMPARE(delta.Full(), 0);
    }

    void keystrokeWorkDoesNotGrowWithTheText() {
        TManuscriptMemo& memo = Make(LongText(100000));
        // 100000 words at fifty per paragraph give 2000 paragraphs.
        QCOMPARE(memo.document()->blockCount(), 2000);
        PutCaret(memo, memo.document()->findBlockByNumber(1000).position() + 15); // after "She *walked* on"
        TDelta delta(memo);
        QTest::keyClicks(&memo, "a");
        // One letter costs one immediate restyle, however long the text.
        QCOMPARE(delta.Immediate(), 1);
        QTest::keyClick(&memo, Qt::Key_Return);
        // Return adds two more, one for each half of the split paragraph.
        QCOMPARE(delta.Immediate(), 3);
        QTest::keyClicks(&memo, "b");
        QCOMPARE(delta.Immediate(), 4);
        memo.StyleTimerTimer();
        // The timer then does two delayed restyles and no full one.
        QCOMPARE(delta.Delayed(), 2);
        QCOMPARE(delta.Full(), 0);
        // What was typed reads back exactly, and the split paragraph keeps its styling.
        const QTextBlock typed = memo.document()->findBlockByNumber(1000);
        QCOMPARE(typed.text(), QString("She *walked* ona"));
        QVERIFY(typed.next().text().startsWith("b, and **never** looked"));
        // The position of the "**" before "never" in the second half, counted from the document
        // start.
        const int stars = typed.next().position() + int(typed.next().text().indexOf("**"));
        QVERIFY(Hidden(memo.FormatAt(stars)));
        QCOMPARE(memo.FormatAt(stars + 2).fontWeight(), int(QFont::Bold));
    }

    void tinyFontsGetParagraphStylesOnly() {
        TManuscriptMemo& memo = Make("A *word*.\n" + DividerLine());
        QFont tiny = memo.font();
        // At 3 points, inline styling and hidden marks are dropped, while paragraph formats and
        // the divider colour remain.
        tiny.setPointSizeF(3);
        memo.setFont(tiny);
        // Position 3 is the 'w' of "word" and 2 its asterisk: not italic and not hidden.
        QVERIFY(!memo.FormatAt(3).fontItalic());
        QVERIFY(!Hidden(memo.FormatAt(2)));
        QCOMPARE(memo.ParagraphFormat(0).textIndent(), 28.0);
        QCOMPARE(memo.FormatAt(At(memo, Q8("\u2500"))).foreground().color(), MarkColour());
    }

    // The editor's own layout: paragraphs stacked without gaps whatever was
    // edited, clicks finding the characters drawn there, and the caret kept in view.
    void layoutStacksParagraphsThroughEdits() {
        TManuscriptMemo& memo = Make(LongText(3000) + "\n-> *Title* <-\n\n" + LongText(3000));
        QTextDocument* doc = memo.document();
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        // Checks that each block starts where the previous one ended, beginning at the document
        // margin, and has a height. The document height must equal the last bottom plus the
        // margin.
        const auto stacked = [&] {
            double y = doc->documentMargin();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QRectF r = layout->blockBoundingRect(b);
                if (std::abs(r.top() - y) > 1e-6 || r.height() <= 0) return false;
                y = r.bottom();
            }
            return std::abs(layout->documentSize().height() - y - doc->documentMargin()) < 1e-6;
        };
        QVERIFY(stacked());
        // A fixed seed makes the 60 edits the same on every run, so a failure can be reproduced.
        uint32_t seed = 7;
        // A linear congruential step. The bits above 16 are reduced modulo n; after the shift the
        // value fits in an int and is never negative.
        const auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
        for (int step = 0; step < 60; ++step) {
            // next(characterCount - 1) picks from 0 to characterCount - 2, so the caret never
            // stands after the last character.
            PutCaret(memo, next(doc->characterCount() - 1));
            switch (next(4)) {
            case 0:
                QTest::keyClick(&memo, Qt::Key_Return);
                break;
            case 1:
                QTest::keyClick(&memo, Qt::Key_Backspace);
                break;
            case 2:
                QTest::keyClicks(&memo, "some words typed here");
                break;
            default:
                // Selects up to 399 code points from the caret and deletes them. The text is all
                // ASCII, so code points equal UTF-16 units here.
                memo.SetSelection(memo.SelStart(), next(400));
                QTest::keyClick(&memo, Qt::Key_Delete);
            }
            // Every tenth step also runs the delayed restyle, so the check covers the layout after
            // both kinds of styling.
            if (step % 10 == 0) memo.StyleTimerTimer();
            QVERIFY2(stacked(), qPrintable(QString("after step %1").arg(step)));
        }
        // (Not beside a hidden mark: the characters on either side of it are drawn at one place.)
        const QString text = TextOf(memo);
        // Three positions two units into a word: near the start, in the middle and near the end,
        // each away from any mark.
        for (int p : {2, int(text.indexOf("word", text.size() / 2)) + 2, int(text.lastIndexOf("word")) + 2}) {
            QTextCursor c(doc);
            c.setPosition(p);
            // Clicking the centre of the caret rectangle at p must map back to p.
            QCOMPARE(memo.cursorForPosition(memo.cursorRect(c).center()).position(), p);
        }
    }

    void layoutFollowsTheParagraphStyles() {
        TManuscriptMemo& memo = Make("Plain.\n-> Title <-\nLast.");
        QTextDocument* doc = memo.document();
        const double width = memo.viewport()->width();
        QTextCursor c(doc);
        c.setPosition(At(memo, "Plain"));
        // The first paragraph starts at the document margin plus its first-line indent of 28.
        QCOMPARE(memo.cursorRect(c).left(), int(doc->documentMargin() + 28));
        // The title's words (its arrows hidden) stand as far from the right edge as from the left.
        const double page = doc->pageSize().width(), margin = doc->documentMargin();
        // left is the gap from the margin to "Title", and right the gap from the end of "Title" to
        // the far margin.
        const double left = XAt(memo, At(memo, "Title")) - margin;
        const double right = page - margin - XAt(memo, At(memo, "Title", 5));
        // Both gaps must exceed a quarter of the width and differ by less than 4 pixels.
        QVERIFY2(left > width / 4 && std::abs(left - right) < 4,
                 qPrintable(QString("%1 %2").arg(left).arg(right)));
        const double single = doc->documentLayout()->blockBoundingRect(doc->begin()).height();
        memo.SetLineSpacing(200);
        // Spacing of 200 must nearly double the height of the first block.
        QVERIFY(doc->documentLayout()->blockBoundingRect(doc->begin()).height() > single * 1.8);
    }

    void arrowsMoveBetweenParagraphs() {
        TManuscriptMemo& memo = Make("One\nTwo\nThree");
        PutCaret(memo, 1);
        // Down and Up move between blocks, checked only by the caret's block number.
        QTest::keyClick(&memo, Qt::Key_Down);
        QCOMPARE(memo.textCursor().block().blockNumber(), 1);
        QTest::keyClick(&memo, Qt::Key_Down);
        QCOMPARE(memo.textCursor().block().blockNumber(), 2);
        QTest::keyClick(&memo, Qt::Key_Up);
        QCOMPARE(memo.textCursor().block().blockNumber(), 1);
    }

    void theCaretStaysInViewAtTheEndOfALongText() {
        TManuscriptMemo& memo = Make(LongText(20000));
        memo.moveCursor(QTextCursor::End);
        // Thirty new paragraphs at the end push the caret far below the first view.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "The end.");
        const QRect caret = memo.cursorRect();
        // After typing, the caret lies within the viewport, and the view has scrolled.
        QVERIFY(caret.top() >= 0 && caret.bottom() <= memo.viewport()->height());
        QVERIFY(memo.verticalScrollBar()->value() > 0);
    }

    void theRestIsLaidOutWhileTheWriterPauses() {
        TManuscriptMemo& memo = Make(LongText(100000));
        // The cast succeeds only if the document's layout is a TManuscriptLayout; otherwise the
        // test stops at the check below.
        auto* layout = qobject_cast<TManuscriptLayout*>(memo.document()->documentLayout());
        QVERIFY(layout);
        // Right after SetText, part of the 2000 paragraphs is still waiting to be laid out.
        QVERIFY(layout->PendingBlocks() > 0);
        // QTRY_COMPARE keeps the event loop running, up to its timeout, until the rest has been
        // laid out.
        QTRY_COMPARE(layout->PendingBlocks(), 0);
        const double height = layout->documentSize().height();
        // The scroll range then equals the full document height minus one viewport.
        QCOMPARE(memo.verticalScrollBar()->maximum(), int(height) - memo.viewport()->height());
    }

    // A key that leaves its paragraph's height as it was redraws that paragraph
    // alone; one that changes it (a new line, a wrap) redraws all below too.
    void aKeyRedrawsBelowItsParagraphOnlyWhenTheHeightChanges_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("below");
        QTest::newRow("a letter") << "x" << false;
        QTest::newRow("a new paragraph") << "\r" << true;
        // Twelve copies of "and more words " make the short paragraph wrap onto another line.
        QTest::newRow("words to a second line") << QString("and more words ").repeated(12) << true;
    }
    void aKeyRedrawsBelowItsParagraphOnlyWhenTheHeightChanges() {
        QFETCH(QString, keys);
        QFETCH(bool, below);
        TManuscriptMemo& memo = Make("First.\nA short one.\nLast.");
        memo.setFocus();
        const QTextBlock middle = memo.document()->findBlockByNumber(1);
        memo.setTextCursor(QTextCursor(middle));
        // The caret goes to the end of the middle paragraph.
        memo.moveCursor(QTextCursor::EndOfBlock);
        auto* layout = memo.document()->documentLayout();
        // Each update signal carries the rectangle to redraw as its first argument.
        QSignalSpy redrawn(layout, &QAbstractTextDocumentLayout::update);
        if (keys == "\r")
            QTest::keyClick(&memo, Qt::Key_Return);
        else
            QTest::keyClicks(&memo, keys);
        // Where the last paragraph stands now.
        const QRectF last = layout->blockBoundingRect(memo.document()->lastBlock());
        bool reachesLast = false;
        for (const QList<QVariant>& args : redrawn)
            reachesLast = reachesLast || args[0].toRectF().bottom() >= last.bottom();
        QCOMPARE(reachesLast, below);
        // Every key must redraw something.
        QVERIFY(!redrawn.isEmpty());
    }

    void theMainWindowTypesIntoManuscriptMemos() {
        TScratchHome home;
        TWindowFixture f(home);
        // The book's first scene and its notes each hold a word in asterisks.
        const std::string book = f.MakeBook("Memo.aqproj", [](TMsProject& p) {
            p.GetChapter(0)->GetChild(0)->SetText("<- It was a *dark* night.");
            p.GetChapter(0)->GetChild(0)->SetNotes("Weather: *storm*.");
        });
        // ShowMarks is set in the settings before the book opens, and both memos are expected to
        // take it.
        f.Settings().ShowMarks = true;
        TMainForm& form = f.Open(book);
        TManuscriptMemo* scene = &form.SceneMemo();
        TManuscriptMemo* notes = &form.NotesMemo();
        QCOMPARE(scene->FirstLineIndent(), 35); // 28 points at the 125 % screen scale
        // The notes memo has no first-line indent.
        QCOMPARE(notes->FirstLineIndent(), 0);
        QVERIFY(scene->ShowMarks() && notes->ShowMarks());
        QVERIFY(scene->FormatAt(int(QString::fromStdString(scene->Text()).indexOf("dark"))).fontItalic());
        QVERIFY(notes->FormatAt(int(QString::fromStdString(notes->Text()).indexOf("storm"))).fontItalic());

        form.show();
        QApplication::setActiveWindow(&form);
        scene->setFocus();
        // Waits until focus has actually arrived at the scene before typing.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(scene));
        scene->moveCursor(QTextCursor::End);
        QTest::keyClicks(scene, " Rain fell.");
        // CommitEdits moves the memo's text into the project, and the check reads the chapter's
        // stored text.
        form.Panes().CommitEdits();
        QCOMPARE(form.Project().GetChapter(0)->GetChild(0)->Text(),
                 std::string("<- It was a *dark* night. Rain fell."));
        // The style timer runs between the typing and the undo.
        scene->StyleTimerTimer();
        // The main window's Undo action reaches the scene memo and takes back the typed run in one
        // step.
        form.Actions()[TActionId::UndoItem]->trigger();
        form.Panes().CommitEdits();
        QCOMPARE(form.Project().GetChapter(0)->GetChild(0)->Text(), std::string("<- It was a *dark* night."));
        form.Actions()[TActionId::RedoItem]->trigger();
        // Redo restores the run in the memo; the project is not committed again here.
        QCOMPARE(scene->Text(), std::string("<- It was a *dark* night. Rain fell."));
    }

    void unformattedIsAPlainMemo() {
        TManuscriptMemo& memo = Make("-> A *word* <-");
        // Turning formatting off removes inline styles and hidden marks, and leaves each paragraph
        // with a default block format.
        memo.SetFormatted(false);
        QVERIFY(!memo.FormatAt(6).fontItalic());
        QVERIFY(!Hidden(memo.FormatAt(0)));
        QCOMPARE(memo.ParagraphFormat(0), QTextBlockFormat());
        QTest::keyClicks(&memo, "x");
        // Text typed while formatting is off is not hidden either.
        QVERIFY(!Hidden(memo.FormatAt(1)));
        memo.SetFormatted(true);
        // Turning formatting back on restyles the existing text.
        QVERIFY(memo.FormatAt(At(memo, "word")).fontItalic());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in order.
QTEST_MAIN(TestManuscriptMemo)
#include "TestManuscriptMemo.moc"
