/*
 * Shared entry for the command-line tools. run stores the tool name, turns argv into a UTF-8
 * ArgumentList and prints the usage text for --help or -h. Otherwise it runs the body inside the
 * framework's failure catcher. fail prefixes each message with the stored name and throws through
 * ConsoleApplication::fail, which that catcher turns into the printed line and the exit status.
 */
#include "ToolMain.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veranto
{
namespace
{
// Set by run; until then it is empty, so fail's prefix relies on run having been called first.
juce::String currentTool;
}

void ToolMain::fail (const juce::String& message, int status)
{
    juce::ConsoleApplication::fail (currentTool + ": error: " + message, status);
    std::abort(); // not reached: fail throws
}

juce::String ToolMain::valueAfter (const juce::ArgumentList& args, int& index)
{
    // index must point at the option; on success it is advanced onto the value, so the caller's
    // loop skips past it.
    if (index + 1 >= args.size())
        fail (args[index].text + " needs a value");
    return args[++index].text;
}

bool ToolMain::parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;
    char* end = nullptr;
    value = std::strtod (trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so requiring the end of the text rejects
    // "3dB"; isfinite rejects "inf" and "nan".
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

int ToolMain::run (int argc, char* argv[], const char* toolName, const char* usage,
                   const std::function<int (const juce::ArgumentList&)>& body)
{
    currentTool = toolName;
    juce::StringArray arguments; // as UTF-8: file names may hold any character
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const juce::ArgumentList args (juce::String::fromUTF8 (argv[0]), arguments);
    // Compared as text: the framework's short-option matching would take "-12" for "-h".
    const auto asksForHelp = std::any_of (args.arguments.begin(), args.arguments.end(),
                                          [] (const auto& a) { return a.text == "--help" || a.text == "-h"; });
    // Help is answered before the framework is initialised below.
    if (asksForHelp)
    {
        std::printf ("%s", usage);
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return juce::ConsoleApplication::invokeCatchingFailures (
        [&]
        {
            try
            {
                return body (args);
            }
            catch (const std::exception& e)
            {
                // Any other std::exception becomes a failure with status 1; fail throws again, and
                // invokeCatchingFailures prints it and returns the status.
                fail (e.what(), failureStatus);
            }
        });
}
} // namespace veranto
