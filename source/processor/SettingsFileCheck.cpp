#include "processor/SettingsFileCheck.h"

#include "processor/StateText.h"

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

bool isSpace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }
bool isNameStart (unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar (unsigned char c) noexcept { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

// A code point XML allows in a document.
bool isXmlChar (std::uint32_t c) noexcept
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

struct Span
{
    std::size_t start = 0, length = 0;
};

// One pass over the file; every step moves forward. The elements of a saved state are looked at
// once more, to check their values once their name is known.
class Scanner
{
public:
    Scanner (const unsigned char* text, std::size_t length) noexcept
        : t (text)
        , n (length)
    {
    }

    Verdict document() noexcept
    {
        if (startsWith (0, "<?xml") && ! declaration())
            return Verdict::notWriterXml;

        bool rootClosed = false;
        for (;;)
        {
            skipSpace (pos);
            if (pos == n)
                return rootClosed ? Verdict::acceptable : Verdict::notWriterXml;
            // Text between elements, and anything after the one root element, never comes from the writer.
            if (t[pos] != '<' || pos + 1 == n || rootClosed)
                return Verdict::notWriterXml;
            const auto verdict = t[pos + 1] == '/' ? closingTag() : openingTag();
            if (verdict != Verdict::acceptable)
                return verdict;
            rootClosed = depth == 0;
        }
    }

private:
    bool startsWith (std::size_t at, const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return n - at >= length && std::memcmp (t + at, literal, length) == 0;
    }

    bool skipSpace (std::size_t& at) const noexcept
    {
        const auto start = at;
        while (at < n && isSpace (t[at]))
            ++at;
        return at > start;
    }

    bool name (std::size_t& at, Span& span) const noexcept
    {
        if (at == n || ! isNameStart (t[at]))
            return false;
        span.start = at;
        while (at < n && isNameChar (t[at]))
            ++at;
        span.length = at - span.start;
        return true;
    }

    bool is (Span span, const char* literal) const noexcept
    {
        return span.length == std::strlen (literal) && std::memcmp (t + span.start, literal, span.length) == 0;
    }

    bool same (Span a, Span b) const noexcept
    {
        return a.length == b.length && std::memcmp (t + a.start, t + b.start, a.length) == 0;
    }

    // "<?xml", white space, then printable ASCII up to "?>": what the writer puts first.
    bool declaration() noexcept
    {
        pos = 5;
        if (pos == n || ! isSpace (t[pos]))
            return false;
        for (; pos + 1 < n; ++pos)
        {
            if (t[pos] == '?' && t[pos + 1] == '>')
            {
                pos += 2;
                return true;
            }
            if (t[pos] < 0x20 || t[pos] > 0x7e || t[pos] == '<' || t[pos] == '>' || t[pos] == '&')
                return false;
        }
        return false;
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

    Verdict openingTag() noexcept
    {
        ++pos;
        Span tag;
        if (! name (pos, tag))
            return Verdict::notWriterXml;
        if (depth == SettingsFileCheck::maxDepth)
            return Verdict::tooDeep;

        const auto attributesStart = pos;
        const bool isProperty = is (tag, propertyTag);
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
            open[(std::size_t) depth++] = tag;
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

    Verdict closingTag() noexcept
    {
        pos += 2;
        Span tag;
        if (depth == 0 || ! name (pos, tag) || ! same (tag, open[(std::size_t) depth - 1]))
            return Verdict::notWriterXml;
        skipSpace (pos);
        if (pos == n || t[pos] != '>')
            return Verdict::notWriterXml;
        ++pos;
        --depth;
        return Verdict::acceptable;
    }

    const unsigned char* t;
    const std::size_t n;
    std::size_t pos = 0;
    int depth = 0;
    int attributes = 0;
    std::array<Span, SettingsFileCheck::maxDepth> open;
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

    return Scanner (bytes, size).document();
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
