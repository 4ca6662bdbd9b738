#pragma once

#include <cstddef>

namespace veranto
{
/** Decides, before the framework reads it, whether the Standalone's settings file (the
    framework's PropertiesFile, "~/.config/ORU Veranto.settings" on Linux) may be read.

    The framework reads the file at start-up, before any code of ours sees the plug-in: first as
    its binary form or its GZIP-compressed binary form (a few bytes of GZIP can stand for
    gigabytes), then as XML with its XML reader, which recurses once per nested element, expands
    entities declared in a DTD and can loop forever on a "<?" after the start. The window then
    decodes the saved plug-in state ("filterState") with the framework's decoder, which trusts the
    size in front of it, and reads the audio setup's sample rate with a number reader that
    overflows on a long exponent. Every property's value that looks like XML is parsed again: the
    audio setup's when the window opens, all of them when the file is saved. A file that trips any
    of these stops the program at every start (or every close).

    So only the XML the framework's own writer gives this file is accepted, in one pass that
    keeps its nesting in a counter (no recursion) and is linear in the file: an optional
    declaration at the very start, elements with double-quoted attributes and white space between
    them, printable ASCII with the framework's escapes (the five predefined entities and decimal
    character references), within the caps below. Every saved state in it must pass StateText,
    the sample rate must be a plain decimal number, and no property's value may read as XML (the
    writer stores such values as elements, which are checked with the file). An empty file (nothing for the framework
    to read) is accepted. Our own file is about 2 KB, four levels deep, with a few dozen
    attributes.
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
