#pragma once
// Component storage: a sparse set (entity index -> position in a packed array) plus the
// components themselves, packed in the same order. Removal swaps the last element into the
// hole, so storages stay dense; iteration runs from the newest element to the oldest.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <utility>
#include <vector>

#include "entity.hpp"
#include "signal.hpp"

namespace entt {

template <typename Entity = entity>
class basic_registry;
using registry = basic_registry<>;

class base_storage;

namespace internal {
// Owning groups keep their members packed at the front of the storages they own. Storages
// tell them about every element that arrives (before its construction signal), that is
// about to leave (before its destruction signal) and that has left.
class group_hooks {
public:
    virtual ~group_hooks() = default;
    virtual void inserted(entity value, const base_storage& where) = 0;
    virtual void removing(entity value, const base_storage& where) = 0;
    virtual void removed(entity value, const base_storage& where) = 0;
};

template <typename Owned, typename Exclude>
class group_handler;
}  // namespace internal

// Walks a packed array of entities from its end to its start by position, so appending
// during a walk (which may reallocate) neither invalidates it nor gets visited.
class packed_iterator {
public:
    using value_type = entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const entity*;
    using reference = entity;
    using iterator_category = std::forward_iterator_tag;

    packed_iterator() = default;
    packed_iterator(const std::vector<entity>* packed, std::size_t offset) : packed{packed}, offset{offset} {}

    entity operator*() const { return (*packed)[offset - 1u]; }
    packed_iterator& operator++() {
        --offset;
        return *this;
    }
    packed_iterator operator++(int) {
        packed_iterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const packed_iterator& other) const { return offset == other.offset; }
    bool operator!=(const packed_iterator& other) const { return offset != other.offset; }

private:
    const std::vector<entity>* packed{};
    std::size_t offset{};
};

// The type-independent half of a storage: membership, order, signals.
class base_storage {
public:
    using iterator = packed_iterator;

    explicit base_storage(registry& owner) : owner{&owner} {}
    virtual ~base_storage() = default;
    base_storage(const base_storage&) = delete;
    base_storage& operator=(const base_storage&) = delete;

    std::size_t size() const { return packed.size(); }
    bool empty() const { return packed.empty(); }

    bool contains(entity value) const {
        const auto idx = to_entity(value);
        return idx < sparse.size() && sparse[idx] != absent && packed[sparse[idx]] == value;
    }

    std::size_t index(entity value) const {
        if (!contains(value)) internal::fail("index of an entity the storage does not hold");
        return sparse[to_entity(value)];
    }

    const std::vector<entity>& data() const { return packed; }

    iterator begin() const { return iterator{&packed, packed.size()}; }
    iterator end() const { return iterator{&packed, 0u}; }

    // Removes the entity's element, publishing the destruction signal while it is still in
    // place; returns whether there was one. A handler that removes the same element again
    // (directly, or by destroying its entity) finds it on its way out: that call does nothing.
    bool remove(entity value) {
        if (!contains(value) || is_leaving(value)) return false;
        {
            const leaving_guard guard{leaving, value};
            for (auto* hooks : watchers) hooks->removing(value, *this);
            destruction.publish(*owner, value);
        }
        // A handler may have moved it (groups reorder storages): look it up again.
        if (contains(value)) pop(value);
        for (auto* hooks : watchers) hooks->removed(value, *this);
        return true;
    }

    // Empties the storage from the newest element to the oldest, one destruction signal per
    // element. Handlers may add or remove elements (of this storage too) as it goes.
    void clear() {
        for (;;) {
            auto pos = packed.size();
            while (pos != 0u && is_leaving(packed[pos - 1u])) --pos;
            if (pos == 0u) return;
            remove(packed[pos - 1u]);
        }
    }

    sigh<registry&, entity> construction;
    sigh<registry&, entity> update;
    sigh<registry&, entity> destruction;

protected:
    static constexpr std::uint32_t absent = ~std::uint32_t{0};

    // Records value at the end of the packed array; the caller has already placed its
    // component at the same position.
    void push(entity value) {
        const auto idx = to_entity(value);
        if (idx >= sparse.size()) sparse.resize(idx + 1u, absent);
        sparse[idx] = static_cast<std::uint32_t>(packed.size());
        packed.push_back(value);
    }

