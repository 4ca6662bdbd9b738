// veranto-controls: writes the control table (Controls.h) and the panel's other places
// (OruPanelGeometry.h) as JSON, so that the artwork and plot scripts read the same description of
// each control as the plug-in instead of keeping lists of their own.
#include "ToolMain.h"
#include "editor/OruPanelGeometry.h"
#include "processor/Controls.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>

using namespace veranto;

namespace
{
// Printed by ToolMain::run for --help or -h, before run below is reached.
constexpr const char* usage =
    "usage: veranto-controls --json\n"
    "  Writes every control of the plug-in (host order: ID, name, kind, group, range, choices, what the panel\n"
    "  prints, its place, tab order, description) and the panel's lamps, meters and printed areas as\n"
    "  one JSON object to stdout.\n";

// JSON text written by hand, so that the output is the same with every framework version.
std::string quoted (const char* text)
{
    // A null pointer writes the JSON literal null rather than a string.
    if (text == nullptr)
        return "null";
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c)
    {
        // Bytes are compared as unsigned, so UTF-8 bytes above 0x7f (negative as a plain char)
        // pass through unchanged instead of taking the control-character branch.
        const auto byte = (unsigned char) *c;
        if (byte == '"' || byte == '\\')
            out += std::string ("\\") + *c;
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
            out += *c;
    }
    return out + "\"";
}

// The shortest text that reads back as the same float: 0.1, 24, -15.
std::string number (float value)
{
    char text[32];
    // With no format given, to_chars writes the shortest text that parses back to the same float,
    // independent of locale; result.ptr marks the end of that text, which is not terminated.
    const auto result = std::to_chars (text, text + sizeof (text), value);
    return std::string (text, result.ptr);
}

std::string number (int value) { return std::to_string (value); }

std::string rectangle (juce::Rectangle<int> r)
{
    // Written as [x, y, width, height], e.g. [10, 20, 30, 40].
    return "[" + number (r.getX()) + ", " + number (r.getY()) + ", " + number (r.getWidth()) + ", "
           + number (r.getHeight()) + "]";
}

std::string point (juce::Point<float> p) { return "[" + number (p.x) + ", " + number (p.y) + "]"; }

// The enumerations' names, in their order of declaration.
constexpr const char* kindNames[] = { "knob", "selector", "lever", "footswitch" };
constexpr const char* familyNames[] = { "level", "voicing", "filter", "compressor", "tone", "bypass" };
constexpr const char* symbolNames[] = { "none", "high-pass", "low-pass" };
// Ties each name array's length to the enumeration's last value, so adding a value without a name
// fails to compile; keeping the names in the same order is still done by hand.
static_assert (std::size (kindNames) == (size_t) Control::Kind::footswitch + 1
               && std::size (familyNames) == (size_t) Control::Family::bypass + 1
               && std::size (symbolNames) == (size_t) Control::Symbol::lowPassCurve + 1);

