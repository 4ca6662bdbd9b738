#pragma once

#include <lilv/lilv.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veranto::test
{
/** A small LV2 host on lilv (Debian's liblilv), with no framework code: it loads the build's LV2
    bundle (found through LV2_PATH, which the test launcher points at the build tree), makes one
    instance with the maximum block length it is told to announce, runs it on stereo buffers, and
    saves and restores its state as hosts do: through the plug-in's state interface (where the
    restore's status can be seen) and through lilv's preset files (as `jalv -l` loads them).
*/
class Lv2TestHost
{
public:
    /** The announcement goes out as an atom:Int, or as an atom:Long for values past 32 bits. */
    Lv2TestHost (const char* pluginUri, std::int64_t maxBlockLength, double sampleRate = 48000.0);
    ~Lv2TestHost();
    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    /** Empty when the plug-in was found and instantiated. */
    const std::string& error() const noexcept { return problem; }

    /** One call of the plug-in's run() over n samples. The outputs may be the inputs (in place). */
    void run (const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t n);

    /** The plug-in's restore(), handed text as the value of its state property (an atom:String
        whose size counts the zero byte at its end, as hosts store it). */
    LV2_State_Status restore (const std::string& text);

    /** The state text the plug-in's save() stores. */
    std::string saved();

    /** Writes the instance's state as a preset bundle into folder (lilv_state_save), as a host
        saves a preset; returns the preset file's path. */
    std::string savePreset (const std::string& folder);

    /** Loads a preset file into the instance (lilv_state_new_from_file, lilv_state_restore), as
        `jalv -l` does; false when lilv could not read the file. */
    bool loadPreset (const std::string& path);

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid);
    LV2_URID map (const char* uri) { return mapUri (this, uri); }

    std::string problem;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };
    LV2_URID_Map mapFeature { this, mapUri };
    LV2_URID_Unmap unmapFeature { this, unmapUri };

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::string stateKey;
    LV2_URID chunkType = 0;

    std::int64_t announced = 0;
    std::int32_t announcedInt = 0;
    std::vector<std::uint32_t> audioIn, audioOut;
    std::vector<float> controls; // one per port; control inputs at their defaults, "enabled" on
    std::vector<std::uint64_t> atomIn, atomOut; // 8-byte aligned, as atoms must be
};
} // namespace veranto::test
