#include "processor/StateText.h"

#include "processor/StateBlockCheck.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace veranto
{
namespace
{
// Our own largest block (header, text at the cap, the zero byte after it) in the text form:
// digits of its size, the dot, six bits per character.
constexpr std::size_t ownLargestBlock = StateBlockCheck::headerBytes + StateBlockCheck::maxTextBytes + 1;
static_assert (5 + 1 + (ownLargestBlock * 8 + 5) / 6 <= StateText::maxTextBytes,
               "every state we write must fit the text cap");

// The value of a character of the encoder's alphabet, -1 for any other. The framework's decoder
// also takes a few other characters as zero ("," "-" "/") and skips the rest; its encoder writes
// neither.
int sixBits (unsigned char c) noexcept
{
    if (c == '.')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 1;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 27;
    if (c >= '0' && c <= '9')
        return c - '0' + 53;
    if (c == '+')
        return 63;
    return -1;
}
} // namespace

bool StateText::decode (const char* text, std::size_t size, unsigned char* block, std::size_t& blockSize) noexcept
{
    if (text == nullptr || block == nullptr)
        return false;

    const auto* t = reinterpret_cast<const unsigned char*> (text);
    // Looked at no further than one byte past the cap, however long the host says the text is.
    const std::size_t scanned = size < maxTextBytes + 1 ? size : maxTextBytes + 1;
    const auto* end = static_cast<const unsigned char*> (std::memchr (t, 0, scanned));
    const std::size_t length = end != nullptr ? (std::size_t) (end - t) : scanned;
    if (length > maxTextBytes)
        return false;

    // The size: one digit at least and nothing else before the dot (no sign, no space).
    std::size_t pos = 0;
    std::uint64_t claimed = 0;
    for (; pos < length && t[pos] >= '0' && t[pos] <= '9'; ++pos)
        if (claimed <= maxBlockBytes)
            claimed = claimed * 10 + (std::uint64_t) (t[pos] - '0');
    if (pos == 0 || pos == length || t[pos] != '.')
        return false;
    ++pos;

    const std::size_t characters = length - pos;
    for (std::size_t k = pos; k < length; ++k)
        if (sixBits (t[k]) < 0)
            return false;
    if (claimed * 8 > (std::uint64_t) characters * 6)
        return false;

    // Character i holds bits 6i to 6i + 5 of the block, the low bits first; bits past the claimed
    // size are dropped, as the framework drops them.
    blockSize = (std::size_t) claimed;
    std::memset (block, 0, blockSize);
    const std::uint64_t totalBits = claimed * 8;
    for (std::size_t i = 0; i < characters; ++i)
    {
        const auto value = (unsigned) sixBits (t[pos + i]);
        for (unsigned b = 0; b < 6; ++b)
        {
            const std::uint64_t bit = (std::uint64_t) i * 6 + b;
            if (bit < totalBits && ((value >> b) & 1u) != 0)
                block[bit / 8] = (unsigned char) (block[bit / 8] | (1u << (bit % 8)));
        }
    }
    return true;
}

bool StateText::isAcceptable (const char* text, std::size_t size) noexcept
{
    std::array<unsigned char, maxBlockBytes> block;
    std::size_t blockSize = 0;
    return decode (text, size, block.data(), blockSize)
           && StateBlockCheck::isAcceptable (block.data(), (int) blockSize);
}
} // namespace veranto
