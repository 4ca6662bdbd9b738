/*
 * Runs the saturation on a block: upsamples it four times, applies saturationCurve in place in the
 * oversampler's buffer, downsamples back into the block, then DC-blocks each channel at the base
 * rate. Until prepare has run, process leaves the audio untouched and the latency reads 0.
 */
#include "dsp/SaturationStage.h"

#include "dsp/FastTanh.h"

namespace veranto
{
void SaturationStage::prepare (const StageSpec& spec)
{
    constexpr int stagesOfTwoTimes = 2; // 4x
    channels = spec.channels;
    oversampler.prepare (spec.channels, stagesOfTwoTimes, spec.maxBlockSize);
    prepared = true;
    for (auto& blocker : dcBlockers)
        blocker.prepare (spec.sampleRate);
}

void SaturationStage::reset() noexcept
{
    resetOversampler();
    for (auto& blocker : dcBlockers)
        blocker.reset();
}

void SaturationStage::resetOversampler() noexcept { oversampler.reset(); }

float SaturationStage::getLatencyInSamples() const noexcept
{
    return prepared ? oversampler.getLatencyInSamples() : 0.0f;
}

void SaturationStage::process (ChannelPair audio) noexcept
{
    const auto block = audio.firstChannels (channels);
    if (! prepared || block.isEmpty())
        return;

    const auto up = oversampler.processUp (block);
    // Four samples at a time (the same results as one by one), the rest one by one.
    const auto shape = [&up] (float* x)
    {
        int i = 0;
        // With 10 upsampled samples, i = 0 and 4 go through Float4 and cover samples 0 to 7; then
        // 8 and 9 go one by one.
        for (; i + 4 <= up.samples; i += 4)
            saturationCurve (Float4::load (x + i)).store (x + i);
        for (; i < up.samples; ++i)
            x[i] = saturationCurve (x[i]);
    };
    shape (up.x0);
    if (block.channels > 1)
        shape (up.x1);

    // Reads back the same buffer the shaping wrote, so both channels must be shaped first.
    oversampler.processDown (block);

    if (block.channels > 1)
        DcBlocker::processPair (dcBlockers[0], dcBlockers[1], block.x0, block.x1, block.samples);
    else
        dcBlockers[0].process (block.x0, block.samples);
}
} // namespace veranto
