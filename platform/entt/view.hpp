#pragma once
// Views (entities holding some components and none of others) and the owning group.

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "storage.hpp"

namespace entt {

template <typename Type>
using storage_for_t =
    std::conditional_t<std::is_const_v<Type>, const basic_storage<std::remove_const_t<Type>>, basic_storage<Type>>;

namespace internal {
// Spells "one base storage per excluded type" in parameter lists.
template <typename>
using base_storage_of = base_storage;

template <typename Type, typename... List>
constexpr std::size_t index_of() {
    constexpr bool matches[] = {std::is_same_v<std::remove_const_t<Type>, std::remove_const_t<List>>..., false};
    std::size_t pos = 0;
    while (pos < sizeof...(List) && !matches[pos]) ++pos;
    return pos;
}

// A component as a one-element tuple of a reference, or nothing for a tag: callbacks and
// structured bindings see only components that carry data.
template <typename Type, typename Storage>
auto as_tuple(Storage& storage, entity value) {
    if constexpr (std::is_empty_v<std::remove_const_t<Type>>) {
        return std::tuple<>{};
    } else {
        return std::forward_as_tuple(storage.get(value));
    }
}

// Walks positions of a packed array from the top down; the owner decides which positions
// count (members of a group, entities matching a view), asked again at every step so that
// changes made while iterating are taken into account. It holds a copy of its view or group
// (a few pointers), so it outlives the temporary it came from.
template <typename Owner>
class filtered_iterator {
public:
    using value_type = entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const entity*;
    using reference = entity;
    using iterator_category = std::forward_iterator_tag;

    filtered_iterator(const Owner& owner, std::size_t offset) : owner{owner}, offset{offset} { skip(); }

    entity operator*() const { return owner.packed()[offset - 1u]; }
    filtered_iterator& operator++() {
        --offset;
        skip();
        return *this;
    }
    filtered_iterator operator++(int) {
        filtered_iterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const filtered_iterator& other) const { return offset == other.offset; }
    bool operator!=(const filtered_iterator& other) const { return offset != other.offset; }
    const Owner& source() const { return owner; }

private:
    void skip() {
        while (offset != 0u && !owner.accepts(offset)) --offset;
    }

    Owner owner;
    std::size_t offset{};
};

// What each() returns: ranges over tuples of the entity and its data components.
template <typename Owner>
class each_iterable {
public:
    class iterator {
    public:
        explicit iterator(filtered_iterator<Owner> it) : it{it} {}
        auto operator*() const { return it.source().entity_and_components(*it); }
        iterator& operator++() {
            ++it;
            return *this;
        }
        bool operator==(const iterator& other) const { return it == other.it; }
        bool operator!=(const iterator& other) const { return it != other.it; }

    private:
        filtered_iterator<Owner> it;
    };

    explicit each_iterable(const Owner& owner) : owner{owner} {}
    iterator begin() const { return iterator{owner.begin()}; }
    iterator end() const { return iterator{owner.end()}; }

private:
    Owner owner;
};

template <typename Func, typename Tuple, std::size_t... Index>
constexpr bool applicable(std::index_sequence<Index...>) {
    return std::is_invocable_v<Func&, std::tuple_element_t<Index, Tuple>...>;
}

// each() callbacks may take the entity first or only the components.
template <typename Func, typename Components>
void apply_each(Func& func, entity value, Components& components) {
    auto with_entity = std::tuple_cat(std::make_tuple(value), components);
    using with_entity_type = decltype(with_entity);
    if constexpr (applicable<Func, with_entity_type>(std::make_index_sequence<std::tuple_size_v<with_entity_type>>{})) {
        std::apply(func, with_entity);
    } else {
        std::apply(func, components);
    }
}

// What views and groups share: reading components of a member and visiting every member,
// newest first. The owner provides begin()/end(), pool<Type>() and data_of(entity).
template <typename Owner>
class component_access {
public:
    template <typename... Type>
    decltype(auto) get(entity value) const {
        if constexpr (sizeof...(Type) == 1) {
            return (owner().template pool<Type>()->get(value), ...);
        } else {
            return std::forward_as_tuple(owner().template pool<Type>()->get(value)...);
        }
    }

