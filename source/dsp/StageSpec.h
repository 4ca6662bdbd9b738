#pragma once

namespace veranto
{
/** What every stage of the chain is prepared for: the sample rate, the longest chunk it will be
    handed and the number of channels (1 or 2). The chain makes one in its prepare and hands the
    same to every stage.
*/
struct StageSpec
{
    double sampleRate = 44100.0; // positive
    int maxBlockSize = 1; // samples, at least 1
    int channels = 1; // 1 or 2
};
} // namespace veranto
