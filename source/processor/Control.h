#pragma once

#include "dsp/ChainSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace veranto
{
/** Everything there is to know about one control, in one constexpr value: the parameter the host
    sees, the ChainSettings field it fills, and the control on the panel with its printing, its
    place and what it says to a screen reader. Rows are written with the builders below:

        Control::knob ("CUERPO", "Cuerpo", &ChainSettings::cuerpoDb, Control::Family::tone)
            .range (-12.0f, 12.0f, 0.1f, 0.0f, "dB")
            .printed ("BODY", -10.0f, 10.0f)

    Plain C++ with no framework types, so that the processor, the editor and the tools read it.
*/
struct Control
{
    enum class Kind
    {
        knob, // a rotary knob: a continuous parameter
        selector, // the rotary source selector, drawn from one picture per choice
        lever, // a lever switch: three positions top to bottom, or two left to right
        footswitch, // an on/off switch
    };

    // The part of the signal chain the control sets (what the plots and the README group by).
    enum class Family
    {
        level,
        voicing,
        filter,
        compressor,
        tone,
        bypass,
    };

    // A curve printed beside the control where a word would be.
    enum class Symbol
    {
        none,
        highPassCurve,
        lowPassCurve,
    };

    // A rectangle of the panel, in its 1200 x 900 design units.
    struct Place
    {
        int x = 0, y = 0, width = 0, height = 0;

        constexpr float centreX() const noexcept { return (float) x + (float) width * 0.5f; }
        constexpr float centreY() const noexcept { return (float) y + (float) height * 0.5f; }
    };

    struct Choice
    {
        const char* label = nullptr; // the parameter's text, as hosts show it
        const char* legend = nullptr; // printed beside the choice's position on the panel
    };

    // A folder of parameters as hosts show them (a VST3 unit, an LV2 port group). Its members
    // must be one run of rows in host order, so that grouping leaves the flat order alone.
    struct Group
    {
        const char* id = ""; // the unit's and the port group's identity in hosts: never rename
        const char* name = ""; // what hosts show
    };

    static constexpr std::size_t maxChoices = 3;

    // Knobs are square components centred on their printed scales, with room for the shadow.
    static constexpr int knobSize = 140;

    // Knob caps: cream with a specular spot, or matt blue.
    static constexpr std::uint32_t creamCap = 0xffdedbd6;
    static constexpr std::uint32_t blueCap = 0xff4042bd;

    const char* id = ""; // part of every saved project: never rename
    const char* name = ""; // the host's and the screen reader's name
    Kind kind = Kind::knob;
    float ChainSettings::*setting = nullptr;
    Family family = Family::level;
    const Group* group = nullptr; // null: at the top level, outside every group

    // In the parameter's unit; a choice's or the switch's value is its index (0, 1, 2).
    float minimum = 0.0f, maximum = 1.0f, step = 1.0f, defaultValue = 0.0f;
    const char* unit = ""; // reported to hosts apart from the value text

    std::array<Choice, maxChoices> choices {};
    std::size_t numChoices = 0;

    const char* legend = ""; // printed under or beside the control
    Symbol symbol = Symbol::none;
    float scaleLow = 0.0f, scaleHigh = 0.0f; // the scale printed around a knob, which its tooltip reads

    std::uint32_t knobCap = creamCap;
    bool matte = false; // no specular spot on the cap
    const char* mirrorDrag = nullptr; // a knob whose mirror drag moves this parameter against it

    Place place {};

    const char* description = "";

    // Whether the chain moves the value over 20 ms instead of jumping (ChainSettings lists which).
    constexpr bool smoothed() const noexcept { return isSmoothed (setting); }

    //==============================================================================
    static constexpr Control knob (const char* id, const char* name, float ChainSettings::*setting, Family family)
    {
        return make (id, name, Kind::knob, setting, family);
    }

    static constexpr Control selector (const char* id, const char* name, float ChainSettings::*setting, Family family)
    {
        return make (id, name, Kind::selector, setting, family);
    }

    static constexpr Control lever (const char* id, const char* name, float ChainSettings::*setting, Family family)
    {
        return make (id, name, Kind::lever, setting, family);
    }

    // An on/off switch, off by default.
    static constexpr Control footswitch (const char* id, const char* name, float ChainSettings::*setting, Family family)
    {
        auto c = make (id, name, Kind::footswitch, setting, family);
        c.maximum = 1.0f;
        return c;
    }

    constexpr Control inGroup (const Group& folder) const
    {
        auto c = *this;
        c.group = &folder;
        return c;
    }

    constexpr Control range (float low, float high, float interval, float byDefault, const char* unitLabel = "") const
    {
        auto c = *this;
        c.minimum = low;
        c.maximum = high;
        c.step = interval;
        c.defaultValue = byDefault;
        c.unit = unitLabel;
        return c;
    }

    // The choices in the parameter's order (index 0 first), and the one chosen by default.
    constexpr Control choose (std::array<Choice, maxChoices> list, int byDefault) const
    {
        auto c = *this;
        c.choices = list;
        c.numChoices = 0;
        while (c.numChoices < maxChoices && list[c.numChoices].label != nullptr)
            ++c.numChoices;
        c.minimum = 0.0f;
        c.maximum = (float) c.numChoices - 1.0f;
        c.step = 1.0f;
        c.defaultValue = (float) byDefault;
        return c;
    }

    constexpr Control printed (const char* text, Symbol curve = Symbol::none) const
    {
        auto c = *this;
        c.legend = text;
        c.symbol = curve;
        return c;
    }

    // A knob's legend and the ends of the scale printed around it.
    constexpr Control printed (const char* text, float low, float high) const
    {
        auto c = printed (text);
        c.scaleLow = low;
        c.scaleHigh = high;
        return c;
    }

    constexpr Control cap (std::uint32_t argb, bool isMatte = false) const
    {
        auto c = *this;
        c.knobCap = argb;
        c.matte = isMatte;
        return c;
    }

    constexpr Control mirrorDrags (const char* mirroredId) const
    {
        auto c = *this;
        c.mirrorDrag = mirroredId;
        return c;
    }

    constexpr Control at (Place where) const
    {
        auto c = *this;
        c.place = where;
        return c;
    }

    constexpr Control knobCentredOn (int x, int y) const
    {
        return at ({ x - knobSize / 2, y - knobSize / 2, knobSize, knobSize });
    }

    // What a screen reader says the control does.
    constexpr Control describedAs (const char* text) const
    {
        auto c = *this;
        c.description = text;
        return c;
    }

private:
    static constexpr Control make (const char* id, const char* name, Kind kind, float ChainSettings::*setting,
                                   Family family)
    {
        return { id, name, kind, setting, family }; // the first five members; the rest keep their defaults
    }
};
} // namespace veranto
