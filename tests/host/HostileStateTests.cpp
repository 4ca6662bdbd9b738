// Hostile saved states through the built VST3, handed over the two ways a host does: inside a
// project (the host's saved state, whose component part reaches IComponent::setState) and as a
// .vstpreset file. The plug-in must survive each and keep its settings, the host bypass included;
// among them the framework wrapper's own trailer with a size that does not fit the block.
#include "../common/StateBlock.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace veranto;
using test::stateBlock;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

const char trailerMarker[] = "JUCEPrivateData";

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// What the wrapper appends to the plug-in's state: eight zero bytes, its private data, the size it
// claims for them (64 bits, little-endian) and the marker.
juce::MemoryBlock withTrailer (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData,
                               juce::uint64 claimedSize)
{
    juce::MemoryOutputStream out;
    out << state;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) claimedSize);
    out.write (trailerMarker, std::strlen (trailerMarker));
    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeByte ((char) v);
    return out.getMemoryBlock();
}

// The wrapper's private data in the framework's value-tree stream form: its type, then the counts
// of properties and children that follow.
juce::MemoryBlock privateData (std::initializer_list<int> afterType)
{
    juce::MemoryOutputStream out;
    out.write (trailerMarker, sizeof (trailerMarker)); // with its zero byte
    out << bytes (afterType);
    return out.getMemoryBlock();
}

// The host's saved state with the component's part replaced: the framework's host keeps each
// part as base64 text in an XML element.
juce::MemoryBlock hostStateCarrying (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    EXPECT_NE (xml, nullptr);
    if (xml == nullptr)
        return {};
    auto* part = xml->getChildByName ("IComponent");
    EXPECT_NE (part, nullptr);
    if (part == nullptr)
        return {};
    part->deleteAllTextElements();
    part->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// A .vstpreset file as the VST3 SDK lays it out: "VST3", version and class ID (taken from a
// preset the plug-in wrote), the offset of the chunk list, the component's state, and the list
// with its one entry.
juce::MemoryBlock presetCarrying (const juce::MemoryBlock& writtenPreset, const juce::MemoryBlock& component)
{
    constexpr int headerBytes = 48;
    juce::MemoryOutputStream out;
    out.write (writtenPreset.getData(), 40);
    out.writeInt64 (headerBytes + (juce::int64) component.getSize());
    out << component;
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerBytes);
    out.writeInt64 ((juce::int64) component.getSize());
    return out.getMemoryBlock();
}

// The plug-in's preset data through the framework's VST3 hosting, as tools/presets uses it.
struct PresetAccess : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            client.setPreset (*toLoad);
        else
            written = client.getPreset();
    }

    const juce::MemoryBlock* toLoad = nullptr;
    juce::MemoryBlock written;
};

class HostileState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = PluginHost::load (bundle, 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 256);

        // Settings far from the defaults, the host bypass on.
        for (int i = 0; i < plugin->getParameters().size() - 1; ++i) // all but the host bypass, the last
            plugin->getParameters()[i]->setValueNotifyingHost (0.25f + 0.05f * (float) i);
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
        PluginHost::pumpMessages (50);

        plugin->getStateInformation (before);
        plugin->getExtensions (presets);
        ASSERT_GT (presets.written.getSize(), 48u);
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock s;
        plugin->getStateInformation (s);
        return s;
    }

    void loadThroughProject (const juce::MemoryBlock& component)
    {
        const auto hostState = hostStateCarrying (before, component);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        PluginHost::pumpMessages (20);
    }

    void loadThroughPresetFile (const juce::MemoryBlock& component)
    {
        const auto file = presetFile.getFile();
        const auto preset = presetCarrying (presets.written, component);
        ASSERT_TRUE (file.replaceWithData (preset.getData(), preset.getSize()));
        juce::MemoryBlock content;
        ASSERT_TRUE (file.loadFileAsData (content));
        PresetAccess access;
        access.toLoad = &content;
        plugin->getExtensions (access);
        PluginHost::pumpMessages (20);
    }

    // Still playing, with finite output.
    void expectPlays()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * std::sin (0.03f * (float) i));
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MemoryBlock before;
    PresetAccess presets;
    juce::TemporaryFile presetFile { ".vstpreset" };
};

struct Case
{
    const char* name;
    juce::MemoryBlock component;
};