    // Calls func(entity, components...) or func(components...) for every member, newest
    // first; tags are not passed.
    template <typename Func>
    void each(Func func) const {
        for (auto it = owner().begin(); it != owner().end(); ++it) {
            const entity value = *it;
            auto components = owner().data_of(value);
            apply_each(func, value, components);
        }
    }

    each_iterable<Owner> each() const { return each_iterable<Owner>{owner()}; }

    // Used by the iterators.
    auto entity_and_components(entity value) const {
        return std::tuple_cat(std::make_tuple(value), owner().data_of(value));
    }

private:
    const Owner& owner() const { return static_cast<const Owner&>(*this); }
};
}  // namespace internal

template <typename, typename>
class basic_view;

template <typename... Get, typename... Exclude>
class basic_view<get_t<Get...>, exclude_t<Exclude...>>
    : public internal::component_access<basic_view<get_t<Get...>, exclude_t<Exclude...>>> {
    friend class internal::component_access<basic_view>;

    static_assert(sizeof...(Get) > 0, "a view needs at least one component type");

public:
    using iterator = internal::filtered_iterator<basic_view>;

    basic_view(storage_for_t<Get>&... get, const internal::base_storage_of<Exclude>&... exclude)
        : pools{&get...}, filter{&exclude...} {
        // The smallest storage leads: it has the fewest candidates to test.
        lead = std::get<0>(pools);
        std::apply([this](auto*... pool) { ((pool->size() < lead->size() ? void(lead = pool) : void()), ...); }, pools);
    }

    iterator begin() const { return iterator{*this, lead->size()}; }
    iterator end() const { return iterator{*this, 0u}; }

    bool empty() const { return begin() == end(); }
    entity front() const { return empty() ? entity{null} : *begin(); }

    // The exact count exists only for a view over one storage without exclusions.
    std::size_t size() const {
        static_assert(sizeof...(Get) == 1 && sizeof...(Exclude) == 0, "size() needs a single-type view");
        return lead->size();
    }

    bool contains(entity value) const {
        const bool holds_all = std::apply([value](auto*... pool) { return (pool->contains(value) && ...); }, pools);
        return holds_all && std::none_of(filter.begin(), filter.end(),
                                         [value](const base_storage* s) { return s->contains(value); });
    }

    // Used by the iterators.
    const std::vector<entity>& packed() const { return lead->data(); }
    bool accepts(std::size_t offset) const { return offset <= lead->size() && contains(lead->data()[offset - 1u]); }

private:
    template <typename Type>
    auto* pool() const {
        constexpr auto pos = internal::index_of<Type, Get...>();
        static_assert(pos < sizeof...(Get), "the view does not cover this component");
        return std::get<pos>(pools);
    }

    auto data_of(entity value) const { return std::tuple_cat(internal::as_tuple<Get>(*pool<Get>(), value)...); }

    std::tuple<storage_for_t<Get>*...> pools;
    std::array<const base_storage*, sizeof...(Exclude)> filter;
    const base_storage* lead{};
};

namespace internal {
template <typename... Owned, typename... Exclude>
class group_handler<owned_t<Owned...>, exclude_t<Exclude...>> final : public group_hooks {
public:
    group_handler(basic_storage<Owned>&... owned, base_storage_of<Exclude>&... exclude)
        : pools{&owned...}, filter{&exclude...} {
        (owned.watchers.push_back(this), ...);
        (exclude.watchers.push_back(this), ...);
        // Members already present: scan the first owned storage from its oldest element.
        for (std::size_t pos = 0; pos < first().size(); ++pos) try_enter(first().data()[pos]);
    }

    void inserted(entity value, const base_storage& where) override {
        if (is_filter(where)) {
            leave(value);
        } else {
            try_enter(value);
        }
    }

    void removing(entity value, const base_storage& where) override {
        if (!is_filter(where)) leave(value);
    }

    // An excluded component lets the entity in only once it is really gone: a handler of its
    // destruction signal may still add what the entity lacks, or take it away.
    void removed(entity value, const base_storage& where) override {
        if (is_filter(where)) try_enter(value);
    }

    base_storage& first() const { return *std::get<0>(pools); }

