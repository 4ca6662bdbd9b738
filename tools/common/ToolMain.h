#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veranto
{
/** The command-line tools' shared entry: the arguments as the framework's ArgumentList, --help,
    and failures as one line "<tool>: error: <message>" on stderr with exit status 2 for bad
    input (an unusable option, file or value) and 1 for anything else.
*/
class ToolMain
{
public:
    static constexpr int badInputStatus = 2;
    static constexpr int failureStatus = 1;

    /** Runs body with the framework initialised (it may host plug-ins and draw), unless --help or
        -h asks for the usage text. */
    static int run (int argc, char* argv[], const char* toolName, const char* usage,
                    const std::function<int (const juce::ArgumentList&)>& body);

    /** Ends the tool with this message (throws; caught by run). */
    [[noreturn]] static void fail (const juce::String& message, int status = badInputStatus);

    /** The text after an option that needs one, or a failure naming the option. */
    static juce::String valueAfter (const juce::ArgumentList& args, int& index);

    /** A finite number and nothing else (no unit, no trailing text). */
    static bool parseNumber (const juce::String& text, double& value);
};
} // namespace veranto
