#pragma once

#include <juce_core/juce_core.h>

namespace veranto
{
/** The framework's JSON parser for text from outside, behind a nesting guard: the parser
    recurses once per array or object without a limit of its own, so text nested deeper than the
    caller allows is refused before it reaches the parser.
*/
class BoundedJson
{
public:
    /** True if no array or object in text lies deeper than maxDepth. The levels are counted in
        one pass that skips strings as the parser reads them (in double or single quotes, a
        backslash taking the next character with it), so that brackets inside strings do not count
        and none outside is missed. A closer without its opener refuses the text too. */
    static bool nestsNoDeeperThan (const juce::String& text, int maxDepth);

    /** The parsed text, or a void var when it nests deeper than maxDepth or is not JSON. */
    static juce::var parse (const juce::String& text, int maxDepth);
};
} // namespace veranto
