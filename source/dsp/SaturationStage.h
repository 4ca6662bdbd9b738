#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/DcBlocker.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/StageSpec.h"

#include <array>

namespace veranto
{
/** The saturation: the asymmetric curve (saturationCurve) at four times the sample rate, then a
    5 Hz DC blocker per channel, which removes the offset the asymmetry adds. It has no setting:
    how hard it is driven depends only on the level that reaches it.
*/
class SaturationStage
{
public:
    // Builds the 4x oversampler (two 2x half-band polyphase IIR stages, maximum quality, latency
    // left fractional) and the DC blockers. Allocates.
    void prepare (const StageSpec& spec);

    // Clears the oversampler's and the DC blockers' memories.
    void reset() noexcept;

    // Forgets the oversampler's filter state only (when the host stops processing).
    void resetOversampler() noexcept;

    // In place on the prepared channels that the audio has.
    void process (ChannelPair audio) noexcept;

    // The oversampler's latency in samples at the base rate, fractional (0 before preparing).
    float getLatencyInSamples() const noexcept;

private:
    PolyphaseOversampler oversampler;
    bool prepared = false;
    std::array<DcBlocker, 2> dcBlockers;
    int channels = 0;
};
} // namespace veranto
