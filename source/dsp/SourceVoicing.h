#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/ChoiceCrossfader.h"
#include "dsp/InputVoicing.h"
#include "dsp/StageSpec.h"

namespace veranto
{
/** The input source selector's stage: nothing for "MIC", the fixed voicings for "LINE 1" and
    "LINE 2", crossfaded over 10 ms when the choice changes. A voicing chosen anew starts from
    cleared state.
*/
class SourceVoicing
{
public:
    // INPUT_SOURCE's choices.
    enum Choice
    {
        mic,
        lineOne,
        lineTwo
    };

    // Designs both voicings for the rate (allocates).
    void prepare (const StageSpec& spec);

    // Clears both voicings.
    void reset() noexcept;

    // The choice is in force at once, without a fade.
    void snap (int choice) noexcept { crossfader.snap (choice); }

    // The chosen voicing, in place.
    void process (ChannelPair audio, int choice) noexcept;

private:
    // The voicing of a choice; none for "MIC".
    InputVoicing* voicingFor (int choice) noexcept;

    InputVoicing line1 { InputVoicing::line1 };
    InputVoicing line2 { InputVoicing::line2 };
    ChoiceCrossfader crossfader;
};
} // namespace veranto
