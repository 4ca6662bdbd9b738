// The built VST3's component state through streams with a host's habits: reads and writes that
// move a few bytes at a time, with and without the size interface, sizes that are wrong,
// failures part way. Unpatched, the framework's wrapper wrote each read over the start of its
// buffer (the settings stayed as they were while the host was told they were restored) and
// ignored what a write did not take. A state must load whole or not at all, and say which.
#include "PluginHost.h"
#include "Vst3Interfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace veranto;
using namespace veranto::test;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };
using Habits = HostStream::Habits;

class StateStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = load();
        target = load();
        ASSERT_TRUE (source != nullptr && target != nullptr);
        // Settings far from the defaults, the host bypass on.
        for (int i = 0; i < source->getParameters().size() - 1; ++i) // all but the host bypass, the last
            source->getParameters()[i]->setValueNotifyingHost (0.2f + 0.06f * (float) i);
        source->getBypassParameter()->setValueNotifyingHost (1.0f);
        PluginHost::pumpMessages (50);
        saved = stateOf (*source);
        ASSERT_GT (saved.size(), 100u);
        ASSERT_NE (stateOf (*target), saved);
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = PluginHost::load (bundle, 48000.0, 512, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // The component's state as a stream that takes everything gives it.
    static std::vector<char> stateOf (juce::AudioPluginInstance& plugin)
    {
        HostStream stream ({});
        EXPECT_EQ (componentOf (plugin)->getState (&stream), Steinberg::kResultOk);
        return stream.written();
    }

    tresult setTargetState (Habits habits, std::vector<char> content)
    {
        HostStream stream (habits, std::move (content));
        const auto result = componentOf (*target)->setState (&stream);
        EXPECT_EQ (stream.references.load(), 0) << "references left on the host's stream";
        return result;
    }

    std::unique_ptr<juce::AudioPluginInstance> source, target;
    std::vector<char> saved;
};

std::string describe (const Habits& h)
{
    return std::to_string (h.bytesPerRead) + " bytes per read, " + (h.sizeable ? "with" : "without")
           + " the size interface"
           + (h.reportedSize ? ", reporting " + std::to_string (*h.reportedSize) + " bytes" : std::string());
}
} // namespace

TEST_F (StateStream, ShortReadsLoadTheWholeState)
{
    std::vector<Habits> cases;
    for (int32 bytesPerRead : { 1, 7, 100, 0 })
        for (bool sizeable : { true, false })
        {
            Habits h;
            h.bytesPerRead = bytesPerRead;
            h.sizeable = sizeable;
            cases.push_back (h);
        }
    // Sizes a host got wrong or left out: the stream's end comes first, or no size is usable.
    for (int64 reported : { (int64) saved.size() + 1000, (int64) 0, (int64) -1, (int64) 1 << 40 })
    {
        Habits h;
        h.bytesPerRead = 7;
        h.reportedSize = reported;
        cases.push_back (h);
    }

    for (const auto& habits : cases)
    {
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        target = std::move (fresh);
        EXPECT_EQ (setTargetState (habits, saved), Steinberg::kResultTrue) << describe (habits);
        EXPECT_EQ (stateOf (*target), saved) << describe (habits);
    }
}

// A failed read, a block the plug-in would refuse, or a stream that never ends loads nothing:
// the settings and the host bypass stay as they were, and the host is told.
TEST_F (StateStream, AFailureLoadsNothingAndIsReported)
{
    auto refused = saved;
    refused[9] = '!'; // inside the XML's first tag
    const auto habits = [] (int32 bytesPerRead, bool sizeable, auto&& more)
    {
        Habits h;
        h.bytesPerRead = bytesPerRead;
        h.sizeable = sizeable;
        more (h);
        return h;
    };
    const auto nothingMore = [] (Habits&) {};

    const struct
    {
        const char* name;
        Habits habits;
        std::vector<char> content;
    } cases[] = {
        { "a read fails part way, with the size", habits (7, true, [] (Habits& h) { h.failReadsAt = 50; }), saved },
        { "a read fails part way, without the size", habits (100, false, [] (Habits& h) { h.failReadsAt = 150; }),
          saved },
        { "a read fails after the whole state, without the size",
          habits (100, false, [this] (Habits& h) { h.failReadsAt = (int64) saved.size(); }), saved },
        { "the first read fails", habits (0, false, [] (Habits& h) { h.failReadsAt = 0; }), saved },
        { "the size reported too small cuts the state short",
          habits (7, true, [this] (Habits& h) { h.reportedSize = (int64) saved.size() / 2; }), saved },
        { "reads claim more than asked", habits (7, true, [] (Habits& h) { h.claimsMoreThanAsked = true; }), saved },
        { "a block the state check refuses", habits (7, true, nothingMore), refused },
        { "an empty stream", habits (7, false, nothingMore), {} },
    };

    const auto before = stateOf (*target);
    for (const auto& c : cases)
    {
        EXPECT_EQ (setTargetState (c.habits, c.content), Steinberg::kResultFalse) << c.name;
        EXPECT_EQ (stateOf (*target), before) << c.name;
    }
}

// A stream without a size that never ends is read no further than the plug-in's cap on state
// size (1 MiB, far above any state it writes) before it is refused.
TEST_F (StateStream, AnEndlessStreamIsRefusedAfterTheCap)
{
    const auto before = stateOf (*target);
    for (bool sizeable : { false, true })
    {
        Habits h;
        h.sizeable = sizeable;
        h.reportedSize = (int64) 1 << 40; // when offered, a size too large to use
        h.endless = true;
        HostStream stream (h);
        EXPECT_EQ (componentOf (*target)->setState (&stream), Steinberg::kResultFalse);
        EXPECT_LE (stream.bytesDelivered(), 1024 * 1024 + 4096);
        EXPECT_GT (stream.bytesDelivered(), 1024 * 1024);
        EXPECT_EQ (stateOf (*target), before);
    }
}

TEST_F (StateStream, ShortWritesSaveTheWholeState)
{
    for (int32 bytesPerWrite : { 1, 7, 100 })
    {
        Habits h;
        h.bytesPerWrite = bytesPerWrite;
        HostStream stream (h);
        EXPECT_EQ (componentOf (*source)->getState (&stream), Steinberg::kResultOk) << bytesPerWrite;
        EXPECT_EQ (stream.written(), saved) << bytesPerWrite << " bytes per write";
    }

    Habits failing;
    failing.bytesPerWrite = 7;
    failing.failWritesAt = 50;
    HostStream stream (failing);
    EXPECT_EQ (componentOf (*source)->getState (&stream), Steinberg::kResultFalse) << "a write failing part way";
}
