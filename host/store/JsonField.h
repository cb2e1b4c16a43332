#pragma once
// One value of a JSON line read into a field of a record, as nlohmann's get_to reads it, except that
// a number the field's integer type cannot hold (1e300, 2^70, 5e9 into an int) is refused with
// json::out_of_range like any value of the wrong type, never converted out of range (for a
// floating-point number that conversion is undefined). A fraction is still cut off, as get_to does.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

template <class T>
bool JsonNumberFits(const nlohmann::json& j) {
    if constexpr (std::is_enum_v<T>) {
        return JsonNumberFits<std::underlying_type_t<T>>(j);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (j.is_number_unsigned()) return std::in_range<T>(j.get<uint64_t>());
        if (j.is_number_integer()) return std::in_range<T>(j.get<int64_t>());
        if (j.is_number_float()) {
            // Both bounds are powers of two, so exact as doubles; NaN fails both comparisons.
            const double whole = std::trunc(j.get<double>());
            return whole >= static_cast<double>(std::numeric_limits<T>::min()) &&
                   whole < std::ldexp(1.0, std::numeric_limits<T>::digits);
        }
    }
    return true;
}

template <class T>
void GetJsonField(const nlohmann::json& j, T& field) {
    if (!JsonNumberFits<T>(j)) throw nlohmann::json::out_of_range::create(406, "number out of the field's range", &j);
    j.get_to(field);
}
