// The built VST3 driven through its own interfaces by a host that breaks the block contract:
// blocks longer than the maximum it announced, a second and smaller announcement followed by
// the old size, absurd announcements. The framework's wrapper copies every block into buffers
// sized for the announcement; unpatched, these corrupted the host's memory (the left input in
// the right output at 520 after 512, a heap abort at 1024, a crash at 4096 and 65,536). Every
// case must sound exactly as the same audio does in blocks of the prepared size, and write
// nothing outside the host's buffers.
#include "PluginHost.h"
#include "Vst3Interfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace veranto;
using namespace veranto::test;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

constexpr float canary = 1234.5f; // past the end of every host channel
constexpr int guardSamples = 64;

// A stereo signal whose channels differ everywhere: a sine on the left, noise on the right, so
// that one channel leaking into the other changes the output.
std::vector<std::vector<float>> programme (int numSamples)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) numSamples));
    juce::Random random (numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        channels[0][(size_t) i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);
        channels[1][(size_t) i] = 0.2f * (random.nextFloat() - 0.5f);
    }
    return channels;
}

// The plug-in with every stage engaged, loaded as a host loads it.
std::unique_ptr<juce::AudioPluginInstance> engagedPlugin()
{
    juce::String error;
    auto plugin = PluginHost::load (bundle, 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return nullptr;
    for (int i : { 1, 3, 6, 7, 8, 9, 10 }) // IN_GAIN, INPUT_SOURCE, the four tone controls, COMPRESOR
        plugin->getParameters()[i]->setValueNotifyingHost (0.7f);
    PluginHost::pumpMessages (50);
    return plugin;
}

// Host channels with a guard past their end.
struct HostChannels
{
    explicit HostChannels (const std::vector<std::vector<float>>& content)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            storage[ch] = content[(size_t) ch];
            storage[ch].resize (content[(size_t) ch].size() + guardSamples, canary);
            pointers[ch] = storage[ch].data();
        }
    }

    float* const* get() noexcept { return pointers; }

    // Whether anything wrote past the end of a channel.
    bool guardsIntact (int numSamples) const
    {
        for (const auto& channel : storage)
            for (int i = numSamples; i < numSamples + guardSamples; ++i)
                if (channel[(size_t) i] != canary)
                    return false;
        return true;
    }

    std::vector<float> storage[2];
    float* pointers[2] {};
};

// The same audio through a plug-in that announced blockSize, in blocks of that size.
std::vector<std::vector<float>> inPreparedBlocks (DirectProcessor& processor,
                                                  const std::vector<std::vector<float>>& input, int blockSize)
{
    const int numSamples = (int) input[0].size();
    HostChannels in (input), out (std::vector<std::vector<float>> (2, std::vector<float> ((size_t) numSamples)));
    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* inputs[] = { in.get()[0] + start, in.get()[1] + start };
        float* outputs[] = { out.get()[0] + start, out.get()[1] + start };
        processor.process (inputs, outputs, std::min (blockSize, numSamples - start));
    }
    std::vector<std::vector<float>> result;
    for (auto& channel : out.storage)
        result.emplace_back (channel.begin(), channel.begin() + numSamples);
    return result;
}

// The first sample where two outputs differ, or -1.
int firstDifference (const std::vector<float>& a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (&a[(size_t) i], &b[i], sizeof (float)) != 0)
            return i;
    return -1;
}
} // namespace