    void swap_everywhere(std::size_t pos, entity value) {
        std::apply([pos, value](auto*... pool) { (swap_in(*pool, pos, value), ...); }, pools);
    }

    std::tuple<basic_storage<Owned>*...> pools;
    std::array<const base_storage*, sizeof...(Exclude)> filter;
    std::size_t length{};

private:
    static void swap_in(base_storage& pool, std::size_t pos, entity value) {
        pool.swap_elements(pos, pool.index(value));
    }

    bool is_filter(const base_storage& where) const {
        return std::find(filter.begin(), filter.end(), &where) != filter.end();
    }

    // Members are the entities at positions [0, length) of every owned storage, in the same
    // order; entering swaps the entity to position length, leaving swaps it to the last
    // member position before length shrinks. An owned component whose destruction signal is
    // running does not count: it is about to go.
    void try_enter(entity value) {
        const bool holds_all = std::apply([value](auto*... pool) { return (holds(*pool, value) && ...); }, pools);
        if (!holds_all || first().index(value) < length) return;
        for (const base_storage* excluded : filter) {
            if (excluded->contains(value)) return;
        }
        swap_everywhere(length++, value);
    }

    static bool holds(const base_storage& pool, entity value) {
        return pool.contains(value) && !pool.is_leaving(value);
    }

    void leave(entity value) {
        if (first().contains(value) && first().index(value) < length) swap_everywhere(--length, value);
    }
};
}  // namespace internal

template <typename, typename, typename>
class basic_group;

template <typename... Owned, typename... Exclude>
class basic_group<owned_t<Owned...>, get_t<>, exclude_t<Exclude...>>
    : public internal::component_access<basic_group<owned_t<Owned...>, get_t<>, exclude_t<Exclude...>>> {
    friend class internal::component_access<basic_group>;

    using handler_type = internal::group_handler<owned_t<Owned...>, exclude_t<Exclude...>>;

public:
    using iterator = internal::filtered_iterator<basic_group>;

    explicit basic_group(handler_type& handler) : handler{&handler} {}

    std::size_t size() const { return handler->length; }
    bool empty() const { return handler->length == 0u; }
    iterator begin() const { return iterator{*this, handler->length}; }
    iterator end() const { return iterator{*this, 0u}; }
    entity front() const { return empty() ? entity{null} : *begin(); }

    bool contains(entity value) const {
        return handler->first().contains(value) && handler->first().index(value) < handler->length;
    }

    // Reorders the members so that iteration yields them in ascending order of compare.
    // compare takes two entities, two components (one type given) or two tuples of
    // components (several types given). Both owned storages are rearranged alike.
    template <typename... Type, typename Compare>
    void sort(Compare compare) const {
        auto by_entity = [this, &compare](entity lhs, entity rhs) {
            if constexpr (sizeof...(Type) == 0) {
                return compare(lhs, rhs);
            } else if constexpr (sizeof...(Type) == 1) {
                return compare(std::as_const(*pool<Type...>()).get(lhs), std::as_const(*pool<Type...>()).get(rhs));
            } else {
                return compare(std::forward_as_tuple(std::as_const(*pool<Type>()).get(lhs)...),
                               std::forward_as_tuple(std::as_const(*pool<Type>()).get(rhs)...));
            }
        };
        const auto& members = handler->first().data();
        std::vector<entity> order(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(handler->length));
        // Iteration runs from the top position down, so sorting the reversed sequence
        // ascending puts the smallest member where iteration starts.
        std::sort(order.rbegin(), order.rend(), by_entity);
        for (std::size_t pos = 0; pos < order.size(); ++pos) handler->swap_everywhere(pos, order[pos]);
    }

    // Used by the iterators.
    const std::vector<entity>& packed() const { return handler->first().data(); }
    bool accepts(std::size_t offset) const { return offset <= handler->length; }

private:
    template <typename Type>
    auto* pool() const {
        constexpr auto pos = internal::index_of<Type, Owned...>();
        static_assert(pos < sizeof...(Owned), "the group does not own this component");
        return std::get<pos>(handler->pools);
    }

    auto data_of(entity value) const { return std::tuple_cat(internal::as_tuple<Owned>(*pool<Owned>(), value)...); }

    handler_type* handler;
};

}  // namespace entt
