#pragma once

#include "dsp/ToneStages.h"
#include "processor/Control.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace veranto
{
/** The plug-in's controls, one row each, in host order. The parameter layout, the processor's
    reading of ChainSettings, the panel's controls and the tools' parameter table are all built
    from here; `veranto-controls --json` exports it for the artwork and plot scripts.

    Host order is part of every saved project: never reorder, only append. Hosts list a group's
    parameters together, so an appended control joins a new group or none; existing groups never
    gain members. Adding a control is one row here, its field in ChainSettings and its DSP (see
    CONTRIBUTING.md).
*/
namespace Controls
{
using Kind = Control::Kind;
using Family = Control::Family;
using Symbol = Control::Symbol;

// The folders hosts show the parameters in; BYPASS stays at the top level.
namespace Groups
{
inline constexpr Control::Group gain { "gain", "Gain" };
inline constexpr Control::Group sourceAndFilters { "source_filters", "Source and Filters" };
inline constexpr Control::Group tone { "tone", "Tone" };
inline constexpr Control::Group compressor { "compressor", "Compressor" };
} // namespace Groups

inline constexpr Control table[] = {
    Control::footswitch ("BYPASS", "Bypass", &ChainSettings::bypass, Family::bypass)
        .printed ("ACTIVE")
        .at ({ 169, 741, 89, 89 })
        .describedAs ("Bypasses the whole preamp; the signal keeps its timing."),

    Control::knob ("IN_GAIN", "In Gain", &ChainSettings::inGainDb, Family::level)
        .inGroup (Groups::gain)
        .range (-24.0f, 24.0f, 0.1f, 0.0f, "dB")
        .printed ("INPUT", -15.0f, 15.0f)
        .knobCentredOn (199, 389)
        .mirrorDrags ("OUT_GAIN")
        .describedAs ("Gain into the preamp; drives the saturation. Right-drag moves Out Gain against it."),

    Control::knob ("OUT_GAIN", "Out Gain", &ChainSettings::outGainDb, Family::level)
        .inGroup (Groups::gain)
        .range (-24.0f, 24.0f, 0.1f, 0.0f, "dB")
        .printed ("OUTPUT", -15.0f, 15.0f)
        .knobCentredOn (997, 389)
        .describedAs ("Level after the preamp."),

    Control::selector ("INPUT_SOURCE", "Input Source", &ChainSettings::inputSource, Family::voicing)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "MIC", "MIC" }, { "LINE 1", "DI1" }, { "LINE 2", "DI2" } } }, 0)
        .printed ("SOURCE")
        .at ({ 366, 318, 150, 183 })
        .describedAs ("Voicing for the source: MIC, LINE 1 for piezo pickups, LINE 2 for magnetic and DI pickups."),

    Control::lever ("HPF_STATE", "HPF", &ChainSettings::hpfState, Family::filter)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "125 Hz (6 dB/oct)", "2" }, { "80 Hz (18 dB/oct)", "1" }, { "50 Hz (18 dB/oct)", "0" } } }, 2)
        .printed ("", Symbol::highPassCurve)
        .at ({ 99, 524, 46, 127 })
        .describedAs ("High-pass filter: removes rumble below the chosen frequency."),

    Control::lever ("LPF_STATE", "LPF", &ChainSettings::lpfState, Family::filter)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "8 kHz (12 dB/oct)", "2" }, { "12 kHz (18 dB/oct)", "1" }, { "16 kHz (18 dB/oct)", "0" } } }, 2)
        .printed ("", Symbol::lowPassCurve)
        .at ({ 1055, 524, 46, 127 })
        .describedAs ("Low-pass filter: softens the top above the chosen frequency."),

    Control::knob ("CUERPO", "Cuerpo", &ChainSettings::cuerpoDb, Family::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("BODY", -10.0f, 10.0f)
        .knobCentredOn (334, 588)
        .describedAs ("Body: boost or cut around 120 Hz."),

    Control::knob ("MADERA", "Madera", &ChainSettings::maderaDb, Family::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("WOOD", -10.0f, 10.0f)
        .knobCentredOn (510, 588)
        .describedAs ("Wood: boost or cut around 400 Hz; a boost holds back while the band is loud."),

    Control::knob ("FOCO", "Foco", &ChainSettings::focoDb, Family::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("FOCUS", -10.0f, 10.0f)
        .knobCentredOn (686, 588)
        .describedAs ("Focus: boost or cut around 4 kHz."),

    Control::knob ("BRILLO", "Brillo", &ChainSettings::brilloDb, Family::tone)
        .inGroup (Groups::tone)
        .range (-15.0f, 15.0f, 0.1f, 0.0f, "dB")
        .printed ("SHINE", -10.0f, 10.0f)
        .knobCentredOn (863, 588)
        .describedAs ("Brilliance: high shelf from 9 kHz."),

    Control::knob ("COMPRESOR", "Compresor", &ChainSettings::compresor, Family::compressor)
        .inGroup (Groups::compressor)
        .range (0.0f, 1.0f, 0.001f, 0.0f)
        .printed ("COMP", 0.0f, 10.0f)
        .cap (Control::blueCap, true)
        .knobCentredOn (687, 389)
        .describedAs ("Amount of the one-knob compressor, with matching make-up gain."),

    Control::lever ("COMP_ROUTING", "Comp Routing", &ChainSettings::compRouting, Family::compressor)
        .inGroup (Groups::compressor)
        .choose ({ { { "Pre", "PRE" }, { "Post", "POST" } } }, 1)
        .at ({ 641, 263, 92, 46 })
        .describedAs ("Compressor before (Pre) or after (Post) the tone controls."),
};

inline constexpr std::size_t count = std::size (table);

// The order Tab reaches the controls in, first to last: every ID once.
inline constexpr std::string_view tabOrder[] = {
    "IN_GAIN", "INPUT_SOURCE", "COMPRESOR", "COMP_ROUTING", "OUT_GAIN",  "HPF_STATE",
    "CUERPO",  "MADERA",       "FOCO",      "BRILLO",       "LPF_STATE", "BYPASS",
};

// The row of a parameter ID; count when there is none.
constexpr std::size_t indexOf (std::string_view id) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        if (id == table[i].id)
            return i;
    return count;
}

// The row of a parameter ID, or null.
constexpr const Control* find (std::string_view id) noexcept
{
    const auto index = indexOf (id);
    return index < count ? &table[index] : nullptr;
}

// Where Tab reaches a control: 1 for the first; 0 for an ID the list lacks.
constexpr int tabPosition (std::string_view id) noexcept
{
    for (std::size_t i = 0; i < std::size (tabOrder); ++i)
        if (tabOrder[i] == id)
            return (int) i + 1;
    return 0;
}

// The rows other code refers to by meaning (an ID missing from the table does not compile).
inline constexpr const Control& bypass = table[indexOf ("BYPASS")];
inline constexpr const Control& inGain = table[indexOf ("IN_GAIN")];

//==============================================================================
// What the rows must hold; a mistake in a new row stops the build here.
constexpr bool idsAreUnique()
{
    for (std::size_t i = 0; i < count; ++i)
        if (indexOf (table[i].id) != i)
            return false;
    return true;
}

constexpr bool settingsAreDistinct()
{
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (table[i].setting == table[j].setting)
                return false;
    return true;
}

constexpr bool tabOrderHoldsEveryControlOnce()
{
    if (std::size (tabOrder) != count)
        return false;
    for (std::size_t i = 0; i < std::size (tabOrder); ++i)
        if (indexOf (tabOrder[i]) == count || tabPosition (tabOrder[i]) != (int) i + 1)
            return false;
    return true;
}

constexpr bool choicesFitTheirControls()
{
    for (const auto& c : table)
    {
        const bool choosing = c.kind == Kind::selector || c.kind == Kind::lever;
        if (choosing != (c.numChoices > 0))
            return false;
        // One picture per choice on the selector; the levers have three positions or two.
        if (c.kind == Kind::selector && c.numChoices != 3)
            return false;
        if (c.kind == Kind::lever && (c.numChoices < 2 || c.numChoices > 3))
            return false;
        for (std::size_t k = 0; k < c.numChoices; ++k)
            if (c.choices[k].legend == nullptr)
                return false;
    }
    return true;
}

constexpr bool defaultsLieInTheirRanges()
{
    for (const auto& c : table)
        if (c.minimum >= c.maximum || c.step <= 0.0f || c.defaultValue < c.minimum || c.defaultValue > c.maximum)
            return false;
    return true;
}

constexpr bool everyRowIsComplete()
{
    for (const auto& c : table)
    {
        if (c.setting == nullptr || c.place.width <= 0 || c.place.height <= 0
            || std::string_view (c.description).empty())
            return false;
        if (c.kind == Kind::knob && ! (c.scaleLow < c.scaleHigh))
            return false;
        if (c.mirrorDrag != nullptr && (c.kind != Kind::knob || find (c.mirrorDrag) == nullptr))
            return false;
    }
    return true;
}

// A group's rows follow one another (hosts list a group's parameters together, so a group split
// by another row would reorder the flat list), and no two groups share an ID or a name.
constexpr bool groupsAreRunsWithDistinctIds()
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto* group = table[i].group;
        if (group == nullptr)
            continue;
        for (std::size_t j = i + 1; j < count; ++j)
        {
            const auto* other = table[j].group;
            const bool sameGroup = other == group;
            const bool sameLabels =
                other != nullptr && ! sameGroup
                && (std::string_view (other->id) == group->id || std::string_view (other->name) == group->name);
            if (sameLabels || (sameGroup && table[j - 1].group != group))
                return false;
        }
        if (std::string_view (group->id).empty() || std::string_view (group->name).empty())
            return false;
    }
    return true;
}