TEST (HostBlockContract, LongBlocksSoundExactlyAsPreparedSizeBlocks)
{
    const struct
    {
        int announced, hostBlock;
        bool inPlace;
        int preparedBlocks; // the block size the same audio is compared in
    } cases[] = {
        { 512, 520, false, 512 },
        { 512, 1024, true, 512 },
        { 512, 4096, false, 512 },
        { 64, 65536, true, 64 },
        // Beyond the internal maximum the plug-in prepares for 8192 samples.
        { 16777216, 20000, false, 8192 },
        { 2147483647, 20000, true, 8192 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("announced " + std::to_string (c.announced) + ", host block " + std::to_string (c.hostBlock)
                      + (c.inPlace ? ", in place" : ""));
        const auto input = programme (c.hostBlock);

        auto referencePlugin = engagedPlugin(), plugin = engagedPlugin();
        ASSERT_TRUE (referencePlugin != nullptr && plugin != nullptr);
        DirectProcessor reference (*referencePlugin), processor (*plugin);
        ASSERT_TRUE (reference.isValid() && processor.isValid());
        ASSERT_EQ (reference.prepare (c.preparedBlocks), Steinberg::kResultTrue);
        const auto expected = inPreparedBlocks (reference, input, c.preparedBlocks);

        ASSERT_EQ (processor.prepare (c.announced), Steinberg::kResultTrue);
        HostChannels in (input),
            separate (std::vector<std::vector<float>> (2, std::vector<float> ((size_t) c.hostBlock)));
        auto& out = c.inPlace ? in : separate;
        processor.process (in.get(), out.get(), c.hostBlock);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (firstDifference (expected[(size_t) ch], out.get()[ch], c.hostBlock), -1) << "channel " << ch;
        EXPECT_TRUE (out.guardsIntact (c.hostBlock)) << "written past the end of the output";
        if (! c.inPlace)
        {
            EXPECT_TRUE (in.guardsIntact (c.hostBlock)) << "written past the end of the input";
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (firstDifference (input[(size_t) ch], in.get()[ch], c.hostBlock), -1) << "input changed";
        }
    }
}

// Announcing a smaller maximum the second time and then sending the first size is the same case:
// the buffers follow the second announcement.
TEST (HostBlockContract, SecondSmallerPrepareThenTheOldSize)
{
    const int played = 2048;
    const auto before = programme (played);
    const auto after = programme (512 + 4096);

    auto referencePlugin = engagedPlugin(), plugin = engagedPlugin();
    ASSERT_TRUE (referencePlugin != nullptr && plugin != nullptr);
    DirectProcessor reference (*referencePlugin), processor (*plugin);
    ASSERT_TRUE (reference.isValid() && processor.isValid());

    for (auto* p : { &reference, &processor })
    {
        ASSERT_EQ (p->prepare (512), Steinberg::kResultTrue);
        inPreparedBlocks (*p, before, 512);
        ASSERT_EQ (p->prepare (64), Steinberg::kResultTrue);
    }
    const auto expected = inPreparedBlocks (reference, after, 64);

    HostChannels in (after), out (std::vector<std::vector<float>> (2, std::vector<float> (after[0].size())));
    // The old size, then a longer block, in the host's buffers one after the other.
    for (const auto [start, length] : { std::pair { 0, 512 }, std::pair { 512, 4096 } })
    {
        float* inputs[] = { in.get()[0] + start, in.get()[1] + start };
        float* outputs[] = { out.get()[0] + start, out.get()[1] + start };
        processor.process (inputs, outputs, length);
    }

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (expected[(size_t) ch], out.get()[ch], (int) after[0].size()), -1)
            << "channel " << ch;
    EXPECT_TRUE (out.guardsIntact ((int) after[0].size()));
}

// Lengths no host may send: nothing is written, nothing is read past the buffers.
TEST (HostBlockContract, NegativeLengthWritesNothing)
{
    auto plugin = engagedPlugin();
    ASSERT_NE (plugin, nullptr);
    DirectProcessor processor (*plugin);
    ASSERT_TRUE (processor.isValid());
    ASSERT_EQ (processor.prepare (512), Steinberg::kResultTrue);

    const auto input = programme (16);
    HostChannels in (input), out (std::vector<std::vector<float>> (2, std::vector<float> (16, canary)));
    for (int length : { -1, -512, std::numeric_limits<int>::min() })
    {
        processor.process (in.get(), out.get(), length);
        EXPECT_TRUE (out.guardsIntact (0)) << "length " << length;
    }

    // And the plug-in still plays.
    processor.process (in.get(), out.get(), 16);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE (std::isfinite (out.get()[ch][i]));
}