// Writes one control as a JSON object indented four spaces over several lines; the caller adds the
// commas between objects.
std::string describe (const Control& c)
{
    std::string choices;
    // Choices become {"label", "legend"} pairs joined by ", "; a control with numChoices 0 gives
    // an empty array.
    for (std::size_t k = 0; k < c.numChoices; ++k)
        choices += std::string (k > 0 ? ", " : "") + "{\"label\": " + quoted (c.choices[k].label)
                   + ", \"legend\": " + quoted (c.choices[k].legend) + "}";

    char cap[16];
    // Only the low 24 bits are kept, as #rrggbb: 0xff336699 becomes "#336699".
    std::snprintf (cap, sizeof (cap), "#%06x", (unsigned) (c.knobCap & 0xffffffu));
    const auto place = OruPanelGeometry::placeOf (c);

    std::string json = "    {\"id\": " + quoted (c.id) + ", \"name\": " + quoted (c.name);
    json += ", \"kind\": " + quoted (kindNames[(size_t) c.kind])
            + ", \"family\": " + quoted (familyNames[(size_t) c.family]);
    // A control with no group writes null in place of an object.
    json += ", \"group\": "
            + (c.group != nullptr ? "{\"id\": " + quoted (c.group->id) + ", \"name\": " + quoted (c.group->name) + "}"
                                  : "null");
    json += ",\n     \"minimum\": " + number (c.minimum) + ", \"maximum\": " + number (c.maximum) + ", \"step\": "
            + number (c.step) + ", \"default\": " + number (c.defaultValue) + ", \"unit\": " + quoted (c.unit);
    json += ",\n     \"choices\": [" + choices + "]";
    json += ",\n     \"legend\": " + quoted (c.legend) + ", \"symbol\": " + quoted (symbolNames[(size_t) c.symbol]);
    // Scale, cap, matte and mirrorDrag are written only for knobs, so the other kinds have no such
    // keys.
    if (c.kind == Control::Kind::knob)
        json += ", \"scale\": [" + number (c.scaleLow) + ", " + number (c.scaleHigh) + "], \"cap\": " + quoted (cap)
                + ", \"matte\": " + (c.matte ? "true" : "false") + ", \"mirrorDrag\": " + quoted (c.mirrorDrag);
    // place comes from OruPanelGeometry::placeOf, while centre is read from the control's own
    // place field; both are written.
    json += ",\n     \"place\": " + rectangle (place) + ", \"centre\": [" + number (c.place.centreX()) + ", "
            + number (c.place.centreY()) + "]";
    // The tab position is looked up by ID through Controls::tabPosition.
    json += ",\n     \"tabOrder\": " + number (Controls::tabPosition (c.id))
            + ", \"description\": " + quoted (c.description) + "}";
    return json;
}

// Writes the "panel" member of the top-level object: the design size and the lamp, meter, LED and
// artwork positions, all from OruPanelGeometry.
std::string panel()
{
    namespace G = OruPanelGeometry;
    std::string json =
        "  \"panel\": {\"width\": " + number (G::designWidth) + ", \"height\": " + number (G::designHeight);
    json += ",\n    \"bypassLamp\": " + rectangle (G::bypassLed)
            + ", \"bypassLampDiameter\": " + number (G::bypassLedDiameter);
    json += ",\n    \"inputMeter\": " + rectangle (G::inputMeter) + ", \"outputMeter\": " + rectangle (G::outputMeter);
    json += ",\n    \"levelMeterLeds\": {\"first\": " + point (G::levelMeterFirstLed) + ", \"step\": "
            + point (G::levelMeterLedStep) + ", \"diameter\": " + number (G::levelMeterLedDiameter) + "}";
    json += ",\n    \"grMeter\": " + rectangle (G::grMeter)
            + ", \"grMeterLeds\": {\"first\": " + point (G::grMeterFirstLed)
            + ", \"step\": " + point (G::grMeterLedStep) + ", \"diameter\": " + number (G::grMeterLedDiameter) + "}";
    json += ",\n    \"valveWindows\": " + rectangle (G::valveWindows) + ", \"logo\": " + rectangle (G::logo) + "}";
    return json;
}

int run (const juce::ArgumentList& args)
{
    // Exactly one argument, --json, is accepted; anything else fails with the default bad-input
    // status 2.
    if (args.size() != 1 || args[0].text != "--json")
        ToolMain::fail ("say --json (see --help)");

    std::string json = "{\n  \"controls\": [\n";
    // Controls are written in table order, and the last one gets no trailing comma, so the array
    // stays valid JSON.
    for (std::size_t i = 0; i < Controls::count; ++i)
        json += describe (Controls::table[i]) + (i + 1 < Controls::count ? ",\n" : "\n");
    json += "  ],\n" + panel() + "\n}\n";

    std::fputs (json.c_str(), stdout);
    // The exit status depends on the flush, so an output error caught when stdout is flushed gives
    // 1 rather than 0.
    return std::fflush (stdout) == 0 ? 0 : ToolMain::failureStatus;
}
} // namespace

// ToolMain::run handles --help, the framework's set-up and failures before it calls run with the
// arguments.
int main (int argc, char** argv) { return ToolMain::run (argc, argv, "veranto-controls", usage, run); }
