#pragma once
// Signals: a list of handlers called with the same arguments, and the sink that edits it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace entt {

template <typename... Args>
class sink;

template <typename... Args>
class sigh {
public:
    // Handlers run from the most recently connected to the first, as the registry's users
    // expect. A publish calls exactly the handlers connected when it began, so a handler may
    // connect or disconnect others (or itself) and publish again, and it allocates nothing:
    // while any publish runs, a disconnected handler stays in the list marked with when it
    // left, and a new one goes past the end each walk started from; the marked ones are
    // dropped when the last publish returns.
    void publish(Args... args) const {
        const walk_guard guard{*this};
        const auto began = departures;
        for (auto pos = calls.size(); pos; --pos) {
            // Looked up by position each time: a handler connecting another may move the list.
            const call current = calls[pos - 1u];
            if (current.left > began) current.function(current.payload, args...);
        }
    }

private:
    friend class sink<Args...>;

    static constexpr std::uint64_t connected = ~std::uint64_t{0};

    struct call {
        void* payload;
        void (*function)(void*, Args...);
        // connected, or the departure count at which it was disconnected during a publish
        std::uint64_t left = connected;
        bool same_handler(const call& other) const { return payload == other.payload && function == other.function; }
    };

    struct walk_guard {
        explicit walk_guard(const sigh& signal) : signal{signal} { ++signal.walks; }
        ~walk_guard() {
            if (--signal.walks == 0u && signal.departed) signal.drop_departed();
        }
        const sigh& signal;
    };

    void disconnect(const call& entry) {
        for (auto it = calls.begin(); it != calls.end();) {
            if (it->left != connected || !it->same_handler(entry)) {
                ++it;
            } else if (walks != 0u) {
                it->left = ++departures;
                departed = true;
                ++it;
            } else {
                it = calls.erase(it);
            }
        }
    }

    void drop_departed() const {
        calls.erase(std::remove_if(calls.begin(), calls.end(), [](const call& c) { return c.left != connected; }),
                    calls.end());
        departed = false;
    }

    // Mutable because publishing, which is const, tidies the list when it is done.
    mutable std::vector<call> calls;
    mutable std::size_t walks = 0;
    mutable bool departed = false;
    std::uint64_t departures = 0;
};

template <typename... Args>
class sink {
public:
    explicit sink(sigh<Args...>& signal) : signal{&signal} {}

    // Connecting a handler that is connected already moves it to the end instead of adding
    // it twice, so running a connector twice never doubles a system.
    template <auto Candidate>
    void connect() {
        add({nullptr, &call_free<Candidate>});
    }

    // Binds the first parameter of Candidate (or the object of a member function) to value.
    template <auto Candidate, typename Type>
    void connect(Type& value) {
        add({const_cast<void*>(static_cast<const void*>(&value)), &call_bound<Candidate, Type>});
    }

    template <auto Candidate>
    void disconnect() {
        remove({nullptr, &call_free<Candidate>});
    }

    template <auto Candidate, typename Type>
    void disconnect(Type& value) {
        remove({const_cast<void*>(static_cast<const void*>(&value)), &call_bound<Candidate, Type>});
    }

private:
    using call = typename sigh<Args...>::call;

    template <auto Candidate>
    static void call_free(void*, Args... args) {
        std::invoke(Candidate, std::forward<Args>(args)...);
    }

    template <auto Candidate, typename Type>
    static void call_bound(void* payload, Args... args) {
        std::invoke(Candidate, *static_cast<Type*>(payload), std::forward<Args>(args)...);
    }

    void add(call entry) {
        remove(entry);
        signal->calls.push_back(entry);
    }

    void remove(call entry) { signal->disconnect(entry); }

    sigh<Args...>* signal;
};

}  // namespace entt
