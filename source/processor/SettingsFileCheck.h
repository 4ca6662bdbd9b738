#pragma once

#include <cstddef>

namespace veranto
{
/** Decides, before the framework reads it, whether the Standalone's settings file may be read:
    the framework's readers of that file can be made to allocate without bound, recurse, loop or
    overflow, and a bad file then stops the program at every start. Only what the framework's own
    writer gives this file passes, in one linear pass without recursion; an empty file passes
    (see docs/state-and-input-checks.md for what is refused and why).
*/
class SettingsFileCheck
{
public:
    static constexpr std::size_t maxFileBytes = 256 * 1024;
    static constexpr int maxDepth = 16;
    static constexpr int maxAttributes = 4096; // in the whole file: the reader interns every name

    enum class Verdict
    {
        acceptable,
        tooLarge,
        binaryForm, // the framework's binary or compressed binary form
        notWriterXml,
        tooDeep,
        tooManyAttributes,
        refusedState,
        refusedSampleRate,
        xmlInValue // a property's value the framework would parse as XML
    };

    static Verdict check (const void* data, std::size_t size) noexcept;

    /** A few words on a verdict, for the message that says why a file was set aside. */
    static const char* describe (Verdict verdict) noexcept;
};
} // namespace veranto
