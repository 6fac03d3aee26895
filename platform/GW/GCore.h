#pragma once
// Events and their plumbing: an event record, responders (callbacks), caches (bounded
// queues) and the generator base that objects sending events derive from.
// Every object here is a cheap copyable handle; copies share one object.
#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "GW/GReturn.h"

namespace GW {

// One event: an event value (usually an enum of the sending interface) and a data record.
// Reading it as types it was not written with fails, which lets a responder that listens to
// several senders pick out the events it understands.
class GEvent {
public:
    template <typename EventType, typename DataType>
    GReturn Write(EventType eventValue, const DataType& data) {
        value_ = eventValue;
        data_ = data;
        return GReturn::SUCCESS;
    }

    template <typename EventType, typename DataType>
    GReturn Read(EventType& eventValue, DataType& data) const {
        const EventType* value = std::any_cast<EventType>(&value_);
        const DataType* record = std::any_cast<DataType>(&data_);
        if (value == nullptr || record == nullptr) return GReturn::TYPE_MISMATCH;
        eventValue = *value;
        data = *record;
        return GReturn::SUCCESS;
    }

    template <typename EventType>
    GReturn Read(EventType& eventValue) const {
        const EventType* value = std::any_cast<EventType>(&value_);
        if (value == nullptr) return GReturn::TYPE_MISMATCH;
        eventValue = *value;
        return GReturn::SUCCESS;
    }

private:
    std::any value_;
    std::any data_;
};

namespace CORE {

class GEventGenerator;

// A callback that receives events. Generators hold responders weakly: once the last handle
// of a responder is gone, it stops receiving events (so a callback never outlives what it
// captured, as long as the handle lives next to it).
class GEventResponder {
public:
    using Callback = std::function<void(const GEvent&)>;

    GReturn Init(Callback callback);
    GReturn Create(Callback callback) { return Init(std::move(callback)); }
    // Calls the callback with the event; EMPTY_PROXY for an empty handle.
    GReturn Invoke(const GEvent& event) const;
    bool IsEmpty() const { return !callback_; }

private:
    friend class GEventGenerator;
    std::shared_ptr<Callback> callback_;
};

// A bounded queue of events, oldest first; when full, the oldest event makes room.
class GEventCache {
public:
    GReturn Init(unsigned capacity);
    GReturn Create(unsigned capacity) { return Init(capacity); }
    GReturn Append(const GEvent& event);
    // Takes the oldest event; FAILURE when the cache is empty.
    GReturn Pop(GEvent& event);
    GReturn GetCount(unsigned& count) const;
    GReturn GetCapacity(unsigned& capacity) const;
    GReturn Clear();
    bool IsEmpty() const { return !state_; }

    struct State;

private:
    friend class GEventGenerator;
    std::shared_ptr<State> state_;
};

// Base of every object that sends events: responders and caches registered with it receive
// each pushed event, responders in registration order. Registering the same responder or
// cache twice is REDUNDANT. The generator's state is created on first use.
class GEventGenerator {
public:
    GReturn Register(const GEventResponder& responder);
    GReturn AddResponder(const GEventResponder& responder) { return Register(responder); }
    GReturn Deregister(const GEventResponder& responder);
    GReturn AddCache(const GEventCache& cache);
    // Delivers the event to every live responder and cache.
    GReturn Push(const GEvent& event) const;
    GReturn GetObserverCount(unsigned& count) const;

    struct GeneratorState;

protected:
    GReturn CreateGenerator();

private:
    GeneratorState& EnsureGeneratorState();
    std::shared_ptr<GeneratorState> generatorState_;
};

}  // namespace CORE
}  // namespace GW
