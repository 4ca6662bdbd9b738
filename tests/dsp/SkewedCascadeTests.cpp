/*
 * Checks that a filter cascade run through SkewedCascade gives bit-identical samples and memories
 * to the same sections run one at a time. Two Cascade objects start from the same coefficients and
 * memories. One goes through referenceRun, channel by channel and sample by sample. The other goes
 * through skewedRun, which takes split runs, builds section pairs and stages over the cascade's
 * memories, runs them and stores the memories back after each run. The test then compares every
 * output sample and every memory of the two bit for bit.
 */
#include "dsp/BiquadSectionPair.h"
#include "dsp/FilterSection.h"
#include "dsp/SectionFactors.h"
#include "dsp/SkewedCascade.h"
#include "dsp/SvfEqBand.h"
#include "dsp/SvfSectionPair.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

using namespace veranto;

// Section pairs in skewed lanes must give every sample and every memory exactly as the same
// sections run one after the other, one sample at a time: a first-order section, a high-pass
// biquad beside a low-pass one, a low shelf beside a bell (fixed gains), a bell alone, then two
// bells whose gains move every sample with a first-order section between them, in runs of any
// length (a run shorter than the cascade's skew included), stereo and mono.
namespace
{
constexpr double rate = 48000.0;
using Shape = SvfEqBand::Shape;
using Bands = std::array<SvfEqBand, 2>;

// Every filter memory of the cascade. Channel 1 starts away from zero, so that a mono run that
// wrote channel 1's memories would show.
struct Cascade
{
    // first and between are both copies of the high-pass design's slotA, so they share
    // coefficients but keep their own memories.
    FilterSection::Slot first, highBiquad, lowBiquad, between;
    Bands shelf, box, honk, movingA, movingB;

    Cascade()
    {
        FilterSection highPass, lowPass;
        highPass.design (rate, { FilterSection::Kind::highPass, 125.0f, 3 });
        lowPass.design (rate, { FilterSection::Kind::lowPass, 8000.0f, 2 });
        first = highPass.slotA;
        highBiquad = highPass.slotB;
        lowBiquad = lowPass.slotB;
        // A second copy of the same first-order slot, run between the two moving bells.
        between = highPass.slotA;
        const auto setup = [] (Bands& bands, float hz, float q, Shape shape)
        {
            for (auto& band : bands)
                band.setup (rate, hz, q, shape);
        };
        setup (shelf, 150.0f, 0.7f, Shape::lowShelf);
        setup (box, 500.0f, 1.2f, Shape::bell);
        setup (honk, 1800.0f, 2.0f, Shape::bell);
        setup (movingA, 3000.0f, 1.0f, Shape::bell);
        setup (movingB, 700.0f, 0.9f, Shape::bell);

        for (auto* slot : { &first, &highBiquad, &lowBiquad, &between })
            slot->s[1] = { 0.25f, -0.125f };
        for (auto* bands : { &shelf, &box, &honk, &movingA, &movingB })
        {
            (*bands)[1].s1 = 0.5f;
            (*bands)[1].s2 = -0.375f;
        }
    }

