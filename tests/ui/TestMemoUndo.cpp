// The editor's undo history, driven by thousands of random edits, undos and
// redos and checked after each against a plain list of the texts the writer
// has seen: undo and redo must give those texts back exactly, typing runs must
// join as the writer typed them, and the size cap must drop whole steps,
// oldest first.
#include "RandomText.h"
#include "editor/MemoUndo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

qsizetype UnitsOf(const TUndoStep& step) {
    return step.Removed.size() + step.Inserted.size();
}

// Every step the history holds, counted by walking a copy of it.
qsizetype UnitsHeld(TMemoUndo history) {
    while (history.CanUndo())
        history.Undone();
    qsizetype units = 0;
    for (; history.CanRedo(); history.Redone())
        units += UnitsOf(history.NextRedo());
    return units;
}

// One change the writer makes: at Pos, the text's units Pos..Pos+Removed.size()
// replaced by Inserted.
struct TChange {
    int Pos = 0;
    QString Removed, Inserted;
};

// A change as the writer makes them: typing on at the caret, deleting back or
// forward from it, or replacing a selection somewhere else.
// Now and then (bigPercent) a paste of up to bigPieces characters.
TChange RandomChange(TRandomText& random, const QString& text, int caret, int bigPercent, int bigPieces) {
    const int length = int(text.size());
    caret = std::clamp(caret, 0, length);
    TChange c;
    const int kind = random.Int(0, 9);
    if (kind < 5) { // typing on
        c.Pos = caret;
        c.Inserted = random.Text(random.Int(1, 2));
    } else if (kind < 7) { // deleting back
        c.Pos = std::max(0, caret - random.Int(1, 3));
        c.Removed = text.mid(c.Pos, caret - c.Pos);
    } else if (kind < 8) { // deleting forward
        c.Pos = caret;
        c.Removed = text.mid(caret, random.Int(1, 3));
    } else { // a selection replaced, typed over or pasted
        c.Pos = random.Int(0, length);
        c.Removed = text.mid(c.Pos, random.Int(0, 12));
        c.Inserted =
            random.Text(random.Chance(bigPercent) ? random.Int(bigPieces / 4, bigPieces) : random.Int(0, 3));
    }
    return c;
}

void Apply(QString& text, int pos, const QString& removed, const QString& inserted) {
    ASSERT_EQ(text.mid(pos, removed.size()), removed) << "the step does not fit the text at " << pos;
    text.replace(pos, removed.size(), inserted);
}

// What the writer has seen: the text before the oldest step kept and after
// each step, the one on screen, where each step left the caret, and the size
// of each step (for histories whose steps never join).
struct TSeen {
    std::vector<QString> Texts;
    std::vector<int> Carets;
    std::vector<qsizetype> Units;
    int Now = 0;

    explicit TSeen(const QString& text) : Texts{text}, Carets{0}, Units{0} {}
    int Steps() const { return int(Texts.size()) - 1; }
    void Push(const QString& text, int caret, qsizetype units) {
        Texts.resize(size_t(Now) + 1);
        Carets.resize(size_t(Now) + 1);
        Units.resize(size_t(Now) + 1);
        Texts.push_back(text);
        Carets.push_back(caret);
        Units.push_back(units);
        ++Now;
    }
    void DropOldest() {
        Texts.erase(Texts.begin());
        Carets.erase(Carets.begin());
        Units.erase(Units.begin() + 1); // the size of the step leading to the new first text
        Units[0] = 0;
        --Now;
    }
    qsizetype TotalUnits() const {
        qsizetype sum = 0;
        for (qsizetype u : Units)
            sum += u;
        return sum;
    }
};

void ExpectSame(const TMemoUndo& history, const TSeen& seen, const QString& text) {
    ASSERT_EQ(text, seen.Texts[size_t(seen.Now)]);
    ASSERT_EQ(history.CanUndo(), seen.Now > 0);
    ASSERT_EQ(history.CanRedo(), seen.Now < seen.Steps());
    ASSERT_EQ(history.Steps(), seen.Steps());
}

// An undo or a redo as the editor applies one; false when there was none.
bool UndoOrRedo(TMemoUndo& history, TSeen& seen, QString& text, bool undo) {
    if (undo ? !history.CanUndo() : !history.CanRedo()) return false;
    const TUndoStep step = undo ? history.NextUndo() : history.NextRedo();
    if (undo) {
        Apply(text, step.Pos, step.Inserted, step.Removed);
        history.Undone();
        --seen.Now;
    } else {
        Apply(text, step.Pos, step.Removed, step.Inserted);
        history.Redone();
        ++seen.Now;
    }
    return true;
}

