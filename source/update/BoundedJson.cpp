/*
 * Runs the depth scan first and hands the text to juce::JSON::parse only if it passes, returning a
 * void var otherwise.
 */
#include "update/BoundedJson.h"

namespace veranto
{
bool BoundedJson::nestsNoDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (openQuote != 0)
        {
            // The backslash skips the next character, so an escaped quote does not close the
            // string; a backslash at the very end simply ends the scan.
            if (c == '\\' && ! p.isEmpty())
                ++p;
            else if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // "]" alone drives depth to -1 and refuses; an unclosed "[" is left for the parser.
            if (--depth < 0)
                return false;
        }
    }

    return true;
}

juce::var BoundedJson::parse (const juce::String& text, int maxDepth)
{
    if (! nestsNoDeeperThan (text, maxDepth))
        return {};

    return juce::JSON::parse (text);
}
} // namespace veranto
