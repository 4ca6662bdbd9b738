#pragma once

#include <juce_core/juce_core.h>

namespace veranto
{
/** Decides whether a download address from the version service may be handed to the browser:
    https to a DNS name, printable ASCII only, no user information, nothing a browser would read
    as an IP address or a local name; loopback only when the endpoint itself is on loopback.
    Works on the bytes alone, so every locale gives the same answer (docs/update-check.md).
*/
class DownloadAddress
{
public:
    /** Longest address accepted, in bytes; download pages need far less. */
    static constexpr int maxLength = 2048;

    /** True if address may be opened, for a checker that asks the service at endpoint. */
    static bool isSafe (const juce::String& address, const juce::String& endpoint);

    /** True if the host of address is 127.0.0.1, localhost or [::1] (any scheme, any port). */
    static bool isOnLoopback (const juce::String& address);
};
} // namespace veranto
