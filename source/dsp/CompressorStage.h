#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/StageSpec.h"

#include <vector>

namespace veranto
{
/** The one-knob compressor: a stereo-linked, peak-sensing, feed-forward gain rider at twice the
    sample rate with a 1.5 ms attack and a release that slows the deeper it has been pulled,
    then make-up gain and the soft limiter 1.05 × fastTanh. Its one setting is the amount
    (COMPRESOR, 0..1): it lowers the threshold and adds make-up gain. At 0 only the fixed output
    gain and the limiter act. Until prepared it passes audio untouched.
*/
class CompressorStage
{
public:
    // Builds the 2x oversampler (the framework's half-band polyphase IIR at maximum quality) and
    // the per-sample buffers; the rider starts at rest. Allocates.
    void prepare (const StageSpec& spec);

    // Clears the oversampler; the rider returns to rest.
    void reset() noexcept;

    // In place with the amount (0..1); a chunk longer than prepared runs in prepared-size pieces
    // (the same result).
    void process (ChannelPair audio, float amount) noexcept;

    // The deepest gain reduction of the last chunk processed, -60 .. 0 dB.
    float getGainReductionDb() const noexcept { return gainReductionDb; }

    // The rider's gain now, linear, 0..1: exactly 1 at rest.
    double getRiderGain() const noexcept { return gain; }

    // The oversampler's fractional latency in base-rate samples (0 before preparation).
    float getLatencyInSamples() const noexcept { return prepared ? oversampler.getLatencyInSamples() : 0.0f; }

    // 1 - exp(-y), the release's one-pole coefficient for y = 1 / (time constant × oversampled
    // rate). The release's y is at most 1.8e-4 at any rate a host runs (0.06 s at 2 × 48 kHz
    // gives 1.7e-4; higher rates give less): there the Taylor series to y⁴ is exact to below
    // 1e-12 relative, closer than 1 - exp(-y) in double, which loses digits to the cancellation,
    // and needs no library call on the audio thread. Larger y use std::exp.
    static double releaseCoefficient (double y) noexcept;

private:
    // Up-sampling, rider, limiter and down-sampling on at most maxBlockSize samples; returns the
    // smallest gain reached.
    float processPiece (ChannelPair audio, float makeup, double sensitivity) noexcept;

    PolyphaseOversampler oversampler; // one 2x stage once prepared
    bool prepared = false;
    int numChannels = 0; // channels the oversampler was built for (1 or 2)
    int maxBlockSize = 0; // samples per call the oversampler was built for
    double oversampledRate = 0.0;

    double gain = 1.0; // the rider's gain, linear, 0..1
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0; // last computed release coefficient
    int releaseCounter = 0; // oversampled samples until the release coefficient is recomputed
    float gainReductionDb = 0.0f;
    std::vector<double> targetScratch; // the static curve's gain per oversampled sample
    std::vector<float> driveScratch; // the rider's gain times make-up per oversampled sample
};
} // namespace veranto
