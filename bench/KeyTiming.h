// Typing timed as the writer types: one key press event at a time, sent to the
// editor, its handling timed, the median taken.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <vector>

inline double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per key: the median over `keys` letters typed at the caret, each
// followed within the timing by `after` when given (the text's way into the model).
inline double MedianKeystrokeSeconds(QWidget& target, int keys, const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        const QString letter(QChar(u'a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, letter);
        QElapsedTimer clock;
        clock.start();
        QApplication::sendEvent(&target, &press);
        if (after) after();
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
        QApplication::sendEvent(&target, &release);
    }
    return MedianOf(times);
}
