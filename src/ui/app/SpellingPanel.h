// "Spelling and Grammar": a small floating window showing one refused word,
// its suggestions and the four things to do with it. It only shows and asks;
// the writing aids controller finds the words and acts.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TSpellingPanel : public QDialog {
    Q_OBJECT
public:
    explicit TSpellingPanel(QWidget* parent = nullptr);

    // A refused word and the dictionary's guesses; an empty word: none left.
    void ShowWord(const QString& word, const QStringList& suggestions);
    // What Change puts in: the suggestion chosen, or what the writer typed.
    QString Replacement() const;
    QString Word() const { return Current; }
    void SetNote(const QString& text);

    QLineEdit* WordEdit() const { return Edit; }
    QListWidget* SuggestionList() const { return Guesses; }
    QLabel* NoteLabel() const { return Note; }

signals:
    void ChangeClicked();
    void IgnoreClicked();
    void LearnClicked();
    void FindNextClicked();

private:
    QString Current;
    QLineEdit* Edit;
    QListWidget* Guesses;
    QLabel* Note;
    QPushButton* Change;
    QPushButton* Ignore;
    QPushButton* Learn;
};
