#pragma once

#include <juce_core/juce_core.h>

// For the few places where floating-point values are meant to be compared exactly: whether a
// stored value was left untouched, or whether a number is whole. Everywhere else the
// compiler's warning against == on floating-point values stays on.
template <typename FloatType>
bool exactlyEqual (FloatType a, FloatType b) noexcept
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    return a == b;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
