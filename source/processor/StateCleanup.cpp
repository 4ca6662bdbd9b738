#include "processor/StateCleanup.h"

#include <cmath>
#include <vector>

namespace veranto
{
namespace
{
const juce::Identifier paramElement { "PARAM" };
const juce::Identifier paramValueAttribute { "value" };
} // namespace

// A stored number, if it reads as one the way our states write numbers: an optional minus sign,
// digits with an optional fraction, and an optional exponent of at most three digits. Nothing
// else goes to the framework's number reading, which overflows an int on a longer exponent.
std::optional<double> StateCleanup::storedNumber (const juce::var& stored)
{
    if (! stored.isString())
        return std::nullopt;
    const auto text = stored.toString();
    const auto* c = text.toRawUTF8();
    const auto digits = [&c]
    {
        int count = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            ++count;
        return count;
    };
    if (*c == '-')
        ++c;
    int mantissaDigits = digits();
    if (*c == '.')
    {
        ++c;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (*c == 'e' || *c == 'E')
    {
        ++c;
        if (*c == '-' || *c == '+')
            ++c;
        const int exponentDigits = digits();
        if (exponentDigits == 0 || exponentDigits > 3)
            return std::nullopt;
    }
    if (*c != 0)
        return std::nullopt;
    const double value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
// Makes what is restored exactly what will be saved and read back: the root with its
// "editorWidth" as stored and one element per parameter holding a finite value, where the state
// had it (so that our own state saves again as the same text), the missing ones after them. A
// parameter whose element is missing, or whose value is not a finite number, keeps its current
// value (the framework would otherwise reset it to its default, or install NaN, which would
// silence the chain for good). Of several elements for one parameter (of any tag: the framework
// goes by the id alone) the last counts, as it would for the framework. Everything else is
// dropped rather than saved again. Two passes over the children: the time is linear in the state.
// Repeated attributes never get here (refused before parsing).
juce::ValueTree StateCleanup::clean (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& apvts,
                                     const juce::Identifier& editorWidthProperty)
{
    const juce::Identifier idProperty { "id" };

    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* param : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            parameters.push_back (ranged);

    // For each parameter the index of its last element; for each child the parameter it holds.
    const int numChildren = restored.getNumChildren();
    std::vector<int> elementOf (parameters.size(), -1), parameterAt ((size_t) numChildren, -1);
    for (int k = 0; k < numChildren; ++k)
    {
        const auto child = restored.getChild (k);
        const auto& id = child.getProperty (idProperty);
        if (! id.isString())
            continue;
        const auto idText = id.toString();
        for (size_t i = 0; i < parameters.size(); ++i)
            if (idText == parameters[i]->paramID)
                elementOf[i] = k;
    }
    for (size_t i = 0; i < parameters.size(); ++i)
        if (elementOf[i] >= 0)
            parameterAt[(size_t) elementOf[i]] = (int) i;

    juce::ValueTree clean (restored.getType());
    if (restored.hasProperty (editorWidthProperty))
        clean.setProperty (editorWidthProperty, restored.getProperty (editorWidthProperty), nullptr);

    const auto appendElement = [&] (size_t i, const juce::ValueTree& stored)
    {
        // A good stored value is kept as it was written, so that saving again gives the same text.
        juce::var value = apvts.getRawParameterValue (parameters[i]->paramID)->load();
        if (const auto& text = stored.getProperty (paramValueAttribute); storedNumber (text))
            value = text;

        juce::ValueTree element (paramElement);
        element.setProperty (idProperty, parameters[i]->paramID, nullptr);
        element.setProperty (paramValueAttribute, value, nullptr);
        clean.appendChild (element, nullptr);
    };

    for (int k = 0; k < numChildren; ++k)
        if (parameterAt[(size_t) k] >= 0)
            appendElement ((size_t) parameterAt[(size_t) k], restored.getChild (k));
    for (size_t i = 0; i < parameters.size(); ++i)
        if (elementOf[i] < 0)
            appendElement (i, {});
    return clean;
}

} // namespace veranto
