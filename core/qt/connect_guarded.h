#pragma once

#include "core/qt/failure_boundary.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kv {

namespace detail {

// Calls the handler with as many leading arguments as it takes, as Qt does for slots.
template <class Handler, class... Args>
void invokeWithLeading(Handler& handler, Args&&... args);

template <class Handler, class Tuple, std::size_t... I>
void invokeWithoutLast(Handler& handler, Tuple&& args, std::index_sequence<I...>) {
    invokeWithLeading(handler, std::get<I>(std::forward<Tuple>(args))...);
}

template <class Handler, class... Args>
void invokeWithLeading(Handler& handler, Args&&... args) {
    if constexpr (std::is_invocable_v<Handler&, Args&&...>) {
        std::invoke(handler, std::forward<Args>(args)...);
    } else {
        static_assert(sizeof...(Args) > 0, "the handler does not fit the signal");
        invokeWithoutLast(handler, std::forward_as_tuple(std::forward<Args>(args)...),
                          std::make_index_sequence<sizeof...(Args) - 1>{});
    }
}

}  // namespace detail

// connect() for a user action's handler (a click, a menu choice, typing), which runs inside the
// user action's failure boundary: a failure is reported and the event loop goes on. The handler
// takes the signal's leading arguments, as a slot would.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       Handler handler) {
    return QObject::connect(
        sender, signal, context, [handler = std::move(handler)](auto&&... args) mutable {
            guardedUserAction(
                [&] { detail::invokeWithLeading(handler, std::forward<decltype(args)>(args)...); });
        });
}

}  // namespace kv
