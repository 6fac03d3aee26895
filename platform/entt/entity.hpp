#pragma once
// Entity identifiers and the small helpers every other part of the registry shares.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace entt {

// The integral type behind identifiers (to_integral's result).
using id_type = std::uint32_t;

// A 32-bit identifier: the low 20 bits index the entity's slot, the high 12 bits count how
// often that slot has been reused, so a stale handle to a recycled slot is told apart.
enum class entity : std::uint32_t {};

namespace internal {
inline constexpr std::uint32_t entity_mask = 0xFFFFFu;
inline constexpr std::uint32_t version_mask = 0xFFFu;
inline constexpr std::uint32_t version_shift = 20u;

constexpr entity make_entity(std::uint32_t index, std::uint32_t version) {
    return entity{(index & entity_mask) | ((version & version_mask) << version_shift)};
}

// Misuse of the registry (a second emplace, a get of a missing component, a stale entity)
// is a bug in the caller; it must stop the program loudly rather than corrupt storage.
[[noreturn]] inline void fail(const std::string& what) { throw std::logic_error("entt: " + what); }

// Builds a value from arguments as emplace does: braces for aggregates (so a plain struct
// can be given its leading fields only), parentheses otherwise (so a vector's arguments are
// its size and fill value).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <typename Type, typename... Args>
Type make(Args&&... args) {
    if constexpr (std::is_aggregate_v<Type>) {
        return Type{std::forward<Args>(args)...};
    } else {
        return Type(std::forward<Args>(args)...);
    }
}
#pragma GCC diagnostic pop

inline std::size_t next_type_index() {
    static std::size_t counter = 0;
    return counter++;
}

// A dense, process-wide number per type, used to find a type's storage or context value.
template <typename Type>
std::size_t type_index() {
    static const std::size_t value = next_type_index();
    return value;
}
}  // namespace internal

constexpr std::uint32_t to_integral(entity value) { return static_cast<std::uint32_t>(value); }
constexpr std::uint32_t to_entity(entity value) { return to_integral(value) & internal::entity_mask; }
constexpr std::uint16_t to_version(entity value) {
    return static_cast<std::uint16_t>(to_integral(value) >> internal::version_shift);
}

namespace internal {
// The version a slot gets when its entity is destroyed. The all-ones version is reserved,
// so the count wraps from 0xFFE straight back to 0.
constexpr entity next_version(entity value) {
    std::uint32_t version = (to_version(value) + 1u) & version_mask;
    if (version == version_mask) version = 0u;
    return make_entity(to_entity(value), version);
}
}  // namespace internal

// The "no entity" value: all bits set. Comparing with it looks at the index bits only, so
// an entity whose index is all ones counts as null whatever its version.
struct null_t {
    constexpr operator entity() const { return entity{~std::uint32_t{0}}; }
    constexpr bool operator==(null_t) const { return true; }
    constexpr bool operator!=(null_t) const { return false; }
};

constexpr bool operator==(entity lhs, null_t) { return to_entity(lhs) == internal::entity_mask; }
constexpr bool operator!=(entity lhs, null_t rhs) { return !(lhs == rhs); }
constexpr bool operator==(null_t lhs, entity rhs) { return rhs == lhs; }
constexpr bool operator!=(null_t lhs, entity rhs) { return !(rhs == lhs); }

inline constexpr null_t null{};

// Tags that spell out the type lists of views and groups.
template <typename... Type>
struct exclude_t {
    explicit constexpr exclude_t() = default;
};
template <typename... Type>
inline constexpr exclude_t<Type...> exclude{};

template <typename... Type>
struct get_t {
    explicit constexpr get_t() = default;
};
template <typename... Type>
inline constexpr get_t<Type...> get{};

template <typename... Type>
struct owned_t {
    explicit constexpr owned_t() = default;
};

}  // namespace entt