    // The order here is fixed: four slots with both channels each, then five band pairs as s1, s2.
    // Index i therefore names the same memory in both cascades.
    std::vector<float> memories() const
    {
        std::vector<float> m;
        for (const auto* slot : { &first, &highBiquad, &lowBiquad, &between })
            for (const auto& channel : slot->s)
                m.insert (m.end(), channel.begin(), channel.end());
        for (const auto* bands : { &shelf, &box, &honk, &movingA, &movingB })
            for (const auto& band : *bands)
                m.insert (m.end(), { band.s1, band.s2 });
        return m;
    }
};

// Fixed gains, used by both paths for the shelf, box and honk bands.
constexpr float shelfGain = 1.9f, boxGain = 0.6f, honkGain = 1.4f;

// The moving bells' gains at sample j of the whole signal.
float gainA (int j) { return 0.5f + 0.0013f * static_cast<float> (j % 997); }
// Both moving gains depend on the index in the whole signal, so a run boundary must not restart
// them. For example, gainA(1000) uses 1000 % 997 = 3 and gives 0.5039.
float gainB (int j) { return 1.8f - 0.0011f * static_cast<float> (j % 613); }

// A filter slot alone on channel c, through FilterSection's own per-sample arithmetic (channel
// c's lane).
float lane (Float2 v, int c) { return c == 0 ? v.first() : v.second(); }

// The run is built from the whole slot and both lanes get x. Only lane c's output and channel c's
// memories are kept, so the other channel's memories stay as they were.
template <typename Step>
float slotAlone (FilterSection::Slot& slot, int c, float x, Step step)
{
    FilterSection::SlotRun run (slot);
    const float y = lane (step (run, Float2::of (x, x)), c);
    slot.s[(size_t) c] = { lane (run.m0, c), lane (run.m1, c) };
    return y;
}

float firstOrder (FilterSection::Slot& slot, int c, float x)
{
    return slotAlone (slot, c, x, [] (FilterSection::SlotRun& r, Float2 v) { return r.firstOrder (v); });
}

float biquad (FilterSection::Slot& slot, int c, float x)
{
    return slotAlone (slot, c, x, [] (FilterSection::SlotRun& r, Float2 v) { return r.biquad (v); });
}

// The reference: every section on its own, channel by channel, sample by sample.
void referenceRun (Cascade& f, std::vector<float>* io, int channels, int samples)
{
    // Channel 0 is finished before channel 1 starts, which is fine because channels share no
    // state. With one channel, channel 1's starting memories are never touched.
    for (int c = 0; c < channels; ++c)
    {
        const auto ch = (size_t) c;
        for (int j = 0; j < samples; ++j)
        {
            float x = io[c][(size_t) j];
            x = firstOrder (f.first, c, x);
            x = biquad (f.highBiquad, c, x);
            x = biquad (f.lowBiquad, c, x);
            x = f.shelf[ch].tick (x, shelfGain);
            x = f.box[ch].tick (x, boxGain);
            x = f.honk[ch].tick (x, honkGain);
            // Here j indexes the whole signal, because the reference processes everything in one
            // pass.
            x = f.movingA[ch].tick (x, gainA (j));
            x = firstOrder (f.between, c, x);
            x = f.movingB[ch].tick (x, gainB (j));
            io[c][(size_t) j] = x;
        }
    }
}

// The same cascade in skewed lanes, in runs of the given lengths.
template <bool stereo>
void skewedRun (Cascade& f, std::vector<float>* io, int channels, const std::vector<int>& runs)
{
    std::vector<float> factorsA, factorsB;
    int begin = 0;
    for (const int samples : runs)
    {
        float* const x0 = io[0].data() + begin;
        float* const x1 = stereo ? io[1].data() + begin : nullptr;
        const auto load = [x0, x1] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
        const auto store = [x0, x1] (Float2 y, int j) { y.storeFrame<stereo> (x0, x1, j); };

        // Per-sample factors are indexed from the run's start. Each vector has one extra trailing
        // entry left at zero.
        factorsA.assign ((size_t) samples + 1, 0.0f);
        factorsB.assign ((size_t) samples + 1, 0.0f);
        for (int j = 0; j < samples; ++j)
        {
            // Both lanes are set up alike in the Cascade constructor, so channel 0's factorFor
            // serves both channels.
            factorsA[(size_t) j] = f.movingA[0].factorFor (gainA (begin + j));
            factorsB[(size_t) j] = f.movingB[0].factorFor (gainB (begin + j));
        }

        // These runs are built from the slots' memories at the start of each run. The storeTo
        // calls below must write them back, or the next run would start from stale state.
        FilterSection::SlotRun firstRun (f.first), betweenRun (f.between);
        auto firstStage = SkewedCascade::sameSample ([&firstRun] (Float2 x, int) { return firstRun.firstOrder (x); });
        BiquadSectionPair<> biquads (f.highBiquad, f.lowBiquad);
        SvfSectionPair<Shape::lowShelf, Shape::bell, SectionFactors::Constant> shelfAndBox (
            f.shelf, f.box,
            SectionFactors::Constant::of (f.shelf[0].factorFor (shelfGain), f.box[0].factorFor (boxGain)));
        // The honk bands are ticked on copies, then written back by hand after the run.
        SvfEqBand honk0 = f.honk[0], honk1 = f.honk[1];
        auto honkStage = SkewedCascade::sameSample (
            [&] (Float2 x, int)
            { return Float2::of (honk0.tick (x.first(), honkGain), honk1.tick (x.second(), honkGain)); });
        auto betweenStage =
            SkewedCascade::sameSample ([&betweenRun] (Float2 x, int) { return betweenRun.firstOrder (x); });
        // Matches the reference order movingA, between, movingB, with the first-order stage placed
        // between the two bells of the pair.
        SvfSectionPair<Shape::bell, Shape::bell, SectionFactors::PerSample, decltype (betweenStage)> moving (
            f.movingA, f.movingB, SectionFactors::PerSample { factorsA.data(), factorsB.data() }, betweenStage);

        // Stage order is the same as referenceRun: first-order, the two biquads, shelf and box,
        // honk, then the moving pair.
        SkewedCascade::run (samples, load, store, firstStage, biquads, shelfAndBox, honkStage, moving);

        // The channel count is passed on. A mono run that wrote channel 1's nonzero starting
        // memories would show up as a memory mismatch.
        firstRun.storeTo (f.first, channels);
        betweenRun.storeTo (f.between, channels);
        biquads.storeTo (f.highBiquad, f.lowBiquad, channels);
        shelfAndBox.storeTo (f.shelf, f.box, channels);
        moving.storeTo (f.movingA, f.movingB, channels);
        f.honk[0] = honk0;
        // Only a stereo run updates channel 1, as the reference leaves it untouched in mono.
        if (channels > 1)
            f.honk[1] = honk1;
        // Advancing begin shifts the sample pointers and the gain indices for the next run.
        begin += samples;
    }
}

struct RunCase
{
    const char* name;
    std::vector<int> runs;
};

// Zero-length runs are included. The totals are 40, 13 and 721 samples.
const RunCase runCases[] = {
    { "one sample at a time", std::vector<int> (40, 1) },
    { "runs shorter than the skew", { 2, 1, 3, 0, 2, 4, 1 } },
    { "host-like blocks", { 64, 7, 0, 512, 37, 1, 100 } },
};

// A bitwise comparison, so +0 and -0 count as different, which == would not catch.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (SkewedCascade, SectionPairsGiveTheSamplesAndMemoriesOfSectionsRunOneAfterAnother)
{
    for (const auto& rc : runCases)
    {
        for (const int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::string (rc.name) + (channels == 2 ? ", stereo" : ", mono"));
            const int total = std::accumulate (rc.runs.begin(), rc.runs.end(), 0);

            // Both channels are always filled, even for mono, so channel 1's samples are there and
            // are simply not checked.
            std::vector<float> input[2];
            std::mt19937 rng (11);
            std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < total; ++j)
                    input[c].push_back (0.4f * std::sin (0.05f * (float) j * (float) (c + 1)) + noise (rng));

            Cascade expectedFilters, actualFilters;
            // Each path gets its own copy of the same input.
            std::vector<float> expected[2] = { input[0], input[1] }, actual[2] = { input[0], input[1] };
            referenceRun (expectedFilters, expected, channels, total);
            if (channels == 2)
                skewedRun<true> (actualFilters, actual, channels, rc.runs);
            else
                skewedRun<false> (actualFilters, actual, channels, rc.runs);

            // Only the processed channels are compared; the memory check below covers all
            // channels.
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < total; ++j)
                    ASSERT_TRUE (sameBits (expected[c][(size_t) j], actual[c][(size_t) j]))
                        << "channel " << c << " sample " << j << ": " << expected[c][(size_t) j] << " vs "
                        << actual[c][(size_t) j];

            const auto expectedMemories = expectedFilters.memories(), actualMemories = actualFilters.memories();
            for (size_t i = 0; i < expectedMemories.size(); ++i)
                EXPECT_TRUE (sameBits (expectedMemories[i], actualMemories[i]))
                    << "memory " << i << ": " << expectedMemories[i] << " vs " << actualMemories[i];
        }
    }
}
