#pragma once
// Arithmetic on figures that came from outside: a result that does not fit the type is
// absent instead of wrapping (or being undefined, for signed types).

#include <limits>
#include <optional>
#include <type_traits>

namespace engine {

template <typename T>
std::optional<T> checkedAdd(T a, T b) {
    static_assert(std::is_integral_v<T>);
    T sum{};
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

template <typename T>
std::optional<T> checkedSub(T a, T b) {
    static_assert(std::is_integral_v<T>);
    T difference{};
    if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
    return difference;
}

template <typename T>
std::optional<T> checkedMul(T a, T b) {
    static_assert(std::is_integral_v<T>);
    T product{};
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// For figures that are only shown or compared: a result past the range stops at its end.
template <typename T>
T saturatingAdd(T a, T b) {
    if (auto sum = checkedAdd(a, b)) return *sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <typename T>
T saturatingSub(T a, T b) {
    if (auto difference = checkedSub(a, b)) return *difference;
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <typename T>
T saturatingMul(T a, T b) {
    if (auto product = checkedMul(a, b)) return *product;
    return (a < 0) == (b < 0) ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace engine
