/*
 * Turns a double into fixed-point text through std::to_chars, which ignores the locale, after
 * spelling out NaN and infinities itself.
 */
#include "platform/format.hpp"

#include <charconv>
#include <cmath>

namespace morvela {

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

}  // namespace morvela
