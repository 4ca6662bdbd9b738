#include "processor/StateBlockCheck.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace veranto
{
namespace
{
bool isSpace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart (unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar (unsigned char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool isDecimalDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit (unsigned char c) noexcept
{
    return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue (unsigned char c) noexcept
{
    return isDecimalDigit (c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
}

// A code point XML allows in a document.
bool isXmlChar (std::uint32_t c) noexcept
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Where a name stands in the text.
struct Span
{
    int start = 0, length = 0;
};

// One pass over the text; every step moves forward, and each byte is looked at a bounded number of
// times (a name once more for each earlier attribute of its element, at most 15).
class Scanner
{
public:
    Scanner (const unsigned char* text, int length) noexcept
        : t (text)
        , n (length)
    {
    }

    bool document() noexcept
    {
        if (startsWith ("<?xml") && ! declaration())
            return false;

        bool rootClosed = false;
        for (;;)
        {
            skipSpace();
            if (pos == n)
                return rootClosed;
            // Text between elements, and anything after the one root element, never comes from us.
            if (t[pos] != '<' || pos + 1 == n || rootClosed)
                return false;
            if (! (t[pos + 1] == '/' ? closingTag() : openingTag()))
                return false;
            rootClosed = depth == 0;
        }
    }

private:
    bool startsWith (const char* literal) const noexcept
    {
        const auto length = (int) std::strlen (literal);
        return n - pos >= length && std::memcmp (t + pos, literal, (size_t) length) == 0;
    }

    bool skipSpace() noexcept
    {
        const int start = pos;
        while (pos < n && isSpace (t[pos]))
            ++pos;
        return pos > start;
    }

    bool name (Span& span) noexcept
    {
        if (pos == n || ! isNameStart (t[pos]))
            return false;
        span.start = pos;
        while (pos < n && isNameChar (t[pos]))
            ++pos;
        span.length = pos - span.start;
        return true;
    }

    bool same (Span a, Span b) const noexcept
    {
        return a.length == b.length && std::memcmp (t + a.start, t + b.start, (size_t) a.length) == 0;
    }

    // "<?xml" and printable ASCII up to "?>": the version and encoding our writer puts first.
    bool declaration() noexcept
    {
        pos += 5;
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

    bool openingTag() noexcept
    {
        ++pos;
        Span tag;
        if (! name (tag) || ++elements > StateBlockCheck::maxElements || depth + 1 > StateBlockCheck::maxDepth)
            return false;

        std::array<Span, StateBlockCheck::maxAttributesPerElement> attributes;
        int count = 0;
        for (;;)
        {
            const bool spaced = skipSpace();
            if (pos == n)
                return false;
            if (t[pos] == '>')
            {
                ++pos;
                open[(size_t) depth++] = tag;
                return true;
            }
            if (t[pos] == '/')
            {
                pos += 2;
                return pos <= n && t[pos - 1] == '>';
            }
            if (! spaced || count == StateBlockCheck::maxAttributesPerElement)
                return false;

            Span attribute;
            if (! name (attribute))
                return false;
            for (int k = 0; k < count; ++k)
                if (same (attributes[(size_t) k], attribute))
                    return false;
            attributes[(size_t) count++] = attribute;

            skipSpace();
            if (pos == n || t[pos] != '=')
                return false;
            ++pos;
            skipSpace();
            if (! quotedValue())
                return false;
        }
    }

    bool closingTag() noexcept
    {
        pos += 2;
        Span tag;
        if (depth == 0 || ! name (tag) || ! same (tag, open[(size_t) depth - 1]))
            return false;
        skipSpace();
        if (pos == n || t[pos] != '>')
            return false;
        ++pos;
        --depth;
        return true;
    }

    bool quotedValue() noexcept
    {
        if (pos == n || (t[pos] != '"' && t[pos] != '\''))
            return false;
        const auto quote = t[pos++];
        while (pos < n)
        {
            const auto c = t[pos];
            if (c == quote)
            {
                ++pos;
                return true;
            }
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c < 0x80)
            {
                if (! isXmlChar (c))
                    return false;
                ++pos;
            }
            else if (! utf8Character())
                return false;
        }
        return false;
    }

    // The five predefined entities, or a character reference to a character XML allows.
    bool reference() noexcept
    {
        for (const char* entity : { "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" })
            if (startsWith (entity))
            {
                pos += (int) std::strlen (entity);
                return true;
            }

        if (! startsWith ("&#"))
            return false;
        pos += 2;
        const bool hex = pos < n && t[pos] == 'x';
        pos += hex ? 1 : 0;
        const int maxDigits = hex ? 6 : 7; // enough for U+10FFFF, with no room to overflow
        std::uint32_t code = 0;
        int digits = 0;
        for (; pos < n && digits <= maxDigits && (hex ? isHexDigit (t[pos]) : isDecimalDigit (t[pos])); ++pos, ++digits)
            code = code * (hex ? 16u : 10u) + (std::uint32_t) (hex ? hexValue (t[pos]) : t[pos] - '0');
        if (digits == 0 || digits > maxDigits || pos == n || t[pos] != ';' || ! isXmlChar (code))
            return false;
        ++pos;
        return true;
    }

    // One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing above U+10FFFF)
    // of a character XML allows.
    bool utf8Character() noexcept
    {
        const auto lead = t[pos];
        int length = 0;
        std::uint32_t code = 0, smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2, code = lead & 0x1fu, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3, code = lead & 0x0fu, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4, code = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (n - pos < length)
            return false;
        for (int k = 1; k < length; ++k)
        {
            const auto next = t[pos + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        if (code < smallest || ! isXmlChar (code))
            return false;
        pos += length;
        return true;
    }

    const unsigned char* t;
    const int n;
    int pos = 0;
    int depth = 0;
    int elements = 0;
    std::array<Span, StateBlockCheck::maxDepth> open;
};
} // namespace

bool StateBlockCheck::isAcceptable (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return false;

    // The length the framework's reader takes, compared as unsigned: a length with the top bit set
    // is as foreign as one beyond the cap.
    const std::uint32_t length = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                                 | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    if (length == 0 || length > (std::uint32_t) maxTextBytes || length > (std::uint32_t) (sizeInBytes - headerBytes))
        return false;

    return Scanner (bytes + headerBytes, (int) length).document();
}
} // namespace veranto
