#pragma once
// The registry: entities, one storage per component type (in creation order), signals,
// views, owning groups and context variables.

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "entity.hpp"
#include "signal.hpp"
#include "storage.hpp"
#include "view.hpp"

namespace entt {

// Context variables: at most one value per type, each on the heap at a stable address.
class context {
public:
    context() = default;
    context(const context&) = delete;
    context& operator=(const context&) = delete;
    ~context() {
        // Oldest first, the order in which they were made.
        for (auto& slot : slots) slot.value.reset();
    }

    // Makes the value unless one exists; either way returns the one held.
    template <typename Type, typename... Args>
    Type& emplace(Args&&... args) {
        if (Type* existing = find<Type>()) return *existing;
        auto made = std::make_unique<holder<Type>>(std::forward<Args>(args)...);
        Type& result = made->value;
        slots.push_back({internal::type_index<Type>(), std::move(made)});
        return result;
    }

    template <typename Type>
    std::decay_t<Type>& insert_or_assign(Type&& value) {
        using value_type = std::decay_t<Type>;
        if (value_type* existing = find<value_type>()) {
            *existing = std::forward<Type>(value);
            return *existing;
        }
        return emplace<value_type>(std::forward<Type>(value));
    }

    template <typename Type>
    bool erase() {
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if (it->id == internal::type_index<Type>()) {
                // Take it out of the list before it dies, in case its destructor looks.
                auto doomed = std::move(it->value);
                slots.erase(it);
                return true;
            }
        }
        return false;
    }

    template <typename Type>
    Type* find() {
        for (auto& slot : slots) {
            if (slot.id == internal::type_index<std::remove_const_t<Type>>()) {
                return &static_cast<holder<std::remove_const_t<Type>>*>(slot.value.get())->value;
            }
        }
        return nullptr;
    }

    template <typename Type>
    const Type* find() const {
        return const_cast<context*>(this)->find<Type>();
    }

    template <typename Type>
    bool contains() const {
        return find<Type>() != nullptr;
    }

    template <typename Type>
    Type& get() {
        if (Type* value = find<Type>()) return *value;
        internal::fail("get of a context variable that does not exist");
    }

    template <typename Type>
    const Type& get() const {
        return const_cast<context*>(this)->get<Type>();
    }

private:
    struct holder_base {
        virtual ~holder_base() = default;
    };

    template <typename Type>
    struct holder final : holder_base {
        template <typename... Args>
        explicit holder(Args&&... args) : value(internal::make<Type>(std::forward<Args>(args)...)) {}
        Type value;
    };

    struct slot {
        std::size_t id;
        std::unique_ptr<holder_base> value;
    };

    std::vector<slot> slots;
};

template <typename Entity>
class basic_registry {
    static_assert(std::is_same_v<Entity, entity>, "only entt::entity identifiers are supported");

public:
    using entity_type = Entity;
    using size_type = std::size_t;

private:
    template <typename Owned, typename Exclude>
    using group_type = basic_group<Owned, get_t<>, Exclude>;

public:
    basic_registry() = default;
    // Storages keep a pointer to their registry for their signals: a registry stays put.
    basic_registry(const basic_registry&) = delete;
    basic_registry& operator=(const basic_registry&) = delete;

    // Storages go before the context variables (members die in reverse order).
    ~basic_registry() = default;

    // ---- Entities ----

    // Reuses the most recently destroyed slot first, with its bumped version.
    entity create() {
        if (alive < slots.size()) return slots[alive++];
        const auto idx = static_cast<std::uint32_t>(slots.size());
        if (idx >= internal::entity_mask) internal::fail("out of entity identifiers");
        slots.push_back(internal::make_entity(idx, 0u));
        slot_position.push_back(idx);
        ++alive;
        return slots.back();
    }

    bool valid(entity value) const {
        const auto idx = to_entity(value);
        return idx < slots.size() && slot_position[idx] < alive && slots[slot_position[idx]] == value;
    }

    // Removes every component (storages from the newest to the oldest, each with its
    // destruction signal), then frees the slot. Returns the version the slot now has.
    std::uint16_t destroy(entity value) {
        if (!valid(value)) internal::fail("destroy of an invalid entity");
        // A destruction handler may give the entity a new component: sweep again until a
        // pass removes nothing, so no component outlives its entity.
        for (bool removed = true; removed && valid(value);) {
            removed = false;
            for (auto pos = pools.size(); pos; --pos) removed = pools[pos - 1u]->remove(value) || removed;
        }
        // A handler may have destroyed it already.
        if (valid(value)) release(value);
        return to_version(slots[slot_position[to_entity(value)]]);
    }

