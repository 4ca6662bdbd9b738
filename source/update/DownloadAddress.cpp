#include "update/DownloadAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace veranto
{
namespace
{
// ASCII only, whatever the host's locale: the C library's character classes follow LC_CTYPE.
bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit (char c) { return c >= '0' && c <= '9'; }
char toAsciiLower (char c) { return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c; }

std::string toAsciiLower (std::string_view text)
{
    std::string lower (text);

    for (auto& c : lower)
        c = toAsciiLower (c);

    return lower;
}

bool endsWith (std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr (text.size() - suffix.size()) == suffix;
}

// Printable ASCII without the characters that never stand unescaped in an address.
bool isAllowedByte (unsigned char b)
{
    return b > 0x20 && b < 0x7f && std::string_view ("\"<>\\^`{|}").find ((char) b) == std::string_view::npos;
}

struct Parts
{
    std::string scheme; // lower case
    std::string host; // lower case; an IPv6 literal keeps its brackets
};

bool isValidPort (std::string_view port)
{
    if (port.empty() || port.size() > 5)
        return false;

    int value = 0;

    for (const auto c : port)
    {
        if (! isAsciiDigit (c))
            return false;

        value = value * 10 + (c - '0');
    }

    return value >= 1 && value <= 65535;
}

// scheme "://" host [":" port], then the path, query or fragment. Anything else, or user
// information before the host, gives nothing.
std::optional<Parts> splitAddress (std::string_view address)
{
    const auto schemeEnd = address.find ("://");

    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;

    const auto rest = address.substr (schemeEnd + 3);
    const auto authority = rest.substr (0, rest.find_first_of ("/?#"));

    if (authority.empty() || authority.find ('@') != std::string_view::npos)
        return std::nullopt;

    // A bracketed IPv6 host ends at its bracket, any other at the port's colon.
    auto hostEnd = authority.find (authority.front() == '[' ? ']' : ':');

    if (authority.front() == '[' && hostEnd != std::string_view::npos)
        ++hostEnd;

    const auto host = authority.substr (0, hostEnd);
    const auto afterHost = hostEnd == std::string_view::npos ? std::string_view() : authority.substr (hostEnd);

    if (host.empty() || (! afterHost.empty() && (afterHost.front() != ':' || ! isValidPort (afterHost.substr (1)))))
        return std::nullopt;

    return Parts { toAsciiLower (address.substr (0, schemeEnd)), toAsciiLower (host) };
}

bool isLoopbackHost (std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

bool isDnsLabel (std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;

    for (const auto c : label)
        if (! (isAsciiLetter (c) || isAsciiDigit (c) || c == '-'))
            return false;

    return true;
}

// A name in the public DNS: two labels or more, the last one beginning with a letter (a browser
// reads a host whose last label is a number, decimal, octal or hexadecimal, as an IPv4 address).
bool isPublicDnsName (std::string_view host)
{
    if (host.size() > 253 || host.find ('.') == std::string_view::npos)
        return false;

    std::string_view lastLabel;

    for (auto rest = host;;)
    {
        const auto dot = rest.find ('.');
        lastLabel = rest.substr (0, dot);

        if (! isDnsLabel (lastLabel))
            return false;

        if (dot == std::string_view::npos)
            break;

        rest = rest.substr (dot + 1);
    }

    if (! isAsciiLetter (lastLabel.front()))
        return false;

    // Names that resolve only on this machine or the local network.
    for (const std::string_view privateZone : { "localhost", "local", "internal", "home.arpa" })
        if (host == privateZone || endsWith (host, "." + std::string (privateZone)))
            return false;

    return true;
}
} // namespace

bool DownloadAddress::isSafe (const juce::String& address, const juce::String& endpoint)
{
    const std::string bytes (address.toRawUTF8());

    if (bytes.empty() || bytes.size() > (size_t) maxLength)
        return false;

    for (const auto b : bytes)
        if (! isAllowedByte ((unsigned char) b))
            return false;

    const auto parts = splitAddress (bytes);

    if (! parts)
        return false;

    if ((parts->scheme == "http" || parts->scheme == "https") && isLoopbackHost (parts->host)
        && isOnLoopback (endpoint))
        return true;

    return parts->scheme == "https" && isPublicDnsName (parts->host);
}

bool DownloadAddress::isOnLoopback (const juce::String& address)
{
    const auto parts = splitAddress (address.trim().toRawUTF8());
    return parts && isLoopbackHost (parts->host);
}
} // namespace veranto
