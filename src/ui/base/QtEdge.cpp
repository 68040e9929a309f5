#include "QtEdge.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <new>

namespace {

TErrorSink& Sink() {
    static TErrorSink sink = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    return sink;
}

} // namespace

void SetErrorSink(TErrorSink sink) {
    Sink() = std::move(sink);
}

bool Guarded(const QString& context, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        Sink()(context + "\nNot enough memory to finish this.");
    } catch (const std::exception& e) {
        Sink()(context + "\n" + QString::fromUtf8(e.what()));
    } catch (...) {
        Sink()(context + "\nAn unexpected error occurred.");
    }
    return false;
}

void Later(const QObject* receiver, const QString& context, std::function<void()> step) {
    QTimer::singleShot(0, receiver, [context, step = std::move(step)] { Guarded(context, step); });
}

void SetUpApplication() {
    QCoreApplication::setApplicationName("Alderquill");
    // The desktop finds the window's desktop file, and so its name and icon in
    // the dock and the task switcher, by this id (on Wayland nothing else links them).
    QGuiApplication::setDesktopFileName("org.alderquill.Alderquill");
}