    // Forgets value, moving the last entity into its place; returns its former position.
    std::size_t swap_and_pop(entity value) {
        const auto pos = sparse[to_entity(value)];
        const entity last = packed.back();
        packed[pos] = last;
        sparse[to_entity(last)] = pos;
        packed.pop_back();
        sparse[to_entity(value)] = absent;
        return pos;
    }

    void swap_positions(std::size_t lhs, std::size_t rhs) {
        std::swap(packed[lhs], packed[rhs]);
        sparse[to_entity(packed[lhs])] = static_cast<std::uint32_t>(lhs);
        sparse[to_entity(packed[rhs])] = static_cast<std::uint32_t>(rhs);
    }

    void notify_inserted(entity value) {
        for (auto* hooks : watchers) hooks->inserted(value, *this);
    }

    virtual void pop(entity value) = 0;

    registry* owner;

private:
    template <typename, typename>
    friend class internal::group_handler;

    // Swaps two elements, entity and component alike (owning groups use it to pack members).
    virtual void swap_elements(std::size_t lhs, std::size_t rhs) = 0;

    std::vector<std::uint32_t> sparse;
    std::vector<entity> packed;
    std::vector<internal::group_hooks*> watchers;

    // Elements whose destruction signal is running.
    struct leaving_guard {
        leaving_guard(std::vector<entity>& list, entity value) : list{list}, value{value} { list.push_back(value); }
        ~leaving_guard() { list.erase(std::find(list.begin(), list.end(), value)); }
        std::vector<entity>& list;
        entity value;
    };
    bool is_leaving(entity value) const { return std::find(leaving.begin(), leaving.end(), value) != leaving.end(); }
    std::vector<entity> leaving;
};

// Storage of one component type. Components live in a deque, so emplacing never moves the
// others: an address stays valid until that component is removed, or until it is the newest
// one and another is removed (it moves into the hole). In a storage an owning group keeps,
// entering, leaving and sorting the group move components too.
template <typename Type>
class basic_storage final : public base_storage {
public:
    using value_type = Type;
    using base_storage::base_storage;

    template <typename... Args>
    Type& emplace(entity value, Args&&... args) {
        if (contains(value)) internal::fail("emplace of a component the entity already has");
        if constexpr (!is_tag) { components.push_back(internal::make<Type>(std::forward<Args>(args)...)); }
        push(value);
        notify_inserted(value);
        construction.publish(*owner, value);
        return get(value);
    }

    // Runs each function on the component, then publishes the update signal. Functions on a
    // tag may take no argument.
    template <typename... Func>
    Type& patch(entity value, Func&&... func) {
        Type& element = get(value);
        (call_on(element, std::forward<Func>(func)), ...);
        update.publish(*owner, value);
        return get(value);
    }

    Type& get(entity value) {
        if (!contains(value)) internal::fail("get of a component the entity does not have");
        if constexpr (is_tag) {
            static Type instance{};
            return instance;
        } else {
            return components[index(value)];
        }
    }

    const Type& get(entity value) const { return const_cast<basic_storage*>(this)->get(value); }

    Type* try_get(entity value) { return contains(value) ? &get(value) : nullptr; }
    const Type* try_get(entity value) const { return contains(value) ? &get(value) : nullptr; }

private:
    static constexpr bool is_tag = std::is_empty_v<Type>;

    template <typename Func>
    static void call_on(Type& element, Func&& func) {
        if constexpr (std::is_invocable_v<Func, Type&>) {
            std::forward<Func>(func)(element);
        } else {
            std::forward<Func>(func)();
        }
    }

    void pop(entity value) override {
        if constexpr (is_tag) {
            swap_and_pop(value);
        } else {
            const auto pos = index(value);
            // The departing component outlives the bookkeeping, so a destructor that looks
            // at the registry finds it consistent.
            [[maybe_unused]] Type departing = std::move(components[pos]);
            if (pos + 1u != components.size()) components[pos] = std::move(components.back());
            components.pop_back();
            swap_and_pop(value);
        }
    }

    void swap_elements(std::size_t lhs, std::size_t rhs) override {
        if (lhs == rhs) return;
        if constexpr (!is_tag) {
            using std::swap;
            swap(components[lhs], components[rhs]);
        }
        swap_positions(lhs, rhs);
    }

    std::deque<Type> components;
};

}  // namespace entt
