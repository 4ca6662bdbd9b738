/*
 * Holds the processor's parameters to an independent table as a host reads them: order, IDs,
 * names, labels, ranges, defaults and flags. Further tests cover the parameter tree, choice
 * labels, the texts shown at the defaults, how normalised host values map to units, and snapping
 * to each step. Every test builds a fresh processor and reads it through apvts or through the flat
 * list the host indexes.
 */
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace veranto;

namespace
{
// One row per parameter in host order. min, max and def are in the parameter's own units, and step
// is checked only for float parameters.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float min, max, step, def;
    const char* label;
};

// Independent copy of the parameter table: IDs and ranges are part of every saved project.
const ExpectedParameter expectedTable[] = {
    { "BYPASS", "Bypass", 0, 1, 1, 0, "" },
    { "IN_GAIN", "In Gain", -24, 24, 0.1f, 0, "dB" },
    { "OUT_GAIN", "Out Gain", -24, 24, 0.1f, 0, "dB" },
    { "INPUT_SOURCE", "Input Source", 0, 2, 1, 0, "" },
    { "HPF_STATE", "HPF", 0, 2, 1, 2, "" },
    { "LPF_STATE", "LPF", 0, 2, 1, 2, "" },
    { "CUERPO", "Cuerpo", -12, 12, 0.1f, 0, "dB" },
    { "MADERA", "Madera", -12, 12, 0.1f, 0, "dB" },
    { "FOCO", "Foco", -12, 12, 0.1f, 0, "dB" },
    { "BRILLO", "Brillo", -15, 15, 0.1f, 0, "dB" },
    { "COMPRESOR", "Compresor", 0, 1, 0.001f, 0, "" },
    { "COMP_ROUTING", "Comp Routing", 0, 1, 1, 1, "" },
};

// Looks the ID up in the processor's value tree and returns the parameter it holds under that ID.
juce::RangedAudioParameter& param (VerantoAudioProcessor& p, const char* id)
{
    auto* rp = p.apvts.getParameter (id);
    EXPECT_NE (rp, nullptr) << id;
    return *rp;
}
} // namespace

TEST (Parameters, TableAsAHostReadsIt)
{
    VerantoAudioProcessor p;
    const auto& params = p.getParameters();
    // Asserting the count first keeps expectedTable[i] in bounds for every index of the loop.
    ASSERT_EQ (params.size(), (int) std::size (expectedTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedTable[i];
        SCOPED_TRACE (e.id);
        // The flat list holds base-class pointers, so each one is cast to reach its ID and range.
        auto* rp = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (rp, nullptr);
        EXPECT_EQ (rp->getParameterID(), e.id);
        // With a maximum length of 100, no name in the table gets shortened.
        EXPECT_EQ (rp->getName (100), e.name);
        EXPECT_EQ (rp->getVersionHint(), 1);
        EXPECT_EQ (rp->getLabel(), e.label);
        const auto& range = rp->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min);
        EXPECT_FLOAT_EQ (range.end, e.max);
        // Only float parameters are held to the table's step, a linear skew of 1 and no symmetric
        // skew.
        if (dynamic_cast<juce::AudioParameterFloat*> (rp) != nullptr)
        {
            EXPECT_FLOAT_EQ (range.interval, e.step);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }
        // The default is compared in units: for HPF_STATE the normalised default converts back to
        // choice 2.
        EXPECT_FLOAT_EQ (rp->convertFrom0to1 (rp->getDefaultValue()), e.def);
        // The raw value holds units, so right after construction it equals the table's default.
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (e.id)->load(), e.def);
        EXPECT_TRUE (rp->isAutomatable());
        EXPECT_FALSE (rp->isMetaParameter());
        EXPECT_FALSE (rp->isOrientationInverted());
        EXPECT_EQ (rp->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

// Hosts show the parameters in folders: BYPASS at the top, then four groups, each a run of the
// flat order, which stays what it was before the groups (TableAsAHostReadsIt).
TEST (Parameters, GroupsAreRunsOfTheFlatOrder)
{
    // The tree's top level in order: a parameter outside every group, or a group with its members.
    struct ExpectedNode
    {
        // A node sets either parameterId, for a parameter at the top level, or the three group
        // fields.
        const char* parameterId;
        const char* groupId;
        const char* groupName;
        std::vector<juce::String> parameterIds;
    };
    const ExpectedNode expected[] = {
        { "BYPASS", nullptr, nullptr, {} },
        { nullptr, "gain", "Gain", { "IN_GAIN", "OUT_GAIN" } },
        { nullptr, "source_filters", "Source and Filters", { "INPUT_SOURCE", "HPF_STATE", "LPF_STATE" } },
        { nullptr, "tone", "Tone", { "CUERPO", "MADERA", "FOCO", "BRILLO" } },
        { nullptr, "compressor", "Compressor", { "COMPRESOR", "COMP_ROUTING" } },
    };

    VerantoAudioProcessor p;
    const auto& tree = p.getParameterTree();
    const auto idOf = [] (const juce::AudioProcessorParameter* parameter)
    { return dynamic_cast<const juce::RangedAudioParameter*> (parameter)->getParameterID(); };

    // Iterating the tree walks only its top level, giving one node per entry of expected.
    std::vector<const juce::AudioProcessorParameterGroup::AudioProcessorParameterNode*> nodes (tree.begin(),
                                                                                               tree.end());
    ASSERT_EQ (nodes.size(), std::size (expected));
    for (size_t n = 0; n < std::size (expected); ++n)
    {
        const auto& node = expected[n];
        SCOPED_TRACE (node.parameterId != nullptr ? node.parameterId : node.groupName);
        if (node.parameterId != nullptr)
        {
            ASSERT_NE (nodes[n]->getParameter(), nullptr);
            EXPECT_EQ (idOf (nodes[n]->getParameter()), node.parameterId);
            continue;
        }
        const auto* group = nodes[n]->getGroup();
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getID(), node.groupId);
        EXPECT_EQ (group->getName(), node.groupName);
        // Groups hold no subgroups, so the tree is exactly two levels deep.
        EXPECT_EQ (group->getSubgroups (false).size(), 0);

        std::vector<juce::String> ids;
        // Non-recursive, so this gives a group's direct members in their order.
        for (const auto* parameter : group->getParameters (false))
            ids.push_back (idOf (parameter));
        EXPECT_EQ (ids, node.parameterIds);
    }

    // The tree read depth first is the flat list the host indexes.
    EXPECT_EQ (tree.getParameters (true), p.getParameters());
}

TEST (Parameters, ChoiceLabelsInOrder)
{
    VerantoAudioProcessor p;
    // A label's position is its index, so HPF_STATE's default of 2 reads "50 Hz (18 dB/oct)".
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "INPUT_SOURCE", { "MIC", "LINE 1", "LINE 2" } },
        { "HPF_STATE", { "125 Hz (6 dB/oct)", "80 Hz (18 dB/oct)", "50 Hz (18 dB/oct)" } },
        { "LPF_STATE", { "8 kHz (12 dB/oct)", "12 kHz (18 dB/oct)", "16 kHz (18 dB/oct)" } },
        { "COMP_ROUTING", { "Pre", "Post" } },
    };
    for (const auto& [id, labels] : choices)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, labels) << id;
    }
}

