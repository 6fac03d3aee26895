/*
 * Implements event delivery between senders and listeners. A responder wraps its callback in a
 * shared_ptr, and a cache wraps a bounded deque in a shared State. A generator keeps only
 * weak_ptrs to both, so registering never extends their lifetime, and an object whose last handle
 * is gone drops out of delivery by itself. Push hands each event to the live responders in
 * registration order and then to the live caches. Copies of any of these handles share one state,
 * so a copied generator pushes to the same lists as the original.
 */
#include "GW/GCore.h"

#include <algorithm>
#include <deque>

namespace GW {
namespace CORE {

GReturn GEventResponder::Init(Callback callback) {
    if (!callback) return GReturn::INVALID_ARGUMENT;
    // The callback is moved into a new shared object, so calling Init again on a registered handle
    // gives it a new identity. Generators holding the old pointer no longer match this handle, and
    // they keep calling the old callback only while some other copy still holds it.
    callback_ = std::make_shared<Callback>(std::move(callback));
    return GReturn::SUCCESS;
}

GReturn GEventResponder::Invoke(const GEvent& event) const {
    if (!callback_) return GReturn::EMPTY_PROXY;
    (*callback_)(event);
    return GReturn::SUCCESS;
}

struct GEventCache::State {
    unsigned capacity = 0;
    std::deque<GEvent> events;
};

GReturn GEventCache::Init(unsigned capacity) {
    // A zero capacity is rejected because Append would otherwise pop from an empty deque before
    // every push.
    if (capacity == 0) return GReturn::INVALID_ARGUMENT;
    state_ = std::make_shared<State>();
    state_->capacity = capacity;
    return GReturn::SUCCESS;
}

GReturn GEventCache::Append(const GEvent& event) {
    if (!state_) return GReturn::EMPTY_PROXY;
    // A full cache drops its oldest entry: with capacity 3 holding A, B, C, appending D leaves B,
    // C, D.
    if (state_->events.size() >= state_->capacity) state_->events.pop_front();
    state_->events.push_back(event);
    return GReturn::SUCCESS;
}

GReturn GEventCache::Pop(GEvent& event) {
    if (!state_) return GReturn::EMPTY_PROXY;
    // FAILURE rather than EMPTY_PROXY separates an empty queue from an empty handle.
    if (state_->events.empty()) return GReturn::FAILURE;
    event = state_->events.front();
    state_->events.pop_front();
    return GReturn::SUCCESS;
}

GReturn GEventCache::GetCount(unsigned& count) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    count = static_cast<unsigned>(state_->events.size());
    return GReturn::SUCCESS;
}

GReturn GEventCache::GetCapacity(unsigned& capacity) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    capacity = state_->capacity;
    return GReturn::SUCCESS;
}

GReturn GEventCache::Clear() {
    if (!state_) return GReturn::EMPTY_PROXY;
    state_->events.clear();
    return GReturn::SUCCESS;
}

struct GEventGenerator::GeneratorState {
    std::vector<std::weak_ptr<GEventResponder::Callback>> responders;
    std::vector<std::weak_ptr<GEventCache::State>> caches;
};

GReturn GEventGenerator::CreateGenerator() {
    generatorState_ = std::make_shared<GeneratorState>();
    return GReturn::SUCCESS;
}

// Creates the shared state lazily, so a derived object that never called CreateGenerator can still
// take registrations. Push, Deregister and GetObserverCount never create it.
GEventGenerator::GeneratorState& GEventGenerator::EnsureGeneratorState() {
    if (!generatorState_) generatorState_ = std::make_shared<GeneratorState>();
    return *generatorState_;
}

GReturn GEventGenerator::Register(const GEventResponder& responder) {
    if (!responder.callback_) return GReturn::INVALID_ARGUMENT;
    GeneratorState& state = EnsureGeneratorState();
    for (const auto& held : state.responders) {
        // Identity is the callback object itself. Two handles copied from one responder match,
        // while two responders built from equal lambdas do not.
        if (held.lock() == responder.callback_) return GReturn::REDUNDANT;
    }
    // Expired entries are never pruned. They stay in the list, Push skips them and
    // GetObserverCount leaves them out.
    state.responders.push_back(responder.callback_);
    return GReturn::SUCCESS;
}

GReturn GEventGenerator::Deregister(const GEventResponder& responder) {
    // A generator that never had a registration reports INVALID_ARGUMENT here, not FAILURE.
    if (!generatorState_ || !responder.callback_) return GReturn::INVALID_ARGUMENT;
    auto& responders = generatorState_->responders;
    const auto before = responders.size();
    responders.erase(std::remove_if(responders.begin(), responders.end(),
                                    [&](const auto& held) { return held.lock() == responder.callback_; }),
                     responders.end());
    // FAILURE means no entry held this callback, for example a responder that was never registered
    // or was already deregistered.
    return responders.size() == before ? GReturn::FAILURE : GReturn::SUCCESS;
}

GReturn GEventGenerator::AddCache(const GEventCache& cache) {
    if (!cache.state_) return GReturn::INVALID_ARGUMENT;
    GeneratorState& state = EnsureGeneratorState();
    for (const auto& held : state.caches) {
        if (held.lock() == cache.state_) return GReturn::REDUNDANT;
    }
    state.caches.push_back(cache.state_);
    return GReturn::SUCCESS;
}

GReturn GEventGenerator::Push(const GEvent& event) const {
    if (!generatorState_) return GReturn::EMPTY_PROXY;
    // Take strong copies first: a callback may register, deregister or drop responders.
    std::vector<std::shared_ptr<GEventResponder::Callback>> responders;
    for (const auto& held : generatorState_->responders) {
        if (auto callback = held.lock()) responders.push_back(std::move(callback));
    }
    std::vector<std::shared_ptr<GEventCache::State>> caches;
    for (const auto& held : generatorState_->caches) {
        if (auto cache = held.lock()) caches.push_back(std::move(cache));
    }
    // Every responder sees the event before any cache gets it, so a responder that pops a cache
    // during delivery will not find this event there yet.
    for (const auto& callback : responders) (*callback)(event);
    for (const auto& cache : caches) {
        // Applies the same eviction as GEventCache::Append directly on the shared State.
        if (cache->events.size() >= cache->capacity) cache->events.pop_front();
        cache->events.push_back(event);
    }
    return GReturn::SUCCESS;
}

GReturn GEventGenerator::GetObserverCount(unsigned& count) const {
    count = 0;
    if (!generatorState_) return GReturn::SUCCESS;
    // Only entries whose object still lives are counted. The weak pointers are tested, not locked,
    // so the count can change as soon as a handle elsewhere is dropped.
    for (const auto& held : generatorState_->responders) count += held.expired() ? 0 : 1;
    for (const auto& held : generatorState_->caches) count += held.expired() ? 0 : 1;
    return GReturn::SUCCESS;
}

}  // namespace CORE
}  // namespace GW
