#pragma once

#include <juce_core/juce_core.h>

// The VST3 bundle the Windows host-level tests load: the one named by the environment variable
// VERANTO_TEST_VST3_BUNDLE when it is set (the installer's test points it at the installed copy),
// else the built one. Every test file is compiled with this header forced in, and
// VERANTO_VST3_BUNDLE calls it.
inline juce::String bundleUnderTest()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("VERANTO_TEST_VST3_BUNDLE", {});
    return chosen.isNotEmpty() ? chosen : juce::String (VERANTO_BUILT_VST3_BUNDLE);
}
