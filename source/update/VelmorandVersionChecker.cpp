#include "update/VelmorandVersionChecker.h"

#include "update/DownloadAddress.h"

#if ! JUCE_WINDOWS
# include <cerrno>
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

namespace veranto
{
namespace
{
juce::String normaliseEndpoint (const juce::String& endpoint)
{
    auto trimmed = endpoint.trim();

    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    return trimmed;
}

// True if no array or object in text lies deeper than maxDepth. One pass over the characters
// the framework's parser reads, skipping strings as it reads them (in double or single quotes,
// a backslash taking the next character with it), so that brackets inside strings do not count
// and none outside is missed. A closer without its opener refuses the text too.
bool nestsNoDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (openQuote != 0)
        {
            if (c == '\\' && ! p.isEmpty())
                ++p;
            else if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            if (--depth < 0)
                return false;
        }
    }

    return true;
}

// The framework's parser, only for text whose nesting it can take.
juce::var parseJson (const juce::String& text)
{
    if (! nestsNoDeeperThan (text, VelmorandVersionChecker::maxJsonDepth))
        return {};

    return juce::JSON::parse (text);
}

// Reads file whole into bytes if it is a regular file of at most maxBytes. A symbolic link at
// its place, a FIFO, a device or a folder counts as unreadable, and nothing here can block: the
// link is not followed and the file is opened without waiting.
bool readSmallRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    bytes.setSize (maxBytes + 1);
    const auto numRead = in.read (bytes.getData(), (int) bytes.getSize());

    if (numRead < 0 || (size_t) numRead > maxBytes)
        return false;

    bytes.setSize ((size_t) numRead);
    return true;
#else
    const auto fd =
        ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok =
        ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0 && (size_t) info.st_size <= maxBytes;
    size_t size = 0;

    if (ok)
    {
        // One byte more than allowed, so that a file grown since fstat is still caught.
        bytes.setSize (maxBytes + 1);

        while (size < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + size, bytes.getSize() - size);

            if (n == 0)
                break;

            if (n < 0)
            {
                if (errno == EINTR)
                    continue;

                ok = false;
                break;
            }

            size += (size_t) n;
        }
    }

    ::close (fd);

    if (! ok || size > maxBytes)
        return false;

    bytes.setSize (size);
    return true;
#endif
}

// Replaces file with the bytes through a temporary file beside it, renamed over it only once all
// of them are known to be on disk: a full disk or a file-size limit leaves the old file as it was
// (File::replaceWithText renames whatever part of the text got written).
bool replaceWhole (const juce::File& file, const void* data, size_t size)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return false;

        const bool written = out.write (data, size);
        out.flush(); // also syncs the file to disk

        if (! written || out.getStatus().failed())
            return false;
    }

    // The stream reports a failed write, but not a short one of its buffered bytes at flush().
    return temporary.getFile().getSize() == (juce::int64) size && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

//==============================================================================
VelmorandVersionChecker::VelmorandVersionChecker (const juce::String& productCodeToUse,
                                                  const juce::String& currentVersionToUse,
                                                  std::function<void()> onResultToUse,
                                                  const juce::String& endpointToUse, const juce::File& cacheFolderToUse)
    : juce::Thread ("VelmorandVersionChecker_" + productCodeToUse)
    , productCode (productCodeToUse)
    , currentVersion (currentVersionToUse)
    , onResult (std::move (onResultToUse))
    , endpoint (normaliseEndpoint (endpointToUse))
    , cacheFolder (cacheFolderToUse)
{
    if (loadCache())
        postResult();
    else
        startThread (juce::Thread::Priority::background);
}

VelmorandVersionChecker::~VelmorandVersionChecker()
{
    stopReporting();
    cancelRequest();
    stopThread (stopTimeoutMs);
}

void VelmorandVersionChecker::stopReporting()
{
    // A result already posted but not yet delivered must do nothing from now on.
    aliveFlag->store (false);

    signalThreadShouldExit();
}

void VelmorandVersionChecker::endRequestAndWait()
{
    stopReporting();
    cancelRequest();

    // No time limit: a thread stopped by force could leave the HTTP client's locks held.
    stopThread (-1);
}

void VelmorandVersionChecker::cancelRequest()
{
    const juce::ScopedLock sl (streamLock);

    // Makes a blocked connect or read return. With the curl back end this runs under the
    // framework's process-wide curl lock and joins a name lookup still running.
    if (activeStream != nullptr)
        activeStream->cancel();
}

//==============================================================================
bool VelmorandVersionChecker::isNewVersionAvailable() const { return newVersionAvailable.load(); }

juce::String VelmorandVersionChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (resultLock);

    // Stored addresses are already checked; checking again keeps this the one safe gate.
    return DownloadAddress::isSafe (downloadUrl, endpoint) ? downloadUrl : juce::String();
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
        // A bounded read: a body larger than maxResponseBytes is not read further and counts as
        // not JSON.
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
    const auto result =
        oversized ? juce::var() : parseJson (juce::String::createStringFromData (body.getData(), (int) body.getSize()));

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

    // An address the browser must not be given is no address at all.
    if (! DownloadAddress::isSafe (url, endpoint))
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

    // UTF-8 without byte-order mark, CR LF line ends.
    juce::MemoryOutputStream text;
    text.writeText (juce::JSON::toString (juce::var (object.get())), false, false, "\r\n");
    replaceWhole (file, text.getData(), text.getDataSize());
}

bool VelmorandVersionChecker::loadCache()
{
    const auto file = getCacheFile();
    juce::MemoryBlock bytes;

    if (file.getFullPathName().isEmpty() || ! readSmallRegularFile (file, (size_t) maxCacheFileBytes, bytes))
        return false;

    const auto parsed = parseJson (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));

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

    juce::MessageManager::callAsync (
        [alive = aliveFlag, callback = onResult]
        {
            if (alive->load())
                callback();
        });
}
} // namespace veranto
