// Two versions of a text shown as one, in the editor's own styling: the
// markup's italics, colours, marks and paragraph kinds as the writer knows
// them, with the words taken out struck through in red and the words put in
// in green. Read-only.
#pragma once

#include "history/msWordDiff.h"

#include <QTextEdit>

class TComparisonView : public QTextEdit {
    Q_OBJECT
public:
    explicit TComparisonView(QWidget* parent = nullptr);

    // Shows the pieces in order; the view scrolls to the first change.
    void ShowPieces(const aq::TDiffPieces& pieces);
    // Shows a text as it is, or a note in place of one (greyed).
    void ShowText(const std::string& text);
    void ShowNote(const QString& note);

    // Read-only inspection: what is marked, in document positions.
    const std::vector<struct TChangeMark>& Marks() const { return Shown; }

private:
    // The text as set, with LF between paragraphs (the document holds U+2029).
    void Style(const QString& text);

    std::vector<TChangeMark> Shown;
};
