#pragma once

// What the fuzz targets that restore outside bytes into the processor share: libFuzzer's entry
// points, checks that stop the run where libFuzzer keeps the input, and a processor that lives as
// long as the process.
#include "processor/VerantoAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace veranto::fuzz
{
inline void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "check failed: %s\n", what);
        __builtin_trap();
    }
}

/** The framework's runtime and a processor, never shut down: libFuzzer may exit from anywhere. */
inline VerantoAudioProcessor* startProcessor()
{
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
    return new VerantoAudioProcessor();
}

/** Whatever was restored, every parameter is finite and in its range. */
inline void checkParameters (VerantoAudioProcessor& processor)
{
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const float raw = processor.apvts.getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            check (std::isfinite (raw) && raw >= range.start && raw <= range.end, "parameter finite and in range");
        }
}
} // namespace veranto::fuzz
