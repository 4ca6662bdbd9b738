#pragma once

#include <memory>
#include <string>
#include <vector>

#if defined(__GNUC__)
# define VERANTO_BENCH_HOST_API __attribute__ ((visibility ("default")))
#else
# define VERANTO_BENCH_HOST_API
#endif

namespace veranto
{
/** The built VST3 loaded through the framework's VST3 hosting (PluginHost, as veranto-render
    loads it), for the benchmark. It lives in a shared library of its own with the hosting build
    of the framework hidden inside, so that it can sit in one process beside the benchmark's own
    framework build (the plug-in's shared code, which has no VST3 hosting): this interface passes
    no framework type.
*/
class VERANTO_BENCH_HOST_API HostedPlugin
{
public:
    /** Loads the bundle, prepares it for the rate, block size and channel count (1 or 2) and
        sets the parameters ("ID=VALUE", as veranto-render's --set), starting without ramps.
        On failure isLoaded() is false and getError() says why. */
    HostedPlugin (const std::string& bundlePath, double sampleRate, int blockSize, int channels,
                  const std::vector<std::string>& settings);
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    bool isLoaded() const noexcept;
    const std::string& getError() const noexcept;

    /** One block through the hosted plug-in, in place: channels as prepared, at most the block size. */
    void process (float* const* channels, int numSamples) noexcept;

private:
    struct Session;
    std::unique_ptr<Session> session;
    std::string error;
};
} // namespace veranto
