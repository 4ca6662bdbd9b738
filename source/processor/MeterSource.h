#pragma once

namespace veranto
{
/** The three readings the panel's meters show, as the audio thread last published them: the
    input and output levels with their clip indicators, and the compressor's gain reduction.
    Read on the message thread without a lock; a stale reading shows for one frame.
*/
class MeterSource
{
public:
    struct Level
    {
        float db = -100.0f; // smoothed RMS; -100 is silence
        bool clip = false;
    };

    virtual ~MeterSource() = default;

    virtual Level getInputLevel() const noexcept = 0;
    virtual Level getOutputLevel() const noexcept = 0;
    virtual float getGainReductionDb() const noexcept = 0; // 0 or negative
};
} // namespace veranto
