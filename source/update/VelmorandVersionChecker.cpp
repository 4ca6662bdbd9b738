#include "update/VelmorandVersionChecker.h"

namespace
{
// A cache file this checker writes stays far below this; anything larger is not ours.
constexpr juce::int64 maxCacheFileBytes = 1024 * 1024;

juce::String normaliseEndpoint (const juce::String& endpoint)
{
    auto trimmed = endpoint.trim();

    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    return trimmed;
}

bool isAsciiDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

bool isValidPort (const juce::String& port)
{
    return isAsciiDigits (port) && port.length() <= 5 && port.getIntValue() <= 65535;
}

bool isValidHostName (const juce::String& host)
{
    bool hasLetterOrDigit = false;

    for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isLetterOrDigit (c))
            hasLetterOrDigit = true;
        else if (c != '.' && c != '-' && c != '_')
            return false;
    }

    return hasLetterOrDigit;
}
} // namespace

//==============================================================================
VelmorandVersionChecker::VelmorandVersionChecker (const juce::String& productCodeToUse,
                                                  const juce::String& currentVersionToUse,
                                                  std::function<void()> onResultToUse,
                                                  const juce::String& endpointToUse,
                                                  const juce::File& cacheFolderToUse)
    : juce::Thread ("VelmorandVersionChecker_" + productCodeToUse),
      productCode (productCodeToUse),
      currentVersion (currentVersionToUse),
      onResult (std::move (onResultToUse)),
      endpoint (normaliseEndpoint (endpointToUse)),
      cacheFolder (cacheFolderToUse)
{
    if (loadCache())
        postResult();
    else
        startThread (juce::Thread::Priority::background);
}

VelmorandVersionChecker::~VelmorandVersionChecker()
{
    // A result already posted but not yet delivered must do nothing from now on.
    aliveFlag->store (false);

    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        // Makes a blocked connect or read return.
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    stopThread (stopTimeoutMs);
}

//==============================================================================
bool VelmorandVersionChecker::isNewVersionAvailable() const
{
    return newVersionAvailable.load();
}

juce::String VelmorandVersionChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (resultLock);

    // Stored addresses are already checked; checking again keeps this the one safe gate.
    return isSafeDownloadUrl (downloadUrl) ? downloadUrl : juce::String();
}

juce::File VelmorandVersionChecker::getDefaultCacheFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmorand");
}

juce::File VelmorandVersionChecker::getCacheFile() const
{
    if (cacheFolder.getFullPathName().isEmpty())
        return {};

    return cacheFolder.getChildFile (productCode + "_version_cache.json");
}

juce::URL VelmorandVersionChecker::getRequestUrl() const
{
    return juce::URL (endpoint + requestPath)
        .withParameter ("producto", productCode)
        .withParameter ("version_actual", currentVersion);
}

//==============================================================================
bool VelmorandVersionChecker::isSafeDownloadUrl (const juce::String& url)
{
    // No white space or control characters anywhere (they could split the text handed to the
    // browser), and none of the characters that never appear unescaped in a URL.
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)
            || juce::CharacterFunctions::isWhitespace (c)
            || juce::String ("\\\"<>`^{}|").containsChar (c))
            return false;
    }

    juce::String rest;

    if (url.startsWithIgnoreCase ("https://"))
        rest = url.substring (8);
    else if (url.startsWithIgnoreCase ("http://"))
        rest = url.substring (7);
    else
        return false;

    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    // No user information ("https://velmorand.com@elsewhere/..."): only a host and a port.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    if (authority.startsWithChar ('['))
    {
        // IPv6 literal, optionally followed by ":port".
        const auto close = authority.indexOfChar (']');

        if (close < 2)
            return false;

        const auto address = authority.substring (1, close);
        const auto after = authority.substring (close + 1);

        if (! address.containsOnly ("0123456789abcdefABCDEF:.") || ! address.containsChar (':'))
            return false;

        return after.isEmpty() || (after.startsWithChar (':') && isValidPort (after.substring (1)));
    }

    const auto colon = authority.indexOfChar (':');
    const auto host = colon < 0 ? authority : authority.substring (0, colon);

    if (! isValidHostName (host))
        return false;

    return colon < 0 || isValidPort (authority.substring (colon + 1));
}

