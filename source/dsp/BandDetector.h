#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Dynamic band detector. Compares a band's short-term level with its own long-term
// (4 s) average in dB and asks for a cut of (1 - 1/ratio) of the excess, at most maxCutDb,
// delivered through 5 ms linear ramps. One detection sample in, one dB value (<= 0) out.
struct BandDetector
{
    double sampleRate = 44100.0;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float rmsCoeff = 0.0f;
    double slowCoeff = 0.0; // long-term average coefficient, applied once every 4 calls
    float ratio = 3.0f;
    float envelope = 0.0f;
    float meanSquare = 0.0f;
    double averageDb = -100.0;
    int updateCounter = 0;
    float reductionDb = 0.0f; // >= 0
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reductionSmoother; // dB, <= 0

    static constexpr int updateInterval = 4;

    void prepare (double newSampleRate, float attackMs, float releaseMs, float newRatio, float rmsMs) noexcept;

    // The dB change to apply to the dynamic band for this sample (<= 0).
    float process (float x, float maxCutDb) noexcept;

    // State only; coefficients untouched.
    void reset() noexcept;
};
