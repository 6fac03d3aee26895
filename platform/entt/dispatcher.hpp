#pragma once
// The event dispatcher: one signal per event type, triggered immediately.

#include <memory>
#include <utility>
#include <vector>

#include "entity.hpp"
#include "signal.hpp"

namespace entt {

template <typename Allocator = std::allocator<void>>
class basic_dispatcher {
public:
    basic_dispatcher() = default;
    // Handlers are bound to this dispatcher's signals by address: it stays put.
    basic_dispatcher(const basic_dispatcher&) = delete;
    basic_dispatcher& operator=(const basic_dispatcher&) = delete;

    // Handlers take the event as Event& or const Event& (after a bound instance, if any).
    template <typename Event>
    entt::sink<Event&> sink() {
        return entt::sink<Event&>{signal_for<Event>()};
    }

    // Calls every handler of the event's type before returning: trigger<Event>() or
    // trigger(Event{...}).
    template <typename Event>
    void trigger(Event&& event = {}) {
        std::decay_t<Event> value = std::forward<Event>(event);
        signal_for<std::decay_t<Event>>().publish(value);
    }

private:
    struct holder_base {
        virtual ~holder_base() = default;
    };
    template <typename Event>
    struct holder final : holder_base {
        sigh<Event&> signal;
    };

    template <typename Event>
    sigh<Event&>& signal_for() {
        const auto id = internal::type_index<Event>();
        if (id >= signals.size()) signals.resize(id + 1u);
        if (!signals[id]) signals[id] = std::make_unique<holder<Event>>();
        return static_cast<holder<Event>*>(signals[id].get())->signal;
    }

    std::vector<std::unique_ptr<holder_base>> signals;
};

using dispatcher = basic_dispatcher<>;

}  // namespace entt