//==============================================================================
void VelmorandVersionChecker::run()
{
    juce::WebInputStream stream (getRequestUrl(), false);
    stream.withConnectionTimeout (connectionTimeoutMs);

    {
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    // With the curl back end connect() also returns true when no connection could be made (or
    // the server never answered within the time-out); the stream then reports an error.
    const bool connected = stream.connect (nullptr) && ! stream.isError();

    juce::MemoryBlock body;
    bool oversized = false;

    if (connected && ! threadShouldExit())
    {
        // A bounded read: the service answers a few hundred bytes; a body larger than
        // maxResponseBytes is not read further and counts as not JSON.
        juce::MemoryOutputStream out (body, false);
        char buffer[4096];

        while (! threadShouldExit())
        {
            const auto wanted = juce::jmin ((int) sizeof (buffer), maxResponseBytes + 1 - (int) out.getDataSize());
            const auto numRead = stream.read (buffer, wanted);

            if (numRead <= 0)
                break;

            out.write (buffer, (size_t) numRead);

            if (out.getDataSize() > (size_t) maxResponseBytes)
            {
                oversized = true;
                break;
            }
        }

        out.flush();
    }

    // A transfer that broke off or timed out part-way counts as a failed connection.
    const bool transferFailed = connected && ! oversized && stream.isError();

    {
        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    }

    if (! connected || transferFailed || threadShouldExit())
        return;

    // Only the body counts; the HTTP status code is not examined.
    const auto result = oversized ? juce::var()
                                  : juce::JSON::parse (juce::String::createStringFromData (body.getData(), (int) body.getSize()));

    if (result.getDynamicObject() != nullptr)
    {
        applyResponse (result);
        writeCache();
    }

    postResult();
}

void VelmorandVersionChecker::applyResponse (const juce::var& object)
{
    if (! (bool) object.getProperty ("hay_actualizacion", false))
    {
        newVersionAvailable = false;
        return;
    }

    const bool isMajor = (bool) object.getProperty ("es_mayor", false);
    const auto version = object.getProperty ("version_disponible", {}).toString();
    const auto notes = object.getProperty ("changelog", {}).toString();
    auto url = object.getProperty ("url_descarga", {}).toString();

    // Anything but an absolute http(s) address is no address at all.
    if (! isSafeDownloadUrl (url))
        url = {};

    {
        const juce::ScopedLock sl (resultLock);
        availableVersion = version;
        changelog = notes;
        downloadUrl = url;
    }

    // Flag last, so that a reader who sees it finds the texts in place.
    majorUpdate = isMajor;
    newVersionAvailable = true;
}

void VelmorandVersionChecker::writeCache()
{
    const auto file = getCacheFile();

    if (file.getFullPathName().isEmpty())
        return;

    // Failures to create the folder or write the file are ignored.
    if (! file.getParentDirectory().createDirectory())
        return;

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("checkedAtMs", (juce::int64) juce::Time::currentTimeMillis());
    object->setProperty ("checkedAgainstVersion", currentVersion);
    object->setProperty ("hay_actualizacion", newVersionAvailable.load());
    object->setProperty ("es_mayor", majorUpdate.load());

    {
        const juce::ScopedLock sl (resultLock);
        object->setProperty ("version_disponible", availableVersion);
        object->setProperty ("changelog", changelog);
        object->setProperty ("url_descarga", downloadUrl);
    }

    // UTF-8 without byte-order mark, CR LF line ends, through a temporary file.
    file.replaceWithText (juce::JSON::toString (juce::var (object.get())), false, false, "\r\n");
}

bool VelmorandVersionChecker::loadCache()
{
    const auto file = getCacheFile();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    if (file.getSize() > maxCacheFileBytes)
        return false;

    const auto parsed = juce::JSON::parse (file.loadFileAsString());

    if (parsed.getDynamicObject() == nullptr)
        return false;

    // Unsigned difference: a time stamp in the future gives a huge age and counts as stale.
    const auto checkedAt = (juce::int64) parsed.getProperty ("checkedAtMs", 0);
    const auto age = (juce::uint64) juce::Time::currentTimeMillis() - (juce::uint64) checkedAt;

    if (age > (juce::uint64) cacheLifetimeMs)
        return false;

    if (parsed.getProperty ("checkedAgainstVersion", {}).toString() != currentVersion)
        return false;

    applyResponse (parsed);
    return true;
}

void VelmorandVersionChecker::postResult()
{
    if (! onResult)
        return;

    juce::MessageManager::callAsync ([alive = aliveFlag, callback = onResult]
                                     {
                                         if (alive->load())
                                             callback();
                                     });
}
