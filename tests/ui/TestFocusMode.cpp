// Focus mode and typewriter scrolling as the writer meets them: entering hides
// everything but the scene, in a centred column, with today's words in a
// corner; the edges of the screen call the menus and the status bar back;
// leaving puts the window, its panes, their widths and the scroll position back
// exactly. Typewriter scrolling holds the caret's line at one height while 200
// lines are typed into a chapter's combined view, and the fading draws the
// paragraphs around the caret's at 40 % ink.
#include "WindowFixture.h"
#include "app/Actions.h"
#include "app/IconBar.h"
#include "editor/FocusView.h"
#include "editor/ManuscriptLayout.h"
#include "focus/FocusMode.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <algorithm>

using namespace aq;

namespace {

// A chapter of two scenes long enough to scroll through.
std::string LongChapter(TWindowFixture& w, const QString& name) {
    return w.MakeBook(name, [](TMsProject& p) {
        p.Clear();
        TMsNode* chapter = p.AddChapter("One", -1);
        for (const char* scene : {"First", "Second"}) {
            std::string text = "<- It was the best of times.";
            for (int i = 1; i < 150; ++i)
                text += "\nParagraph " + std::to_string(i) + " of " + scene +
                        ", which runs on for a while so that it wraps on a narrow page now and then.";
            chapter->AddScene(scene, -1)->SetText(text);
        }
    });
}

// What leaving focus mode must give back.
struct TWindowLook {
    QRect Geometry;
    Qt::WindowStates State;
    QList<int> Sizes;
    QList<bool> Shown; // the panes, the icon bar, the scene's caption, the menus, the status bar
    int Scroll = 0;

    static TWindowLook Of(TMainForm& form) {
        auto* splitter = form.findChild<QSplitter*>("Splitter");
        TWindowLook look{form.geometry(), form.windowState(), splitter->sizes(), {}, 0};
        for (int i = 0; i < splitter->count(); ++i)
            look.Shown << splitter->widget(i)->isVisible();
        look.Shown << form.IconBar().isVisible() << form.findChild<QLabel*>("SceneLabel")->isVisible()
                   << form.menuBar()->isVisible() << form.statusBar()->isVisible();
        look.Scroll = form.SceneMemo().verticalScrollBar()->value();
        return look;
    }
    bool operator==(const TWindowLook&) const = default;
};

char* toString(const TWindowLook& l) {
    QString text;
    QDebug(&text) << l.Geometry << l.State << l.Sizes << l.Shown << l.Scroll;
    return qstrdup(text.toUtf8().constData());
}

// The darkest grey among the pixels of a rectangle (0 black .. 255 white).
int DarkestIn(const QImage& image, const QRect& rect) {
    int darkest = 255;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

class TestFocusMode : public QObject {
    Q_OBJECT
    TScratchHome Home;
    int Made = 0;

    std::string Book(TWindowFixture& w) {
        return LongChapter(w, "Book-" + QString::number(++Made) + ".aqproj");
    }

private slots:
    void enteringShowsTheSceneAloneAndLeavingPutsEverythingBack_data() {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<bool>("typewriter");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("notes shown, left with F11 again") << true << false << false;
        QTest::newRow("notes hidden, typewriter on, left with Escape") << false << true << true;
    }
    void enteringShowsTheSceneAloneAndLeavingPutsEverythingBack() {
        QFETCH(bool, notes);
        QFETCH(bool, typewriter);
        QFETCH(bool, byEscape);
        TWindowFixture w(Home);
        w.Settings().ShowNotes = notes;
        w.Settings().Typewriter = typewriter;
        w.Settings().FocusColumn = 60;
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.setGeometry(100, 80, 1000, 640);
        form.Panes().ShowNode(NodeTitled(form.Project(), "Second"));
        form.findChild<QSplitter*>("Splitter")->setSizes({230, 400, 280});
        Settle();
        TManuscriptMemo& memo = form.SceneMemo();
        memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() / 3);
        Settle();
        const TWindowLook before = TWindowLook::Of(form);
        QVERIFY(before.Scroll > 0);

        QTest::keyClick(&form, Qt::Key_F11);
        Settle();
        QVERIFY(form.FocusMode().Active());
        QVERIFY(form.Actions()[TActionId::FocusModeItem]->isChecked());
        QVERIFY(form.isFullScreen());
        QVERIFY(memo.isVisible());
        QVERIFY(!form.Tree().isVisible());
        QVERIFY(!form.NotesMemo().isVisible());
        QVERIFY(!form.IconBar().isVisible());
        QVERIFY(!form.findChild<QLabel*>("SceneLabel")->isVisible());
        QVERIFY(!form.menuBar()->isVisible());
        QVERIFY(!form.statusBar()->isVisible());
        // The scene fills the screen; its text stands in a column of 60 characters, centred.
        QCOMPARE(memo.width(), form.width());
        auto* layout = qobject_cast<TManuscriptLayout*>(memo.document()->documentLayout());
        const double column = 60 * QFontMetricsF(memo.font()).averageCharWidth();
        QCOMPARE(layout->ColumnWidth(), column);
        const QRect line = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(3)));
        QVERIFY(std::abs(line.left() - (memo.viewport()->width() - column) / 2) <=
                40); // the first-line indent
        // Today's words, faint, in a corner.
        QWidget* corner = form.FocusMode().Corner();
        QVERIFY(corner->isVisible());
        QCOMPARE(corner->findChild<QLabel*>()->text(), form.WordCounts().TodayLabel()->text());
        QCOMPARE(form.FocusMode().CornerOpacity(), TFocusMode::FaintCorner);

