/*
 * Runs each block through the chosen input source's voicing by way of the crossfader. The
 * crossfader calls back to reset a newly chosen voicing and to process each choice it is sounding.
 * "MIC" has no voicing, so its audio passes unchanged.
 */
#include "dsp/SourceVoicing.h"

#include "dsp/ChainSettings.h"

namespace veranto
{
// Ties the enum to INPUT_SOURCE: every choice number has a case here.
static_assert (SourceVoicing::lineTwo + 1 == ChainSettings::inputSourceChoices);

void SourceVoicing::prepare (const StageSpec& spec)
{
    line1.prepare (spec);
    line2.prepare (spec);
    crossfader.prepare (spec);
}

void SourceVoicing::reset() noexcept
{
    line1.reset();
    line2.reset();
}

InputVoicing* SourceVoicing::voicingFor (int choice) noexcept
{
    switch (choice)
    {
        case lineOne: return &line1;
        case lineTwo: return &line2;
        default: return nullptr;
    }
}

void SourceVoicing::process (ChannelPair audio, int choice) noexcept
{
    crossfader.process (
        audio, choice,
        [this] (int incoming, int)
        {
            if (auto* voicing = voicingFor (incoming))
                voicing->reset();
        },
        [this] (int k, ChannelPair io)
        {
            if (auto* voicing = voicingFor (k))
                voicing->process (io);
        });
}
} // namespace veranto
