#pragma once
// A callback that runs only while its object lives. The object belongs to
// the main thread and the callback is called there (a button's action, a
// dialog's answer, the end of a worker's job handed back by dispatchMain):
//
//     dialog->setSureBlock(guarded(this, [this](const QString &text) { rename(text); }));
//
// The wrapper holds a QPointer to the object and calls the inner callable
// with the same arguments only while the pointer is set, so the inner one
// may use `this` freely. Once the object is gone a call does nothing and
// returns a default value. The wrapper may be copied on any thread (a
// worker carrying it to dispatchMain); it is called on the main thread.
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

template <class Object, class Call>
auto guarded(Object *object, Call &&call)
{
    static_assert(std::is_base_of_v<QObject, Object>, "guarded needs a QObject");
    return [guard = QPointer<Object>(object), call = std::forward<Call>(call)](auto &&...args) {
        using Result = decltype(call(std::forward<decltype(args)>(args)...));
        if (!guard) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result{};
        }
        return call(std::forward<decltype(args)>(args)...);
    };
}