    // ---- Components ----

    template <typename Type>
    basic_storage<Type>& storage() {
        return assure<Type>();
    }

    template <typename Type>
    const basic_storage<Type>* storage() const {
        return find<Type>();
    }

    template <typename Type>
    sink<registry&, entity> on_construct() {
        return sink<registry&, entity>{assure<Type>().construction};
    }

    template <typename Type>
    sink<registry&, entity> on_update() {
        return sink<registry&, entity>{assure<Type>().update};
    }

    template <typename Type>
    sink<registry&, entity> on_destroy() {
        return sink<registry&, entity>{assure<Type>().destruction};
    }

    template <typename Type, typename... Args>
    decltype(auto) emplace(entity value, Args&&... args) {
        if (!valid(value)) internal::fail("emplace on an invalid entity");
        return assure<Type>().emplace(value, std::forward<Args>(args)...);
    }

    template <typename Type, typename... Args>
    decltype(auto) emplace_or_replace(entity value, Args&&... args) {
        if (assure<Type>().contains(value)) return replace<Type>(value, std::forward<Args>(args)...);
        return emplace<Type>(value, std::forward<Args>(args)...);
    }

    template <typename Type, typename... Func>
    decltype(auto) patch(entity value, Func&&... func) {
        return assure<Type>().patch(value, std::forward<Func>(func)...);
    }

    template <typename Type, typename... Args>
    decltype(auto) replace(entity value, Args&&... args) {
        auto& pool = assure<Type>();
        if constexpr (std::is_empty_v<Type>) {
            return pool.patch(value);
        } else {
            Type fresh = internal::make<Type>(std::forward<Args>(args)...);
            return pool.patch(value, [&fresh](Type& current) { current = std::move(fresh); });
        }
    }

    // Removes the listed components the entity has; returns how many it had.
    template <typename... Type>
    size_type remove(entity value) {
        size_type count = 0;
        ((count += assure<Type>().remove(value) ? 1u : 0u), ...);
        return count;
    }

    // Removes the listed components, all of which the entity must have.
    template <typename... Type>
    void erase(entity value) {
        ((assure<Type>().contains(value) ? void() : internal::fail("erase of a component the entity does not have")),
         ...);
        (assure<Type>().remove(value), ...);
    }

    template <typename... Type>
    bool all_of(entity value) const {
        return ((find<Type>() && find<Type>()->contains(value)) && ...);
    }

    template <typename... Type>
    bool any_of(entity value) const {
        return ((find<Type>() && find<Type>()->contains(value)) || ...);
    }

    template <typename... Type>
    decltype(auto) get(entity value) {
        if constexpr (sizeof...(Type) == 1) {
            return (assure<std::remove_const_t<Type>>().get(value), ...);
        } else {
            return std::forward_as_tuple(get<Type>(value)...);
        }
    }

    template <typename... Type>
    decltype(auto) get(entity value) const {
        if constexpr (sizeof...(Type) == 1) {
            const auto* pool = (find<Type>(), ...);
            if (!pool) internal::fail("get of a component the entity does not have");
            return pool->get(value);
        } else {
            return std::forward_as_tuple(get<Type>(value)...);
        }
    }

    template <typename Type, typename... Other>
    auto try_get(entity value) {
        if constexpr (sizeof...(Other) == 0) {
            using type = std::remove_const_t<Type>;
            auto* pool = const_cast<basic_storage<type>*>(find<type>());
            return pool ? pool->try_get(value) : static_cast<type*>(nullptr);
        } else {
            return std::make_tuple(try_get<Type>(value), try_get<Other>(value)...);
        }
    }

    template <typename Type, typename... Other>
    auto try_get(entity value) const {
        if constexpr (sizeof...(Other) == 0) {
            const auto* pool = find<Type>();
            return pool ? pool->try_get(value) : static_cast<const std::remove_const_t<Type>*>(nullptr);
        } else {
            return std::make_tuple(try_get<Type>(value), try_get<Other>(value)...);
        }
    }

