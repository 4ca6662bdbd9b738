#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veranto
{
/** Reads the tools' "ID=VALUE" parameter settings against the plug-in's own parameter table
    (ParameterLayout): ID is a parameter ID such as IN_GAIN or HPF_STATE, VALUE a number in the
    parameter's unit within its range, a choice label (any case) or choice index, or on/off for
    BYPASS. Used by veranto-render, veranto-snapshot and veranto-presets.
*/
class ParameterSettings
{
public:
    struct Setting
    {
        int index; // in host order: the hosted plug-in's parameter list starts the same way
        juce::String id;
        float normalised; // 0..1, as hosts set parameters
    };

    /** A setting that cannot be used; message says why, in one line. */
    struct Error
    {
        juce::String message;
    };

    /** "ID=VALUE" → a setting. Throws Error. */
    static Setting parse (const juce::String& assignment);

    /** ID and VALUE given apart. Throws Error. */
    static Setting resolve (const juce::String& id, const juce::String& valueText);

    /** True for the choices and the on/off switch, whose values may be given by name. */
    static bool takesNames (const juce::String& id);

    /** Every parameter ID, in host order. */
    static juce::StringArray getIds();
};
} // namespace veranto