TEST (Parameters, DefaultTexts)
{
    VerantoAudioProcessor p;
    // The number of decimals follows the step: 0.1 gives one ("0.0"), 0.001 gives three. getText
    // takes a normalised value, so 0 reads as the bottom of the range, "-24.0".
    EXPECT_EQ (param (p, "IN_GAIN").getCurrentValueAsText(), "0.0");
    EXPECT_EQ (param (p, "COMPRESOR").getCurrentValueAsText(), "0.000");
    EXPECT_EQ (param (p, "HPF_STATE").getCurrentValueAsText(), "50 Hz (18 dB/oct)");
    EXPECT_EQ (param (p, "LPF_STATE").getCurrentValueAsText(), "16 kHz (18 dB/oct)");
    EXPECT_EQ (param (p, "COMP_ROUTING").getCurrentValueAsText(), "Post");
    EXPECT_EQ (param (p, "IN_GAIN").getText (0.0f, 100), "-24.0");
}

TEST (Parameters, NormalisedHostValuesMapToUnits)
{
    struct Case
    {
        const char* id;
        float atHalf, atZero;
    };
    // All ranges are linear. The gains and tone controls are symmetric, so normalised 0.5 is 0 dB
    // and 0 is the lower end; COMPRESOR runs from 0 to 1, so 0.5 stays 0.5.
    const Case cases[] = {
        { "IN_GAIN", 0, -24 }, { "OUT_GAIN", 0, -24 }, { "CUERPO", 0, -12 },     { "MADERA", 0, -12 },
        { "FOCO", 0, -12 },    { "BRILLO", 0, -15 },   { "COMPRESOR", 0.5f, 0 },
    };

    VerantoAudioProcessor p;
    for (const auto& c : cases)
    {
        auto& rp = param (p, c.id);
        rp.setValueNotifyingHost (0.5f);
        EXPECT_NEAR (p.apvts.getRawParameterValue (c.id)->load(), c.atHalf, 1e-6) << c.id;
        rp.setValueNotifyingHost (0.0f);
        EXPECT_NEAR (p.apvts.getRawParameterValue (c.id)->load(), c.atZero, 1e-6) << c.id;
    }
}

TEST (Parameters, ValuesSnapToTheirStep)
{
    VerantoAudioProcessor p;
    auto set = [&] (const char* id, float raw)
    {
        auto& rp = param (p, id);
        // The stored value snaps to the nearest step: 3.14 becomes 3.1, -7.46 becomes -7.5, and at
        // 0.001 steps 0.12345 becomes 0.123 while 0.12351 becomes 0.124.
        rp.setValueNotifyingHost (rp.convertTo0to1 (raw));
        return p.apvts.getRawParameterValue (id)->load();
    };

    EXPECT_NEAR (set ("CUERPO", 3.14f), 3.1f, 1e-5);
    EXPECT_NEAR (set ("IN_GAIN", -7.46f), -7.5f, 1e-5);
    EXPECT_NEAR (set ("COMPRESOR", 0.12345f), 0.123f, 1e-6);
    EXPECT_NEAR (set ("COMPRESOR", 0.12351f), 0.124f, 1e-6);

    // Whatever normalised value arrives, a choice or bool parameter stores a whole number,
    // including the ends 0 and 1.
    for (float normalised : { 0.0f, 0.1f, 0.33f, 0.5f, 0.77f, 0.999f, 1.0f })
        for (const char* id : { "INPUT_SOURCE", "HPF_STATE", "LPF_STATE", "COMP_ROUTING", "BYPASS" })
        {
            param (p, id).setValueNotifyingHost (normalised);
            const float raw = p.apvts.getRawParameterValue (id)->load();
            EXPECT_EQ (raw, std::round (raw)) << id << " at " << normalised;
        }
}
