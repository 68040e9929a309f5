#include "StatusLine.h"

#include <QResizeEvent>

namespace {

// No line may break inside these: a space becomes a no-break space, and a word
// joiner follows each "/" (after which lines may otherwise break).
QString Unbreakable(QString path) {
    path.replace(u' ', QChar(0x00A0));
    path.replace(QStringLiteral("/"), QStringLiteral("/\u2060"));
    return path;
}

} // namespace

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

void TStatusLine::ShowStatus(const QString& text, const QString& path) {
    Full = text;
    Path = text.contains(path) ? path : QString();
    Fit();
}

void TStatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (!Path.isEmpty() && event->size().width() != event->oldSize().width()) Fit();
}

void TStatusLine::Fit() {
    if (Path.isEmpty()) {
        setText(Full);
        setToolTip(QString());
        return;
    }
    // What follows the path up to the next space (its full stop) stays beside it.
    const qsizetype at = Full.lastIndexOf(Path), after = at + Path.size();
    qsizetype end = Full.indexOf(u' ', after);
    if (end < 0) end = Full.size();
    const int room = contentsRect().width() - fontMetrics().horizontalAdvance(Full.mid(after, end - after));
    const QString shown = room > 0 ? fontMetrics().elidedText(Path, Qt::ElideMiddle, room) : Path;
    QString text = Full;
    text.replace(at, Path.size(), Unbreakable(shown));
    setText(text);
    setToolTip(shown != Path ? Full : QString());
}