    // Empties the listed storages, each from its newest element, with destruction signals.
    template <typename... Type>
    void clear() {
        if constexpr (sizeof...(Type) == 0) {
            // Storages from the most recently created to the first, then every entity.
            for (auto pos = pools.size(); pos; --pos) pools[pos - 1u]->clear();
            while (alive != 0u) destroy(slots[alive - 1u]);
        } else {
            (assure<Type>().clear(), ...);
        }
    }

    // ---- Views and groups ----

    template <typename... Type, typename... Exclude>
    basic_view<get_t<Type...>, exclude_t<Exclude...>> view(exclude_t<Exclude...> = exclude_t<Exclude...>{}) {
        return basic_view<get_t<Type...>, exclude_t<Exclude...>>{assure<std::remove_const_t<Type>>()...,
                                                                 assure<Exclude>()...};
    }

    // The owning group: the entities holding every Owned and no Exclude, kept packed at the
    // front of the owned storages in the same order. One per set of types; a storage can be
    // owned by one group only.
    template <typename... Owned, typename... Exclude>
    group_type<owned_t<Owned...>, exclude_t<Exclude...>> group(get_t<>,
                                                               exclude_t<Exclude...> = exclude_t<Exclude...>{}) {
        static_assert(sizeof...(Owned) > 0, "a group owns at least one component type");
        using result_type = group_type<owned_t<Owned...>, exclude_t<Exclude...>>;
        using handler_type = internal::group_handler<owned_t<Owned...>, exclude_t<Exclude...>>;
        const auto id = internal::type_index<handler_type>();
        for (auto& known : groups) {
            if (known.id == id) return result_type{*static_cast<handler_type*>(known.handler.get())};
        }
        const std::vector<std::size_t> owned_ids{internal::type_index<Owned>()...};
        for (auto& known : groups) {
            for (auto owned : owned_ids) {
                if (std::find(known.owned.begin(), known.owned.end(), owned) != known.owned.end()) {
                    internal::fail("a component storage can be owned by one group only");
                }
            }
        }
        auto handler = std::make_unique<handler_type>(assure<Owned>()..., assure<Exclude>()...);
        handler_type& made = *handler;
        groups.push_back({id, owned_ids, std::move(handler)});
        return result_type{made};
    }

    template <typename... Owned, typename... Exclude>
    group_type<owned_t<Owned...>, exclude_t<Exclude...>> group(
        exclude_t<Exclude...> excluded = exclude_t<Exclude...>{}) {
        return group<Owned...>(get_t<>{}, excluded);
    }

    // ---- Context variables ----

    context& ctx() { return vars; }
    const context& ctx() const { return vars; }

private:
    template <typename Type>
    basic_storage<Type>& assure() {
        static_assert(!std::is_const_v<Type> && !std::is_reference_v<Type>, "storages hold plain types");
        const auto id = internal::type_index<Type>();
        if (id >= pool_by_type.size()) pool_by_type.resize(id + 1u, nullptr);
        if (!pool_by_type[id]) {
            pools.push_back(std::make_unique<basic_storage<Type>>(*this));
            pool_by_type[id] = pools.back().get();
        }
        return *static_cast<basic_storage<Type>*>(pool_by_type[id]);
    }

    template <typename Type>
    const basic_storage<std::remove_const_t<Type>>* find() const {
        const auto id = internal::type_index<std::remove_const_t<Type>>();
        if (id >= pool_by_type.size()) return nullptr;
        return static_cast<const basic_storage<std::remove_const_t<Type>>*>(pool_by_type[id]);
    }

    // The slot moves to just past the live ones, so the next create takes it back.
    void release(entity value) {
        const auto idx = to_entity(value);
        const auto pos = slot_position[idx];
        const auto last = alive - 1u;
        std::swap(slots[pos], slots[last]);
        slot_position[to_entity(slots[pos])] = pos;
        slot_position[idx] = static_cast<std::uint32_t>(last);
        slots[last] = internal::next_version(value);
        --alive;
    }

    struct group_entry {
        std::size_t id;
        std::vector<std::size_t> owned;
        std::unique_ptr<internal::group_hooks> handler;
    };

    // Declared first, so it is destroyed last.
    context vars;
    // Every slot ever used: the live entities first, then the freed ones (newest freed first).
    std::vector<entity> slots;
    std::vector<std::uint32_t> slot_position;
    std::size_t alive{};
    std::vector<std::unique_ptr<base_storage>> pools;  // in creation order
    std::vector<base_storage*> pool_by_type;
    std::vector<group_entry> groups;
};

}  // namespace entt