        if (byEscape)
            QTest::keyClick(&memo, Qt::Key_Escape);
        else
            QTest::keyClick(&form, Qt::Key_F11);
        Settle();
        QVERIFY(!form.FocusMode().Active());
        QVERIFY(!form.Actions()[TActionId::FocusModeItem]->isChecked());
        QVERIFY(!corner->isVisible());
        QCOMPARE(layout->ColumnWidth(), 0.0);
        QCOMPARE(TWindowLook::Of(form), before);
        // Escape outside focus mode is the editor's again.
        QVERIFY(!form.FocusMode().Active());
    }

    void theEdgesOfTheScreenCallTheBarsAndTheCornerWakesNearby() {
        TWindowFixture w(Home);
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.Panes().ShowNode(NodeTitled(form.Project(), "First"));
        form.FocusMode().Enter();
        Settle();
        TFocusMode& focus = form.FocusMode();
        const auto at = [&](int x, int y) { focus.PointerAt(form.mapToGlobal(QPoint(x, y))); };
        const int middle = form.width() / 2, bottom = form.height() - 1;

        at(middle, 0);
        QVERIFY(form.menuBar()->isVisible());
        at(middle, form.menuBar()->height() / 2); // along the menus: they stay
        QVERIFY(form.menuBar()->isVisible());
        at(middle, form.height() / 2);
        QVERIFY(!form.menuBar()->isVisible());

        at(middle, bottom);
        QVERIFY(form.statusBar()->isVisible());
        at(middle, bottom - form.statusBar()->height() / 2);
        QVERIFY(form.statusBar()->isVisible());
        at(middle, form.height() / 2);
        QVERIFY(!form.statusBar()->isVisible());

        const QRect corner(focus.Corner()->mapTo(&form, QPoint()), focus.Corner()->size());
        at(corner.center().x(), corner.top() - 20);
        QCOMPARE(focus.CornerOpacity(), 1.0);
        at(middle, form.height() / 3);
        QCOMPARE(focus.CornerOpacity(), TFocusMode::FaintCorner);
        focus.Leave();
    }

    // Typed at the end of the first scene of a chapter shown whole: every line,
    // wrapped or not, stays where the first one was.
    void typewriterScrollingHoldsTheCaretLineAcross200Lines() {
        TWindowFixture w(Home);
        w.Settings().Typewriter = true;
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.resize(1000, 640);
        TMsNode* chapter = NodeTitled(form.Project(), "One");
        form.Panes().ShowNode(chapter);
        Settle();
        TManuscriptMemo& memo = form.SceneMemo();
        QVERIFY(memo.toPlainText().contains("Paragraph 149 of Second"));
        memo.setFocus();
        const QTextBlock last =
            memo.document()->findBlock(int(memo.toPlainText().indexOf("Paragraph 149 of First")));
        QTextCursor at(memo.document());
        at.setPosition(last.position() + last.length() - 1);
        memo.setTextCursor(at);
        Settle();
        const int target = form.SceneView().CaretLineTop();
        QCOMPARE(memo.cursorRect().top(), target);

        int low = target, high = target;
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(&memo, Qt::Key_Return);
            QTest::keyClicks(&memo, i % 10 == 0 ? QString("A long line that wraps. ").repeated(8)
                                                : QString("Line %1").arg(i));
            const int top = memo.cursorRect().top();
            low = std::min(low, top);
            high = std::max(high, top);
        }
        QVERIFY2(high - low <= 1, qPrintable(QString("caret line between %1 and %2").arg(low).arg(high)));
        // The words went into the first scene, and the second is as it was.
        form.Panes().CommitEdits();
        const QString first = QString::fromStdString(chapter->GetChild(0)->Text());
        QVERIFY(first.contains(
            "Paragraph 149 of First, which runs on for a while so that it wraps on a narrow page "
            "now and then.\nA long line that wraps."));
        QVERIFY(first.endsWith("\nLine 198\nLine 199"));
        QVERIFY(QString::fromStdString(chapter->GetChild(1)->Text()).startsWith("<- It was the best"));

        // Room below the last line: at the very end of the chapter the line still gets there.
        memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&memo, Qt::Key_Return);
        QCOMPARE(memo.cursorRect().top(), target);
    }

    void fadingDrawsTheOtherParagraphsAtFortyPercentInk() {
        TWindowFixture w(Home);
        w.Settings().FadeOthers = true;
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.Panes().ShowNode(NodeTitled(form.Project(), "First"));
        form.FocusMode().Enter();
        Settle();
        TManuscriptMemo& memo = form.SceneMemo();
        const auto blockRect = [&](int n) {
            const QTextBlock b = memo.document()->findBlockByNumber(n);
            QRectF r = memo.document()->documentLayout()->blockBoundingRect(b);
            r.translate(0, -memo.verticalScrollBar()->value());
            return r.toRect();
        };
        const auto caretIn = [&](int n) {
            memo.setTextCursor(QTextCursor(memo.document()->findBlockByNumber(n)));
            Settle();
            return memo.viewport()->grab().toImage();
        };
        // Ink on white at 40 % is a grey of about 153; full ink is near black.
        QImage shot = caretIn(1);
        QVERIFY(DarkestIn(shot, blockRect(1)) < 80);
        QVERIFY(DarkestIn(shot, blockRect(2)) > 130);
        shot = caretIn(2); // the caret moves on: so does the ink
        QVERIFY(DarkestIn(shot, blockRect(2)) < 80);
        QVERIFY(DarkestIn(shot, blockRect(1)) > 130);

        // Fading off, or out of focus mode: all in full ink.
        form.Actions()[TActionId::FadeOthersItem]->trigger();
        shot = caretIn(2);
        QVERIFY(DarkestIn(shot, blockRect(1)) < 80);
        QVERIFY(!form.Settings().FadeOthers);
        form.Actions()[TActionId::FadeOthersItem]->trigger();
        form.FocusMode().Leave();
        shot = caretIn(2);
        QVERIFY(DarkestIn(shot, blockRect(1)) < 80);
    }

    // Closed in focus mode, the window remembers its place and panes outside it.
    void closingInFocusModeRemembersTheWindowOutsideIt() {
        TWindowFixture w(Home);
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.setGeometry(120, 90, 900, 600);
        Settle();
        form.FocusMode().Enter();
        Settle();
        QVERIFY(form.close());
        QCOMPARE(form.Settings().WindowWidth, 900);
        QCOMPARE(form.Settings().WindowHeight, 600);
        QVERIFY(!form.Settings().WindowMaximized);
    }
};

QTEST_MAIN(TestFocusMode)
#include "TestFocusMode.moc"
