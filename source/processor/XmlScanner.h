#pragma once

#include <cstddef>
#include <cstdint>

namespace veranto
{
/** The part StateBlockCheck and SettingsFileCheck share of their one forward pass over the plain
    XML they accept: the declaration, one root element with its children nested in it, each closed
    by a tag naming it, and white space between tags. Each check's own scanner derives from it and
    reads the opening tags, where what it accepts differs. Plain C++ with no framework headers and
    no allocation, like the checks.
*/
class XmlScanner
{
public:
    /** Where a name or a value stands in the text. */
    struct Span
    {
        std::size_t start = 0, length = 0;
    };

    virtual ~XmlScanner() = default;

    static bool isDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

    /** A code point XML allows in a document. */
    static bool isXmlChar (std::uint32_t c) noexcept
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
               || (c >= 0x10000 && c <= 0x10FFFF);
    }

    /** True when the whole text has the form above and openingTag() takes every opening tag. */
    bool document() noexcept;

protected:
    /** openElements has room for as many open elements as the deriving check lets nest. */
    XmlScanner (const unsigned char* text, std::size_t length, Span* openElements) noexcept
        : t (text)
        , n (length)
        , open (openElements)
    {
    }

    /** Reads the opening tag whose "<" is at pos, through its ">" (then calling openElement) or its
        "/>"; false refuses the document. */
    virtual bool openingTag() noexcept = 0;

    /** The element whose opening tag was just read stays open until its closing tag. */
    void openElement (Span tag) noexcept { open[depth++] = tag; }

    // Each step reads from `at`; one that moves leaves `at` behind what it read.
    bool startsWith (std::size_t at, const char* literal) const noexcept;
    bool skipSpace (std::size_t& at) const noexcept;
    bool name (std::size_t& at, Span& span) const noexcept;
    bool same (Span a, Span b) const noexcept;

    /** The text and its length in bytes. */
    const unsigned char* const t;
    const std::size_t n;

    std::size_t pos = 0;
    int depth = 0;

private:
    bool declaration() noexcept;
    bool closingTag() noexcept;

    Span* const open;
};
} // namespace veranto
