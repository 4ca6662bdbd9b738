/*
 * Turns "ID=VALUE" text into a parameter's index, ID and normalised 0..1 value, checked against
 * one parameter list that every method here shares. parse splits the text at the first '=', trims
 * both halves and hands them to resolve. resolve finds the parameter by a linear search. It reads
 * a discrete parameter with two or more steps by label or index, and any other parameter as a
 * plain number within its range. Every failure throws Error with a one-line message.
 */
#include "ParameterSettings.h"

#include "ToolMain.h"
#include "common/ExactlyEqual.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace veranto
{
namespace
{
const std::vector<std::unique_ptr<juce::RangedAudioParameter>>& table()
{
    // Built once on first use, as a function-local static, and kept for the process; its order is
    // the index a Setting carries.
    static const auto parameters = ParameterLayout::createParameters();
    return parameters;
}
} // namespace

juce::StringArray ParameterSettings::getIds()
{
    juce::StringArray ids;
    for (const auto& p : table())
        ids.add (p->getParameterID());
    return ids;
}

bool ParameterSettings::takesNames (const juce::String& id)
{
    for (const auto& p : table())
        if (p->getParameterID() == id)
            return p->isDiscrete() && p->getNumSteps() >= 2;
    return false;
}

ParameterSettings::Setting ParameterSettings::parse (const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        throw Error { "a setting is ID=VALUE, not \"" + assignment + "\"" };
    // Only the first '=' splits: "X=a=b" gives the ID "X" and the value "a=b".
    return resolve (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                    assignment.fromFirstOccurrenceOf ("=", false, false).trim());
}

ParameterSettings::Setting ParameterSettings::resolve (const juce::String& id, const juce::String& text)
{
    const auto& parameters = table();
    for (int index = 0; index < (int) parameters.size(); ++index)
    {
        const auto& param = *parameters[(size_t) index];
        if (id != param.getParameterID())
            continue;

        const auto steps = param.getNumSteps();
        if (param.isDiscrete() && steps >= 2)
        {
            // Choices and the on/off switch: a label, or the index of one.
            juce::StringArray labels;
            for (int k = 0; k < steps; ++k)
            {
                // Step k of n maps to k/(n-1): with 3 choices that is 0, 0.5 and 1, and each label
                // is the parameter's own text at that value.
                const float normalised = (float) k / (float) (steps - 1);
                labels.add (param.getText (normalised, 100));
                // Labels match regardless of case; the first matching step wins.
                if (text.equalsIgnoreCase (labels[k]))
                    return { index, id, normalised };
            }
            double v = 0;
            // An index must be a whole number in 0..steps-1: "1" with 3 steps gives 0.5, while
            // "1.5" or "3" fall through to the error that lists the labels.
            if (ToolMain::parseNumber (text, v) && exactlyEqual (v, std::floor (v)) && v >= 0 && v < steps)
                return { index, id, (float) (v / (steps - 1)) };
            throw Error { "unknown choice \"" + text + "\" for " + id + " (choices: \""
                          + labels.joinIntoString ("\", \"") + "\")" };
        }

        double value = 0;
        if (! ToolMain::parseNumber (text, value))
            throw Error { "value \"" + text + "\" for " + id + " is not a number" };
        const auto& range = param.getNormalisableRange();
        // The range is checked in plain units; convertTo0to1 then applies the range's own mapping.
        if (value < range.start || value > range.end)
            throw Error { "value " + text + " for " + id + " is outside " + juce::String (range.start) + " .. "
                          + juce::String (range.end) };
        return { index, id, param.convertTo0to1 ((float) value) };
    }
    // Reached when no parameter has this ID, an empty ID included.
    throw Error { "unknown parameter ID \"" + id + "\"" };
}
} // namespace veranto