// Typing runs join: a change with the run flag joins the last step when it
// starts where that step left the caret (typing on, deleting forward) or ends
// there (deleting back). A small step cap drops the oldest steps all along.
TEST(MemoUndo, FollowsTheTextsSeenThroughRandomTypingUndoAndRedo) {
    constexpr int maxSteps = 25;
    for (unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomText random(seed);
        TMemoUndo history(maxSteps, 1'000'000);
        QString text = random.Text(30);
        TSeen seen(text);
        int caret = 0;
        int joined = 0, dropped = 0;
        for (int step = 0; step < 8000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int op = random.Int(0, 99);
            if (op < 65) {
                if (random.Chance(10)) caret = random.Int(0, int(text.size())); // the caret moved
                const TChange c = RandomChange(random, text, caret, 5, 200);
                const bool run = random.Chance(80);
                history.Record(c.Pos, c.Removed, c.Inserted, run);
                ASSERT_NO_FATAL_FAILURE(Apply(text, c.Pos, c.Removed, c.Inserted));
                caret = c.Pos + int(c.Inserted.size());
                const int runCaret = seen.Carets[size_t(seen.Now)];
                const bool joins =
                    run && seen.Now > 0 &&
                    (c.Pos == runCaret || (!c.Removed.isEmpty() && c.Pos + c.Removed.size() == runCaret));
                if (joins) {
                    seen.Texts.resize(size_t(seen.Now) + 1);
                    seen.Carets.resize(size_t(seen.Now) + 1);
                    seen.Units.resize(size_t(seen.Now) + 1);
                    seen.Texts.back() = text;
                    seen.Carets.back() = caret;
                    ++joined;
                } else {
                    seen.Push(text, caret, 0);
                }
                for (; seen.Steps() > maxSteps; ++dropped)
                    seen.DropOldest();
            } else if (op < 85) {
                if (UndoOrRedo(history, seen, text, true)) caret = -1;
            } else if (op < 99) {
                if (UndoOrRedo(history, seen, text, false)) caret = -1;
            } else {
                history.Forget();
                seen = TSeen(text);
            }
            if (caret < 0) caret = random.Int(0, int(text.size()));
            ASSERT_NO_FATAL_FAILURE(ExpectSame(history, seen, text));
            ASSERT_EQ(history.Units(), UnitsHeld(history));
        }
        // The walk went through what it is meant to test.
        EXPECT_GT(joined, 1000);
        EXPECT_GT(dropped, 100);
    }
}

// Steps that never join, under a small cap on the units held: the oldest
// steps go until the rest fit, whole, and a step bigger than the cap is kept
// alone so that the last change can always be undone.
TEST(MemoUndo, UnitCapDropsWholeStepsOldestFirst) {
    constexpr int maxSteps = 40;
    constexpr qsizetype maxUnits = 300;
    for (unsigned seed : {31u, 32u, 33u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomText random(seed);
        TMemoUndo history(maxSteps, maxUnits);
        QString text = random.Text(30);
        TSeen seen(text);
        int alone = 0;
        for (int step = 0; step < 6000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int op = random.Int(0, 99);
            if (op < 60) {
                const TChange c = RandomChange(random, text, random.Int(0, int(text.size())), 15, 400);
                history.Record(c.Pos, c.Removed, c.Inserted, false);
                ASSERT_NO_FATAL_FAILURE(Apply(text, c.Pos, c.Removed, c.Inserted));
                seen.Push(text, 0, c.Removed.size() + c.Inserted.size());
                while (seen.Steps() > 1 && (seen.Steps() > maxSteps || seen.TotalUnits() > maxUnits))
                    seen.DropOldest();
                alone += seen.TotalUnits() > maxUnits;
            } else if (op < 85) {
                UndoOrRedo(history, seen, text, true);
            } else {
                UndoOrRedo(history, seen, text, false);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectSame(history, seen, text));
            ASSERT_EQ(history.Units(), seen.TotalUnits());
        }
        EXPECT_GT(alone, 10);
    }
}

// The two caps in a writer's terms, on one small history each.
TEST(MemoUndo, OldestStepsGoAndTheRestUndoExactly) {
    TMemoUndo history(3, 1000);
    QString text = QStringLiteral("The end.");
    std::vector<QString> texts{text};
    for (const char* word : {"One ", "two ", "three ", "four ", "five "}) {
        history.Record(0, {}, QString::fromUtf8(word), false);
        text.prepend(QString::fromUtf8(word));
        texts.push_back(text);
    }
    EXPECT_EQ(history.Steps(), 3);
    for (int i = 4; i >= 2; --i) {
        ASSERT_TRUE(history.CanUndo());
        Apply(text, history.NextUndo().Pos, history.NextUndo().Inserted, history.NextUndo().Removed);
        history.Undone();
        EXPECT_EQ(text, texts[size_t(i)]);
    }
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(text, QStringLiteral("two One The end."));
}

TEST(MemoUndo, ATypingRunPastTheCapKeepsItsStart) {
    TMemoUndo history(100, 20);
    history.Record(0, {}, QStringLiteral("Title\n"), false);
    QString run;
    for (int i = 0; i < 40; ++i) { // a long paragraph typed in one go, after a jump
        history.Record(6 + i, {}, QStringLiteral("x"), i > 0);
        run += u'x';
    }
    EXPECT_EQ(history.Steps(), 1);
    EXPECT_EQ(history.Units(), 40);
    const TUndoStep& step = history.NextUndo();
    EXPECT_EQ(step.Pos, 6);
    EXPECT_EQ(step.Inserted, run);
    EXPECT_TRUE(step.Removed.isEmpty());
}

} // namespace
