#pragma once

#include "processor/Control.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace veranto
{
/** The plug-in's controls, one row each, in host order (the order hosts list the parameters in,
    and saved states hold them in: never reorder, only append). The parameter layout, the
    processor's reading of ChainSettings, the panel's controls with their places, printing,
    accessibility and keyboard order, and the tools' parameter table are all built from here;
    `veranto-controls --json` exports it for the artwork and plot scripts.

    Adding a control is one row here plus its field in ChainSettings and its DSP (see
    CONTRIBUTING.md).
*/
namespace Controls
{
using Kind = Control::Kind;
using Stage = Control::Stage;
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
    Control::footswitch ("BYPASS", "Bypass", &ChainSettings::bypass, Stage::bypass)
        .printed ("ACTIVE")
        .at ({ 169, 741, 89, 89 })
        .describedAs ("Bypasses the whole preamp; the signal keeps its timing.", 12),

    Control::knob ("IN_GAIN", "In Gain", &ChainSettings::inGainDb, Stage::level)
        .inGroup (Groups::gain)
        .range (-24.0f, 24.0f, 0.1f, 0.0f, "dB")
        .printed ("INPUT", -15.0f, 15.0f)
        .knobCentredOn (199, 389)
        .mirrorDrags ("OUT_GAIN")
        .describedAs ("Gain into the preamp; drives the saturation. Right-drag moves Out Gain against it.", 1),

    Control::knob ("OUT_GAIN", "Out Gain", &ChainSettings::outGainDb, Stage::level)
        .inGroup (Groups::gain)
        .range (-24.0f, 24.0f, 0.1f, 0.0f, "dB")
        .printed ("OUTPUT", -15.0f, 15.0f)
        .knobCentredOn (997, 389)
        .describedAs ("Level after the preamp.", 5),

    Control::selector ("INPUT_SOURCE", "Input Source", &ChainSettings::inputSource, Stage::voicing)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "MIC", "MIC" }, { "LINE 1", "DI1" }, { "LINE 2", "DI2" } } }, 0)
        .printed ("SOURCE")
        .at ({ 366, 318, 150, 183 })
        .describedAs ("Voicing for the source: MIC, LINE 1 for piezo pickups, LINE 2 for magnetic and DI pickups.", 2),

    Control::lever ("HPF_STATE", "HPF", &ChainSettings::hpfState, Stage::filter)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "125 Hz (6 dB/oct)", "2" }, { "80 Hz (18 dB/oct)", "1" }, { "50 Hz (18 dB/oct)", "0" } } }, 2)
        .printed ("", Symbol::highPassCurve)
        .at ({ 99, 524, 46, 127 })
        .describedAs ("High-pass filter: removes rumble below the chosen frequency.", 6),

    Control::lever ("LPF_STATE", "LPF", &ChainSettings::lpfState, Stage::filter)
        .inGroup (Groups::sourceAndFilters)
        .choose ({ { { "8 kHz (12 dB/oct)", "2" }, { "12 kHz (18 dB/oct)", "1" }, { "16 kHz (18 dB/oct)", "0" } } }, 2)
        .printed ("", Symbol::lowPassCurve)
        .at ({ 1055, 524, 46, 127 })
        .describedAs ("Low-pass filter: softens the top above the chosen frequency.", 11),

    Control::knob ("CUERPO", "Cuerpo", &ChainSettings::cuerpoDb, Stage::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("BODY", -10.0f, 10.0f)
        .knobCentredOn (334, 588)
        .describedAs ("Body: boost or cut around 120 Hz.", 7),

    Control::knob ("MADERA", "Madera", &ChainSettings::maderaDb, Stage::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("WOOD", -10.0f, 10.0f)
        .knobCentredOn (510, 588)
        .describedAs ("Wood: boost or cut around 400 Hz; a boost holds back while the band is loud.", 8),

    Control::knob ("FOCO", "Foco", &ChainSettings::focoDb, Stage::tone)
        .inGroup (Groups::tone)
        .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
        .printed ("FOCUS", -10.0f, 10.0f)
        .knobCentredOn (686, 588)
        .describedAs ("Focus: boost or cut around 4 kHz.", 9),

    Control::knob ("BRILLO", "Brillo", &ChainSettings::brilloDb, Stage::tone)
        .inGroup (Groups::tone)
        .range (-15.0f, 15.0f, 0.1f, 0.0f, "dB")
        .printed ("SHINE", -10.0f, 10.0f)
        .knobCentredOn (863, 588)
        .describedAs ("Brilliance: high shelf from 9 kHz.", 10),

    Control::knob ("COMPRESOR", "Compresor", &ChainSettings::compresor, Stage::compressor)
        .inGroup (Groups::compressor)
        .range (0.0f, 1.0f, 0.001f, 0.0f)
        .printed ("COMP", 0.0f, 10.0f)
        .cap (Control::blueCap, true)
        .knobCentredOn (687, 389)
        .describedAs ("Amount of the one-knob compressor, with matching make-up gain.", 3),

    Control::lever ("COMP_ROUTING", "Comp Routing", &ChainSettings::compRouting, Stage::compressor)
        .inGroup (Groups::compressor)
        .choose ({ { { "Pre", "PRE" }, { "Post", "POST" } } }, 1)
        .at ({ 641, 263, 92, 46 })
        .describedAs ("Compressor before (Pre) or after (Post) the tone controls.", 4),
};

inline constexpr std::size_t count = std::size (table);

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

constexpr bool tabOrderRunsFromOneToCount()
{
    for (std::size_t order = 1; order <= count; ++order)
    {
        std::size_t holders = 0;
        for (const auto& c : table)
            holders += c.tabOrder == (int) order ? 1 : 0;
        if (holders != 1)
            return false;
    }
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

static_assert (idsAreUnique(), "two controls share a parameter ID");
static_assert (groupsAreRunsWithDistinctIds(),
               "a group's rows must follow one another; groups need distinct IDs and names");
static_assert (settingsAreDistinct(), "two controls fill the same ChainSettings field");
static_assert (tabOrderRunsFromOneToCount(), "tab orders must be 1, 2, ... up to the number of controls, once each");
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
