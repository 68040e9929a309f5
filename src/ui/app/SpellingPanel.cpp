/*
 * Shows one questioned word and its suggestions in a tool window; choosing a suggestion copies it
 * into the edit line, and Replacement returns whatever that line holds. The four buttons, and a
 * double-click on a suggestion, are passed on to the panel's own ChangeClicked, IgnoreClicked,
 * LearnClicked and FindNextClicked.
 */
#include "SpellingPanel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSpellingPanel::TSpellingPanel(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("SpellingPanel");
    setWindowTitle("Spelling and Grammar");
    auto* grid = new QGridLayout(this);
    Edit = new QLineEdit(this);
    Edit->setObjectName("SpellingWord");
    Guesses = new QListWidget(this);
    Guesses->setObjectName("SpellingGuesses");
    Note = new QLabel(this);
    Note->setObjectName("SpellingNote");
    Note->setWordWrap(true);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Without this, Enter in the word line would press whichever button last took focus.
        b->setAutoDefault(false);
        return b;
    };
    Change = button("SpellingChange", "Change");
    Ignore = button("SpellingIgnore", "Ignore");
    Learn = button("SpellingLearn", "Learn");
    QPushButton* next = button("SpellingFindNext", "Find Next");
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {Change, Ignore, Learn, next})
        column->addWidget(b);
    column->addStretch(1);
    grid->addWidget(Edit, 0, 0);
    grid->addWidget(Guesses, 1, 0);
    // The button column spans the edit's row and the list's row.
    grid->addLayout(column, 0, 1, 2, 1);
    grid->addWidget(Note, 2, 0, 1, 2);
    // The panel's name promises grammar too; there is no grammar service here.
    auto* grammar = new QLabel("Grammar checking isn't available on this system.", this);
    grammar->setObjectName("GrammarNote");
    grammar->setWordWrap(true);
    grid->addWidget(grammar, 3, 0, 1, 2);
    connect(Change, &QPushButton::clicked, this, &TSpellingPanel::ChangeClicked);
    connect(Ignore, &QPushButton::clicked, this, &TSpellingPanel::IgnoreClicked);
    connect(Learn, &QPushButton::clicked, this, &TSpellingPanel::LearnClicked);
    connect(next, &QPushButton::clicked, this, &TSpellingPanel::FindNextClicked);
    // Any change of the current row, by click or by code, overwrites the edit line.
    connect(Guesses, &QListWidget::currentTextChanged, Edit, &QLineEdit::setText);
    connect(Guesses, &QListWidget::itemDoubleClicked, this, &TSpellingPanel::ChangeClicked);
    resize(360, 260);
}

void TSpellingPanel::ShowWord(const QString& word, const QStringList& suggestions) {
    Current = word;
    Guesses->clear();
    Guesses->addItems(suggestions);
    // Set after the list is filled, then replaced by the first suggestion: "teh" with "the" and
    // "ten" leaves "the" in the edit line.
    Edit->setText(word);
    if (!suggestions.isEmpty()) Guesses->setCurrentRow(0);
    // An empty word greys out Change, Ignore and Learn; Find Next stays usable.
    for (QPushButton* b : {Change, Ignore, Learn})
        b->setEnabled(!word.isEmpty());
}

QString TSpellingPanel::Replacement() const {
    return Edit->text();
}

void TSpellingPanel::SetNote(const QString& text) {
    Note->setText(text);
}