std::vector<Case> hostileComponentStates()
{
    const auto withAttributes = [] (int count)
    {
        std::string attributes;
        for (int i = 0; i < count; ++i)
            attributes += " a" + std::to_string (i) + "=\"\"";
        return "<PARAMETERS" + attributes + "/>";
    };
    const juce::uint64 huge = 0x7fffffffffff0000ull;
    const auto nothing = juce::MemoryBlock();
    const auto someBytes = stateBlock ("<x/>");
    const auto bypassOff = privateData ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, 3, 0 });

    return {
        { "entity bomb", stateBlock ("<!DOCTYPE x [ x x x <!ENTITY a \"&xxxxxa;\"> ]><PARAMETERS a=\"&a;\"/>") },
        { "26,000 nested elements",
          stateBlock ("<PARAMETERS>" + repeated ("<a>", 26000) + repeated ("</a>", 26000) + "</PARAMETERS>") },
        { "100,000 attributes", stateBlock (withAttributes (100000)) },
        // The wrapper's own trailer, lying: it would read far outside the block.
        { "trailer claiming 0x7FFFFFFFFFFF0000 bytes", withTrailer (someBytes, nothing, huge) },
        { "trailer one byte longer than the block", withTrailer (nothing, bypassOff, bypassOff.getSize() + 1) },
        { "trailer without its eight zero bytes",
          juce::MemoryBlock (withTrailer (nothing, nothing, 0).begin() + 8, 23) },
        // Private data that fits but whose counts the framework's value-tree reader trusts.
        { "private data asking for 2^31 children",
          withTrailer (someBytes, privateData ({ 0, 4, 0xff, 0xff, 0xff, 0x7f }), 22) },
        { "private data asking for 2^31 properties",
          withTrailer (someBytes, privateData ({ 4, 0xff, 0xff, 0xff, 0x7f }), 21) },
        { "private data with an array of 2^31 values",
          withTrailer (someBytes, privateData ({ 1, 1, 'B', 0, 1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }), 29) },
    };
}
} // namespace

TEST_F (HostileState, ThroughTheProjectChangesNothing)
{
    for (const auto& c : hostileComponentStates())
    {
        loadThroughProject (c.component);
        EXPECT_EQ (state(), before) << c.name;
        expectPlays();
    }
}

TEST_F (HostileState, ThroughAPresetFileChangesNothing)
{
    for (const auto& c : hostileComponentStates())
    {
        loadThroughPresetFile (c.component);
        EXPECT_EQ (state(), before) << c.name;
        expectPlays();
    }
}

// A good state followed by a trailer that does not fit: the whole block is the plug-in's, so its
// settings load and the host bypass stays as it was.
TEST_F (HostileState, GoodStateBeforeALyingTrailerStillLoads)
{
    juce::String error;
    auto other = PluginHost::load (bundle, 48000.0, 256, error);
    ASSERT_NE (other, nullptr) << error;
    auto* cuerpo = plugin->getParameters()[6];
    other->getParameters()[6]->setValueNotifyingHost (0.8f);
    PluginHost::pumpMessages (50);
    const float expected = other->getParameters()[6]->getValue();
    juce::MemoryBlock otherState;
    other->getStateInformation (otherState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (otherState.getData(), (int) otherState.getSize());
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()));

    // The plug-in's own part: up to the zero byte that ends its text.
    const auto textLength = juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    const juce::MemoryBlock own (component.getData(), 8 + textLength + 1);

    for (bool throughPreset : { false, true })
    {
        cuerpo->setValueNotifyingHost (0.1f);
        PluginHost::pumpMessages (50);
        const auto hostile = withTrailer (own, juce::MemoryBlock(), 0x7fffffffffff0000ull);
        throughPreset ? loadThroughPresetFile (hostile) : loadThroughProject (hostile);

        // The host's parameter objects learn of the component's state through a project round trip.
        const auto now = state();
        plugin->setStateInformation (now.getData(), (int) now.getSize());
        PluginHost::pumpMessages (50);
        EXPECT_NEAR (cuerpo->getValue(), expected, 1e-6) << (throughPreset ? "preset" : "project");
        EXPECT_EQ (plugin->getBypassParameter()->getValue(), 1.0f);
        expectPlays();
    }
}
