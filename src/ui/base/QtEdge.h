// Where Qt calls into our code: no exception may leave a slot, a timer, an
// event handler or a deferred step. Every lambda connected to a signal goes
// through GuardedConnect, every deferred step through Later; an exception is
// shown as the context line, a line break and its message.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Runs work; an exception is reported (context + "\n" + message) and never
// leaves. False when one was caught.
bool Guarded(const QString& context, const std::function<void()>& work);

// Where Guarded reports: the window's prompter once it exists (standard error
// before that). Tests install their own.
using TErrorSink = std::function<void(const QString&)>;
void SetErrorSink(TErrorSink sink);

namespace QtEdgeDetail {
// Calls f with as many leading arguments of the signal as it takes, as Qt does.
template <typename F, typename Tuple, size_t N> void CallWithFirst(F& f, Tuple& args) {
    constexpr bool fits = []<size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<N>{});
    if constexpr (fits) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            f(std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler takes none of the signal's arguments");
        CallWithFirst<F, Tuple, N - 1>(f, args);
    }
}
} // namespace QtEdgeDetail

// connect() with the handler run under Guarded. The receiver ends the
// connection when it is destroyed, like any context object.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection GuardedConnect(Sender* sender, Signal signal, const QObject* receiver,
                                       const QString& context, Handler handler) {
    return QObject::connect(
        sender, signal, receiver, [context, handler = std::move(handler)](auto&&... args) mutable {
            auto all = std::forward_as_tuple(args...);
            Guarded(context, [&] {
                QtEdgeDetail::CallWithFirst<Handler, decltype(all), sizeof...(args)>(handler, all);
            });
        });
}

// A deferred step: runs once the current event is handled, unless the
// receiver is gone by then.
void Later(const QObject* receiver, const QString& context, std::function<void()> step);

// The application's names. The display name is left unset on purpose: Qt would
// add it to every window title, and the captions name the application already.
void SetUpApplication();
