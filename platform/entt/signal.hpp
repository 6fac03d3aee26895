#pragma once
// Signals: a list of handlers called with the same arguments, and the sink that edits it.

#include <functional>
#include <utility>
#include <vector>

namespace entt {

template<typename... Args>
class sink;

template<typename... Args>
class sigh {
public:
    // Handlers run from the most recently connected to the first, as the registry's users
    // expect. Publishing walks a copy, so a handler may connect or disconnect others.
    void publish(Args... args) const {
        const std::vector<call> snapshot = calls;
        for (auto pos = snapshot.size(); pos; --pos) {
            snapshot[pos - 1u].function(snapshot[pos - 1u].payload, args...);
        }
    }

private:
    friend class sink<Args...>;

    struct call {
        void* payload;
        void (*function)(void*, Args...);
        bool operator==(const call& other) const { return payload == other.payload && function == other.function; }
    };

    std::vector<call> calls;
};

template<typename... Args>
class sink {
public:
    explicit sink(sigh<Args...>& signal) : signal{&signal} {}

    // Connecting a handler that is connected already moves it to the end instead of adding
    // it twice, so running a connector twice never doubles a system.
    template<auto Candidate>
    void connect() {
        add({nullptr, &call_free<Candidate>});
    }

    // Binds the first parameter of Candidate (or the object of a member function) to value.
    template<auto Candidate, typename Type>
    void connect(Type& value) {
        add({const_cast<void*>(static_cast<const void*>(&value)), &call_bound<Candidate, Type>});
    }

    template<auto Candidate>
    void disconnect() {
        remove({nullptr, &call_free<Candidate>});
    }

    template<auto Candidate, typename Type>
    void disconnect(Type& value) {
        remove({const_cast<void*>(static_cast<const void*>(&value)), &call_bound<Candidate, Type>});
    }

private:
    using call = typename sigh<Args...>::call;

    template<auto Candidate>
    static void call_free(void*, Args... args) {
        std::invoke(Candidate, std::forward<Args>(args)...);
    }

    template<auto Candidate, typename Type>
    static void call_bound(void* payload, Args... args) {
        std::invoke(Candidate, *static_cast<Type*>(payload), std::forward<Args>(args)...);
    }

    void add(call entry) {
        remove(entry);
        signal->calls.push_back(entry);
    }

    void remove(call entry) {
        auto& calls = signal->calls;
        for (auto it = calls.begin(); it != calls.end();) {
            it = (*it == entry) ? calls.erase(it) : it + 1;
        }
    }

    sigh<Args...>* signal;
};

}  // namespace entt
