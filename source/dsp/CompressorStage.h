#pragma once

#include "dsp/FastTanh.h" // the limiter curve
#include "dsp/PolyphaseOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The one-knob compressor. Stereo-linked, peak-sensing, feed-forward gain rider at
// twice the sample rate with a 1.5 ms attack and a release that slows the deeper it has been
// pulled, then make-up gain and the soft limiter 1.05 × fastTanh. After each run the deepest gain
// reduction of the chunk is available from getGainReductionDb() for the processor to publish.
struct CompressorStage
{
    PolyphaseOversampler oversampler; // one 2x stage once prepared
    bool prepared = false;
    double oversampledRate = 176400.0; // twice the sample rate once prepared (176400 before)
    static constexpr double attackSeconds = 0.0015;

    double gain = 1.0;          // current gain of the rider, linear, 0..1
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;  // last computed release coefficient
    int releaseCounter = 0;     // oversampled samples until the release coefficient is recomputed
    int numChannels = 0;        // channels the oversampler was built for (1 or 2)
    int maxBlockSize = 0;       // samples per call the oversampler was built for
    float gainReductionDb = 0.0f; // result of the last run, -60 .. 0 dB
    std::vector<double> targetScratch; // the static curve's gain per oversampled sample
    std::vector<float> driveScratch;   // the rider's gain times make-up per oversampled sample

    // Builds a new oversampler for clamp(numChannels, 1, 2) channels and newMaxBlockSize samples
    // (allocates: call from prepareToPlay). releaseCoeff and releaseCounter are left as they are.
    void prepare (double sampleRate, int newNumChannels, int newMaxBlockSize);

    // Processes the first min(buffer channels, prepared channels) channels in place with the raw
    // COMPRESOR value (0..1) and sets gainReductionDb (the deepest reduction of the buffer).
    // A buffer longer than the prepared block size is processed in pieces (same result).
    // Returns false, leaving the audio and gainReductionDb untouched, when not prepared or the
    // buffer is empty.
    bool process (juce::AudioBuffer<float>& buffer, float amount) noexcept;

    // The oversampler's reset(), releaseCounter = 0, gain = 1.
    void reset() noexcept;

    float getGainReductionDb() const noexcept { return gainReductionDb; }

    // Up-sampling, rider, limiter and down-sampling on samples [start, start + numSamples) (at most maxBlockSize);
    // returns the smallest gain reached.
    float processPiece (juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples,
                        float makeup, double sensitivity) noexcept;

    // 1 - exp(-y), the release's one-pole coefficient for y = 1 / (time constant × oversampled
    // rate). The release's y is at most 1.8e-4 at any rate a host runs (0.06 s at 2 × 48 kHz
    // gives 1.7e-4; higher rates give less): there the Taylor series to y⁴ is exact to below
    // 1e-12 relative, closer than 1 - exp(-y) in double, which loses digits to the cancellation,
    // and needs no library call on the audio thread. Larger y use std::exp.
    static double releaseCoefficient (double y) noexcept;

    // The oversampler's fractional latency in base-rate samples (0 before preparation).
    float getLatencyInSamples() const noexcept { return prepared ? oversampler.getLatencyInSamples() : 0.0f; }
};