// Every tone row has its tone stage, in the order the stages run, and every stage its row.
constexpr bool toneRowsHaveTheirStages()
{
    std::size_t next = 0;
    for (const auto& c : table)
        if (c.family == Family::tone && (next >= ToneStages::count || ToneStages::settings[next++] != c.setting))
            return false;
    return next == ToneStages::count;
}

static_assert (idsAreUnique(), "two controls share a parameter ID");
static_assert (toneRowsHaveTheirStages(), "each tone control needs its stage in ToneStages, in the same order");
static_assert (groupsAreRunsWithDistinctIds(),
               "a group's rows must follow one another; groups need distinct IDs and names");
static_assert (settingsAreDistinct(), "two controls fill the same ChainSettings field");
static_assert (tabOrderHoldsEveryControlOnce(), "the Tab order must name every control once, and nothing else");
static_assert (choicesFitTheirControls(),
               "selectors take 3 choices, levers 2 or 3, other controls none; each choice has a legend");
static_assert (defaultsLieInTheirRanges(),
               "a range is empty, a step is not positive, or a default lies outside its range");
static_assert (everyRowIsComplete(),
               "a row lacks its chain setting, place, description or knob scale, or mirrors an unknown knob");

// The chain tells apart as many choices as each selector offers.
static_assert (find ("INPUT_SOURCE")->numChoices == ChainSettings::inputSourceChoices);
static_assert (find ("HPF_STATE")->numChoices == ChainSettings::hpfChoices);
static_assert (find ("LPF_STATE")->numChoices == ChainSettings::lpfChoices);
static_assert (find ("COMP_ROUTING")->numChoices == ChainSettings::compRoutingChoices);
} // namespace Controls
} // namespace veranto
