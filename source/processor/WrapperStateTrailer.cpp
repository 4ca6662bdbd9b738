#include "processor/WrapperStateTrailer.h"

#include <cstring>

namespace veranto
{
namespace
{
constexpr int maxProperties = 16;
constexpr std::uint64_t maxNameBytes = 64;

// The framework's binary value-tree form, read exactly as its reader reads it, refusing whatever
// the wrapper never writes.
class PrivateDataReader
{
public:
    PrivateDataReader (const unsigned char* data, std::uint64_t size) noexcept
        : d (data)
        , n (size)
    {
    }

    bool tree() noexcept
    {
        const unsigned char* type = nullptr;
        std::uint64_t typeLength = 0;
        if (! text (type, typeLength) || typeLength != WrapperStateTrailer::markerBytes
            || std::memcmp (type, WrapperStateTrailer::marker, typeLength) != 0)
            return false;

        int properties = 0;
        if (! compressedInt (properties) || properties < 0 || properties > maxProperties)
            return false;
        for (int i = 0; i < properties; ++i)
        {
            const unsigned char* name = nullptr;
            std::uint64_t nameLength = 0;
            if (! text (name, nameLength) || nameLength == 0 || ! scalarValue())
                return false;
        }

        int children = 0;
        return compressedInt (children) && children == 0;
    }

private:
    // Printable ASCII up to a zero byte inside the data, as the reader's readString stops there.
    bool text (const unsigned char*& start, std::uint64_t& length) noexcept
    {
        start = d + pos;
        for (length = 0; pos < n && length <= maxNameBytes; ++pos, ++length)
        {
            if (d[pos] == 0)
            {
                ++pos;
                return true;
            }
            if (d[pos] < 0x20 || d[pos] > 0x7e)
                return false;
        }
        return false;
    }

    // A size byte (count of bytes to follow, at most 4, top bit for negative), then the bytes.
    bool compressedInt (int& value) noexcept
    {
        if (pos == n)
            return false;
        const auto sizeByte = d[pos++];
        const auto count = (std::uint64_t) (sizeByte & 0x7f);
        if (count > 4 || n - pos < count)
            return false;
        std::uint32_t magnitude = 0;
        for (std::uint64_t k = 0; k < count; ++k)
            magnitude |= (std::uint32_t) d[pos + k] << (8 * k);
        pos += count;
        if (magnitude > 0x7fffffffu)
            return false;
        value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // A boolean, a 32- or 64-bit integer or a double: its byte count, its kind, its bytes.
    bool scalarValue() noexcept
    {
        enum : unsigned char
        {
            intKind = 1,
            trueKind = 2,
            falseKind = 3,
            doubleKind = 4,
            int64Kind = 6
        };
        int count = 0;
        if (! compressedInt (count) || count < 1 || pos == n)
            return false;
        const auto kind = d[pos++];
        const int payload = kind == trueKind || kind == falseKind     ? 0
                            : kind == intKind                         ? 4
                            : kind == doubleKind || kind == int64Kind ? 8
                                                                      : -1;
        if (payload < 0 || count != payload + 1 || n - pos < (std::uint64_t) payload)
            return false;
        pos += (std::uint64_t) payload;
        return true;
    }

    const unsigned char* d;
    const std::uint64_t n;
    std::uint64_t pos = 0;
};

constexpr std::uint64_t sizeFieldBytes = 8, zeroBytes = 8;

// The private data's size as the trailer states it, before the marker.
std::uint64_t claimedPrivateSize (const unsigned char* bytes, std::uint64_t size) noexcept
{
    std::uint64_t privateSize = 0;
    for (std::uint64_t k = 0; k < sizeFieldBytes; ++k)
        privateSize |= (std::uint64_t) bytes[size - WrapperStateTrailer::markerBytes - sizeFieldBytes + k] << (8 * k);
    return privateSize;
}
} // namespace

bool WrapperStateTrailer::isWellFormed (const void* block, std::uint64_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (block);
    if (bytes == nullptr || size < markerBytes + sizeFieldBytes + zeroBytes
        || std::memcmp (bytes + size - markerBytes, marker, markerBytes) != 0)
        return false;

    const std::uint64_t privateSize = claimedPrivateSize (bytes, size);

    const auto room = size - markerBytes - sizeFieldBytes - zeroBytes;
    if (privateSize > room)
        return false;
    if (privateSize == 0)
        return true;
    // The wrapper hands the private data's size on as an int.
    if (privateSize > 0x7fffffffu)
        return false;

    const auto* privateData = bytes + size - markerBytes - sizeFieldBytes - privateSize;
    return PrivateDataReader (privateData, privateSize).tree();
}

std::uint64_t WrapperStateTrailer::pluginStateSize (const void* block, std::uint64_t size) noexcept
{
    if (! isWellFormed (block, size))
        return size;
    const auto privateSize = claimedPrivateSize (static_cast<const unsigned char*> (block), size);
    return size - markerBytes - sizeFieldBytes - privateSize - zeroBytes;
}
} // namespace veranto
