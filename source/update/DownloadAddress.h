#pragma once

#include <juce_core/juce_core.h>

namespace veranto
{
/** Decides whether a download address from the version service may be handed to the browser.

    The rule works on the address's bytes alone, in ASCII, so that it gives the same answer under
    every locale of the host:

    - at most maxLength bytes, every one printable ASCII (0x21 to 0x7e) and none of
      " < > \ ^ ` { | }, which never stand unescaped in an address;
    - the scheme is https, followed by "//", a host and an optional port (1 to 65535);
      no user information ('@' before the path);
    - the host is a DNS name of at least two labels, each of 1 to 63 letters, digits and inner
      hyphens, the last beginning with a letter. This leaves out every form a browser reads as an
      IP address (dotted, a single number, hexadecimal, octal, shortened, bracketed IPv6: a
      browser takes the host for an IPv4 address whenever its last label is a number) and a
      trailing dot. Names under localhost, local, internal and home.arpa are refused too;
    - one exception, for builds whose version service is on this machine: when the endpoint is
      itself on loopback (host 127.0.0.1, localhost or [::1]), http and https addresses whose
      host is exactly 127.0.0.1, localhost or [::1] are accepted as well.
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
