#include "update/VelmorandVersionChecker.h"

#include "update/BoundedJson.h"
#include "update/CheckedFileReader.h"
#include "update/DownloadAddress.h"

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
        oversized ? juce::var()
                  : BoundedJson::parse (juce::String::createStringFromData (body.getData(), (int) body.getSize()),
                                        maxJsonDepth);

    if (result.getDynamicObject() != nullptr)
    {
        const auto answer = readAnswer (result);
        applyAnswer (answer);
        writeCache (answer);
    }

    postResult();
}

VelmorandVersionChecker::Answer VelmorandVersionChecker::readAnswer (const juce::var& object) const
{
    Answer answer;

    if (! (bool) object.getProperty ("hay_actualizacion", false))
        return answer;

    answer.newVersionAvailable = true;
    answer.majorUpdate = (bool) object.getProperty ("es_mayor", false);
    answer.availableVersion = object.getProperty ("version_disponible", {}).toString();
    answer.changelog = object.getProperty ("changelog", {}).toString();
    answer.downloadUrl = object.getProperty ("url_descarga", {}).toString();

    // An address the browser must not be given is no address at all.
    if (! DownloadAddress::isSafe (answer.downloadUrl, endpoint))
        answer.downloadUrl = {};

    return answer;
}

void VelmorandVersionChecker::applyAnswer (const Answer& answer)
{
    {
        const juce::ScopedLock sl (resultLock);
        downloadUrl = answer.downloadUrl;
    }

    // Flag last, so that a reader who sees it finds the address in place.
    newVersionAvailable = answer.newVersionAvailable;
}

void VelmorandVersionChecker::writeCache (const Answer& answer)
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
    object->setProperty ("hay_actualizacion", answer.newVersionAvailable);
    object->setProperty ("es_mayor", answer.majorUpdate);
    object->setProperty ("version_disponible", answer.availableVersion);
    object->setProperty ("changelog", answer.changelog);
    object->setProperty ("url_descarga", answer.downloadUrl);

    // UTF-8 without byte-order mark, CR LF line ends.
    juce::MemoryOutputStream text;
    text.writeText (juce::JSON::toString (juce::var (object.get())), false, false, "\r\n");
    replaceWhole (file, text.getData(), text.getDataSize());
}

bool VelmorandVersionChecker::loadCache()
{
    const auto file = getCacheFile();
    juce::MemoryBlock bytes;

    if (file.getFullPathName().isEmpty() || ! CheckedFileReader::read (file, (size_t) maxCacheFileBytes, bytes))
        return false;

    const auto parsed =
        BoundedJson::parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), maxJsonDepth);

    if (parsed.getDynamicObject() == nullptr)
        return false;

    // Unsigned difference: a time stamp in the future gives a huge age and counts as stale.
    const auto checkedAt = (juce::int64) parsed.getProperty ("checkedAtMs", 0);
    const auto age = (juce::uint64) juce::Time::currentTimeMillis() - (juce::uint64) checkedAt;

    if (age > (juce::uint64) cacheLifetimeMs)
        return false;

    if (parsed.getProperty ("checkedAgainstVersion", {}).toString() != currentVersion)
        return false;

    applyAnswer (readAnswer (parsed));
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
