#pragma once

#include "dsp/DspMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace veranto
{
// Dynamic band detector. Compares a band's short-term level with its own long-term
// (4 s) average in dB and asks for a cut of (1 - 1/ratio) of the excess, at most maxCutDb,
// delivered through 5 ms linear ramps. One detection sample in, one dB value (<= 0) out.
struct BandDetector
{
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float rmsCoeff = 0.0f;
    double slowCoeff = 0.0; // long-term average coefficient, applied once every 4 calls
    float ratio = 3.0f; // the cut is (1 - 1/ratio) of the excess
    float envelope = 0.0f;
    float meanSquare = 0.0f;
    double averageDb = silenceDb;
    int updateCounter = 0;
    float reductionDb = 0.0f; // >= 0
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reductionSmoother; // dB, <= 0
    // The target last handed to the smoother. Handing it the same value again is a no-op (the
    // smoother ignores targets approximately equal to its own), so the call is skipped.
    float requestedTarget = 0.0f;

    static constexpr int updateInterval = 4; // calls per update of the long-term average
    static constexpr float maxDetectionLevel = 100.0f; // +40 dB above full scale
    static constexpr double averageSeconds = 4.0; // time constant of the long-term average
    static constexpr double rampSeconds = 0.005; // the cut moves in linear ramps this long
    // The level followed: half the RMS and half the instantaneous peak.
    static constexpr float rmsShare = 0.5f;
    static constexpr float peakShare = 0.5f;
    // Levels at or below this leave the long-term average where it is (silence does not pull it down).
    static constexpr float quietestAveragedDb = -90.0f;

    // How a user of the detector sets it up.
    struct Ballistics
    {
        float attackMs; // the envelope's time constant while the level rises
        float releaseMs; // while it falls
        float ratio; // the cut is (1 - 1/ratio) of the excess over the long-term average
        float rmsMs; // the time constant of the mean square
    };

    void prepare (double newSampleRate, const Ballistics& ballistics) noexcept;

    // The dB change to apply to the dynamic band for this sample (<= 0): follow, then respond.
    float process (float detection, float maxCutDb) noexcept { return respond (follow (detection), maxCutDb); }

    // The level follower on one detection sample; returns the envelope it reached. The users run
    // it in their filter loops over a piece and respond over the same samples in a loop of its
    // own: the response calls the library's logarithm, and a loop with calls keeps its state in
    // memory, which lengthens the follower's recurrences.
    float follow (float detection) noexcept
    {
        // A glitch far beyond any signal (1e19 squares to infinity, which would leave the band
        // dead until a reset) counts as this loud: the level stays finite, and the long-term
        // average forgets it within seconds.
        const float x = std::clamp (detection, -maxDetectionLevel, maxDetectionLevel);
        meanSquare = meanSquare + (x * x - meanSquare) * rmsCoeff;
        const float rms = std::sqrt (std::max (meanSquare, 0.0f));
        const float level = rmsShare * rms + peakShare * std::abs (x);
        // Both ballistics computed, one kept: the comparison then stays off the recurrence.
        const float rising = envelope + (level - envelope) * attackCoeff;
        const float falling = envelope + (level - envelope) * releaseCoeff;
        envelope = level > envelope ? rising : falling;
        return envelope;
    }

    // The dB change for the sample whose envelope follow gave (<= 0), from the long-term average
    // (updated every fourth sample) through the 5 ms ramps.
    float respond (float envelopeNow, float maxCutDb) noexcept
    {
        if (--updateCounter <= 0)
            updateAverage (levelDbOf (envelopeNow));
        return rampedCut (maxCutDb);
    }

    // respond for n samples in a row, levels[k] holding sample k's envelope on entry and its dB
    // change on return. The logarithms come first, in a loop of their own, so that the loop
    // through the average and the ramps calls nothing and keeps its state in registers.
    void respondToAll (float* levels, int n, float maxCutDb) noexcept
    {
        // The samples where the average updates: when the counter next runs out, then every
        // fourth one.
        for (int k = std::max (updateCounter - 1, 0); k < n; k += updateInterval)
            levels[k] = levelDbOf (levels[k]);

        auto detector = *this;
        for (int k = 0; k < n; ++k)
        {
            if (--detector.updateCounter <= 0)
                detector.updateAverage (levels[k]);
            levels[k] = detector.rampedCut (maxCutDb);
        }
        *this = detector;
    }

    // The cut asked for, through the ramps: the value for this sample.
    float rampedCut (float maxCutDb) noexcept
    {
        const float target = (reductionDb > 0.0f && maxCutDb > 0.0f) ? -std::min (maxCutDb, reductionDb) : 0.0f;
        if (! exactlyEqual (target, requestedTarget))
        {
            requestedTarget = target;
            reductionSmoother.setTargetValue (target);
        }
        return reductionSmoother.getNextValue();
    }

    // An envelope in dB, at least silenceDb.
    static float levelDbOf (float envelopeNow) noexcept
    {
        // 20 log10(e) as ln(e) · 20 / ln 10: the same value to the last place or two, and the
        // C library's natural logarithm is several times faster than its log10.
        constexpr float dbPerNeper = 8.685889638f; // 20 / ln 10
        return envelopeNow > 0.0f ? std::max (dbPerNeper * std::log (envelopeNow), silenceDb) : silenceDb;
    }

    // Every fourth sample: the long-term average and the reduction, from the level in dB.
    void updateAverage (float levelDb) noexcept
    {
        updateCounter = updateInterval;
        if (levelDb > quietestAveragedDb)
            averageDb = averageDb + (static_cast<double> (levelDb) - averageDb) * slowCoeff;
        const float excess = levelDb - static_cast<float> (averageDb);
        reductionDb = excess > 0.0f ? (1.0f - 1.0f / ratio) * excess : 0.0f;
    }

    // State only; coefficients untouched.
    void reset() noexcept;
};
} // namespace veranto
