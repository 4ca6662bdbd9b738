/*
 * Carries out the scan both XML checks share: document() reads an optional declaration, then one
 * tag at a time, sending closing tags to closingTag() and opening tags to the derived check's
 * openingTag(), until the text ends. pos only moves forward, and open with depth is a stack of the
 * element names still open, pushed by openElement and popped by closingTag.
 */
#include "processor/XmlScanner.h"

#include <cstring>

namespace veranto
{
namespace
{
bool isSpace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart (unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar (unsigned char c) noexcept
{
    return isNameStart (c) || XmlScanner::isDigit (c) || c == '-' || c == '.';
}
} // namespace

bool XmlScanner::document() noexcept
{
    // Only a declaration at offset 0 is read as one.
    if (startsWith (pos, "<?xml") && ! declaration())
        return false;

    bool rootClosed = false;
    for (;;)
    {
        skipSpace (pos);
        // Empty or all-space text ends here with rootClosed still false and is refused.
        if (pos == n)
            return rootClosed;
        // Text between elements, and anything after the one root element, never comes from a writer.
        if (t[pos] != '<' || pos + 1 == n || rootClosed)
            return false;
        if (! (t[pos + 1] == '/' ? closingTag() : openingTag()))
            return false;
        // A self-closing root such as "<a/>" leaves depth at 0 and closes the root at once; for
        // "<a><b/></a>" depth runs 1, 1, 0.
        rootClosed = depth == 0;
    }
}

bool XmlScanner::startsWith (std::size_t at, const char* literal) const noexcept
{
    const auto length = std::strlen (literal);
    // n - at cannot wrap, because at never passes n.
    return n - at >= length && std::memcmp (t + at, literal, length) == 0;
}

bool XmlScanner::skipSpace (std::size_t& at) const noexcept
{
    const auto start = at;
    while (at < n && isSpace (t[at]))
        ++at;
    return at > start;
}

bool XmlScanner::name (std::size_t& at, Span& span) const noexcept
{
    if (at == n || ! isNameStart (t[at]))
        return false;
    span.start = at;
    while (at < n && isNameChar (t[at]))
        ++at;
    span.length = at - span.start;
    return true;
}

bool XmlScanner::same (Span a, Span b) const noexcept
{
    return a.length == b.length && std::memcmp (t + a.start, t + b.start, a.length) == 0;
}

// "<?xml", white space, then printable ASCII up to "?>": the version and encoding the writers put first.
bool XmlScanner::declaration() noexcept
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

bool XmlScanner::closingTag() noexcept
{
    pos += 2;
    Span tag;
    // depth == 0 is tested first so that open[depth - 1] is never read below the stack; "</ a>"
    // fails because name() wants a letter or underscore right after "</".
    if (depth == 0 || ! name (pos, tag) || ! same (tag, open[depth - 1]))
        return false;
    skipSpace (pos);
    if (pos == n || t[pos] != '>')
        return false;
    ++pos;
    --depth;
    return true;
}
} // namespace veranto
