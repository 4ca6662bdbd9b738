#include "processor/SettingsFileCheck.h"

#include "processor/StateText.h"
#include "processor/XmlScanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace veranto
{
namespace
{
using Verdict = SettingsFileCheck::Verdict;

// Names the framework's Standalone gives things in this file.
constexpr const char* propertyTag = "VALUE";
constexpr const char* propertyName = "name";
constexpr const char* propertyValue = "val";
constexpr const char* stateProperty = "filterState";
constexpr const char* sampleRateAttribute = "audioDeviceRate";

// The framework's own number for a sample rate ("48000.0") is far shorter.
constexpr std::size_t maxSampleRateBytes = 32;

// One pass over the file; every step moves forward. The elements of a saved state are looked at
// once more, to check their values once their name is known.
class Scanner : private XmlScanner
{
public:
    Scanner (const unsigned char* text, std::size_t length) noexcept
        : XmlScanner (text, length, openElements)
    {
    }

    Verdict documentVerdict() noexcept { return document() ? Verdict::acceptable : refusal; }

private:
    bool is (Span span, const char* literal) const noexcept
    {
        return span.length == std::strlen (literal) && std::memcmp (t + span.start, literal, span.length) == 0;
    }

    // The framework's reader matches tag names whatever their case (names here are ASCII).
    bool isTag (Span span, const char* literal) const noexcept
    {
        if (span.length != std::strlen (literal))
            return false;
        const auto upper = [] (unsigned char c) { return c >= 'a' && c <= 'z' ? (unsigned char) (c - 'a' + 'A') : c; };
        for (std::size_t i = 0; i < span.length; ++i)
            if (upper (t[span.start + i]) != upper ((unsigned char) literal[i]))
                return false;
        return true;
    }

    // One of the five predefined entities, or a decimal character reference (the writer's escape
    // for everything outside its plain characters) to a character XML allows; its code point in
    // code. At most seven digits: enough for U+10FFFF, with no room for the reader's int to overflow.
    bool reference (std::size_t& at, std::uint32_t& code) const noexcept
    {
        static constexpr std::array<std::pair<const char*, char>, 5> entities {
            { { "&lt;", '<' }, { "&gt;", '>' }, { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } }
        };
        for (const auto& [entity, character] : entities)
            if (startsWith (at, entity))
            {
                at += std::strlen (entity);
                code = (std::uint32_t) character;
                return true;
            }

        if (! startsWith (at, "&#"))
            return false;
        at += 2;
        constexpr int maxDigits = 7;
        int digits = 0;
        code = 0;
        for (; at < n && digits <= maxDigits && isDigit (t[at]); ++at, ++digits)
            code = code * 10 + (std::uint32_t) (t[at] - '0');
        if (digits == 0 || digits > maxDigits || at == n || t[at] != ';' || ! isXmlChar (code))
            return false;
        ++at;
        return true;
    }

    // A double-quoted value of printable ASCII with references; span is what lies between the quotes.
    bool quotedValue (std::size_t& at, Span& span) const noexcept
    {
        if (at == n || t[at] != '"')
            return false;
        span.start = ++at;
        while (at < n)
        {
            const auto c = t[at];
            if (c == '"')
            {
                span.length = at++ - span.start;
                return true;
            }
            if (c == '&')
            {
                std::uint32_t code = 0;
                if (! reference (at, code))
                    return false;
            }
            else if (c < 0x20 || c > 0x7e || c == '<')
                return false;
            else
                ++at;
        }
        return false;
    }

    // White space, a name, "=", a quoted value; false where the tag's attributes end (or on
    // anything else, which the caller tells apart).
    bool attribute (std::size_t& at, Span& attributeName, Span& value) const noexcept
    {
        auto p = at;
        if (! skipSpace (p) || ! name (p, attributeName))
            return false;
        skipSpace (p);
        if (p == n || t[p] != '=')
            return false;
        ++p;
        skipSpace (p);
        if (! quotedValue (p, value))
            return false;
        at = p;
        return true;
    }

    // The value as the reader gives it (references replaced) equals literal.
    bool decodedEquals (Span value, const char* literal) const noexcept
    {
        const auto* expected = reinterpret_cast<const unsigned char*> (literal);
        auto at = value.start;
        const auto end = value.start + value.length;
        for (; at < end; ++expected)
        {
            std::uint32_t code = t[at];
            if (t[at] == '&')
                reference (at, code); // well formed: checked when the value was read
            else
                ++at;
            if (*expected == 0 || code != *expected)
                return false;
        }
        return *expected == 0;
    }

    // The framework's XML reader skips white space (as the locale has it, so any character outside
    // printable ASCII may count) and reads an element when it then meets '<'. Such a value is
    // refused whole rather than checked as a document of its own.
    bool readsAsXml (Span value) const noexcept
    {
        auto at = value.start;
        const auto end = value.start + value.length;
        while (at < end)
        {
            std::uint32_t code = t[at];
            if (t[at] == '&')
                reference (at, code); // well formed: checked when the value was read
            else
                ++at;
            if (code > ' ' && code < 0x7f)
                return code == '<';
        }
        return false;
    }

    // Digits, then optionally a dot and more digits: no sign, no exponent.
    bool plainNumber (Span value) const noexcept
    {
        if (value.length > maxSampleRateBytes)
            return false;
        const auto* c = t + value.start;
        const auto* end = c + value.length;
        const auto digits = [&c, end]
        {
            const auto* start = c;
            while (c < end && isDigit (*c))
                ++c;
            return c > start;
        };
        if (! digits())
            return false;
        if (c < end && *c == '.')
        {
            ++c;
            if (! digits())
                return false;
        }
        return c == end;
    }

    bool openingTag() noexcept override
    {
        const auto verdict = readOpeningTag();
        if (verdict != Verdict::acceptable)
            refusal = verdict;
        return verdict == Verdict::acceptable;
    }

    Verdict readOpeningTag() noexcept
    {
        ++pos;
        Span tag;
        if (! name (pos, tag))
            return Verdict::notWriterXml;
        if (depth == SettingsFileCheck::maxDepth)
            return Verdict::tooDeep;

        const auto attributesStart = pos;
        const bool isProperty = isTag (tag, propertyTag);
        bool namesState = false;
        Span attributeName, value;
        while (attribute (pos, attributeName, value))
        {
            if (++attributes > SettingsFileCheck::maxAttributes)
                return Verdict::tooManyAttributes;
            if (is (attributeName, sampleRateAttribute) && ! plainNumber (value))
                return Verdict::refusedSampleRate;
            if (isProperty && is (attributeName, propertyName) && decodedEquals (value, stateProperty))
                namesState = true;
            if (isProperty && is (attributeName, propertyValue) && readsAsXml (value))
                return Verdict::xmlInValue;
        }

        skipSpace (pos);
        if (pos < n && t[pos] == '>')
        {
            ++pos;
            // The state's element holds its value in an attribute and nothing inside.
            if (namesState)
                return Verdict::refusedState;
            openElement (tag);
            return Verdict::acceptable;
        }
        if (! startsWith (pos, "/>"))
            return Verdict::notWriterXml;
        pos += 2;
        return namesState ? stateValues (attributesStart) : Verdict::acceptable;
    }

    // Every value attribute of a state's element (the reader takes the first; none may slip by),
    // and at least one.
    Verdict stateValues (std::size_t at) const noexcept
    {
        int values = 0;
        Span attributeName, value;
        while (attribute (at, attributeName, value))
        {
            if (! is (attributeName, propertyValue))
                continue;
            ++values;
            if (! StateText::isAcceptable (reinterpret_cast<const char*> (t + value.start), value.length))
                return Verdict::refusedState;
        }
        return values > 0 ? Verdict::acceptable : Verdict::refusedState;
    }

    // What a refused document is, where its opening tag did not say more.
    Verdict refusal = Verdict::notWriterXml;
    int attributes = 0;
    Span openElements[SettingsFileCheck::maxDepth];
};
} // namespace

SettingsFileCheck::Verdict SettingsFileCheck::check (const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return Verdict::acceptable;
    if (data == nullptr)
        return Verdict::notWriterXml;
    if (size > maxFileBytes)
        return Verdict::tooLarge;

    // The framework tries these first: its binary form and the GZIP-compressed one, each marked by
    // its four-byte magic number.
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 4 && (std::memcmp (bytes, "PROP", 4) == 0 || std::memcmp (bytes, "CPRP", 4) == 0))
        return Verdict::binaryForm;

    return Scanner (bytes, size).documentVerdict();
}

const char* SettingsFileCheck::describe (Verdict verdict) noexcept
{
    switch (verdict)
    {
        case Verdict::acceptable: return "acceptable";
        case Verdict::tooLarge: return "too large";
        case Verdict::binaryForm: return "in the framework's binary or compressed form";
        case Verdict::notWriterXml: return "not the XML the framework writes";
        case Verdict::tooDeep: return "nested too deep";
        case Verdict::tooManyAttributes: return "too many attributes";
        case Verdict::refusedState: return "a saved plug-in state that is refused";
        case Verdict::refusedSampleRate: return "a sample rate that is not a plain number";
        case Verdict::xmlInValue: return "a value that would be read as XML";
    }
    return "refused";
}
} // namespace veranto
