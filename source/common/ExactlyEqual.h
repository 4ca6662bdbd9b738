#pragma once

#include <functional>

namespace veranto
{
// An exact comparison of floating-point values that is meant (==, NaN equal to nothing): caches
// of values computed from another, where only an identical input may reuse the old result;
// whether a stored value was left untouched; whether a number is whole. Written through
// std::equal_to so that the compiler's warning against == on floating-point values stays useful
// everywhere else.
template <typename T>
bool exactlyEqual (T a, T b) noexcept
{
    return std::equal_to<T> {}(a, b);
}
} // namespace veranto
