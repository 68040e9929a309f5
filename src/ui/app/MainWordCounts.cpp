// The word counts in status panel 0 and today's words. The item's and the
// book's counts are recounted on selection and save and adjusted by each edit;
// today's words compare the manuscript with the baseline kept in the book.
#include "MainUnit.h"

#include "UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "model/msText.h"
#include "lifecycle/msWordCounts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

constexpr int TodayIntervalMs = 60'000;

// Chapters and scenes in the story or in Unused Material: moving a scene out of
// the story must not look like words deleted.
bool CountsForToday(const TMsProject& book, const TMsNode* node, const TMsNode* root) {
    return (node->Kind() == nkChapter || node->Kind() == nkScene) &&
           (root == book.Root() || root == book.Unused());
}

const TMsNode* TopOf(const TMsNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

} // namespace

void TMainForm::BuildTodayControls() {
    // Stand-ins in the status bar until the icon bar takes them over.
    TodayLabel = new QLabel(this);
    TodayLabel->setObjectName("TodayLabel");
    TodayReset = new QPushButton("Reset", this);
    TodayReset->setObjectName("TodayReset");
    TodayReset->setFocusPolicy(Qt::NoFocus);
    TodayReset->hide();
    statusBar()->addPermanentWidget(TodayLabel);
    statusBar()->addPermanentWidget(TodayReset);
    connect(TodayReset, &QPushButton::clicked, this,
            [this] { Guarded(this, "Could not reset today's count:", [this] { TodayResetClick(); }); });
    TodayTimer.setInterval(TodayIntervalMs);
    connect(&TodayTimer, &QTimer::timeout, this,
            [this] { Guarded(this, "Could not count today's words:", [this] { TodayTimerTick(); }); });
    TodayTimer.start();
}

std::string TMainForm::TodayKey() const {
    return WritingDayKey(Clock(), AppSettings->DayStartHour);
}

void TMainForm::ShowWordCounts() {
    CountedWords.clear();
    ItemWordCount = BookWordCount = ManuscriptWordCount = 0;
    if (!BookIsOpen()) {
        // No counts of a book that is no longer open.
        SetStatus(0, {});
        ShowToday();
        return;
    }
    // One pass over the book fills every count and each item's own words.
    for (TMsNode* root : {Book->Root(), Book->Research(), Book->Unused()}) {
        ForEachNode(root, [&](TMsNode* node) {
            const int32_t words = CountWords(node->Text());
            CountedWords[node] = words;
            if (root == Book->Root()) BookWordCount += words;
            if (CountsForToday(*Book, node, root)) ManuscriptWordCount += words;
        });
    }
    if (ShownNode) ForEachNode(ShownNode, [&](TMsNode* node) { ItemWordCount += CountedWords[node]; });
    DisplayWordCounts();
}

void TMainForm::TextEdited(const TMsNode* node) {
    const auto counted = CountedWords.find(node);
    if (counted == CountedWords.end()) {
        // Made since the last recount: nothing to adjust from.
        ShowWordCounts();
        return;
    }
    const int32_t words = CountWords(node->Text());
    const int64_t change = int64_t(words) - counted->second;
    counted->second = words;
    const TMsNode* root = TopOf(node);
    if (root == Book->Root()) BookWordCount += change;
    if (CountsForToday(*Book, node, root)) ManuscriptWordCount += change;
    for (const TMsNode* up = node; up; up = up->Parent())
        if (up == ShownNode) {
            ItemWordCount += change;
            break;
        }
}

void TMainForm::DisplayWordCounts() {
    if (BookIsOpen()) SetStatus(0, Q(WordCountsText(*Book, ShownNode, ItemWordCount, BookWordCount)));
    ShowToday();
}

void TMainForm::ShowToday() {
    if (!TodayLabel) return;
    if (!BookIsOpen()) {
        TodayLabel->clear();
        TodayReset->hide();
        return;
    }
    const std::string day = TodayKey();
    // A new writing day: today's count starts from the manuscript as it is now.
    if (Book->Day() != day) Book->StartDay(day, int32_t(ManuscriptWordCount));
    const int64_t today = TodayWordCount(ManuscriptWordCount, Book->DayWords(), AppSettings->BelowZero);
    TodayLabel->setText(Q(TodayText(today)));
    TodayReset->show();
}

void TMainForm::TodayResetClick() {
    if (!BookIsOpen() || Busy) return;
    Busy = true;
    const bool yes = QMessageBox::question(this, "Alderquill", "Start today's word count again from zero?",
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    Busy = false;
    if (!yes || !BookIsOpen()) return;
    ShowWordCounts();
    Book->StartDay(TodayKey(), int32_t(ManuscriptWordCount));
    ShowToday();
    SceneMemo->setFocus();
}

void TMainForm::TodayTimerTick() {
    // Not inside a dialog's own event loop; the next tick catches up.
    if (Busy || QApplication::activeModalWidget()) return;
    // A full recount once a minute also settles anything the edits missed.
    ShowWordCounts();
}

void TMainForm::DayStartHourChanged(int oldHour) {
    if (BookIsOpen() && Book->Day() == WritingDayKey(Clock(), oldHour))
        Book->StartDay(TodayKey(), Book->DayWords());
    ShowToday();
}
