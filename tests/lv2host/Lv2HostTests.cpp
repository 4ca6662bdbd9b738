// The built LV2 plug-in in a real LV2 host (lilv, no framework code on the host side).
//
// State: hostile state texts, handed over through the plug-in's state interface and in preset
// files loaded as `jalv -l` loads them, are refused (the restore reports an error), leave the
// settings as they were and bring nothing down; the framework's wrapper used to abort the host on
// a size of -1 or 3,000,000,000. Good states still restore.
//
// Buffers: whatever maximum block the host announces, the instance's memory stays small (an
// announcement of 2^24 samples took hundreds of megabytes, 2^31 - 1 aborted); blocks longer than
// announced, or than the internal maximum, run without allocating and give the output of the same
// audio in blocks of the prepared size.
#include "lv2host/Lv2TestHost.h"
#include "realtime/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using veranto::test::Lv2TestHost;

namespace
{
const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The framework's text form of a block: its size, a dot, six bits per character, low bits first.
std::string encode (const std::string& block)
{
    std::string text = std::to_string (block.size()) + ".";
    const std::size_t bits = block.size() * 8;
    for (std::size_t start = 0; start < bits; start += 6)
    {
        unsigned value = 0;
        for (unsigned b = 0; b < 6 && start + b < bits; ++b)
            value |= (((unsigned char) block[(start + b) / 8] >> ((start + b) % 8)) & 1u) << b;
        text += alphabet[value];
    }
    return text;
}

std::string decode (const std::string& text)
{
    const auto dot = text.find ('.');
    std::string block (std::stoul (text.substr (0, dot)), '\0');
    for (std::size_t i = dot + 1, bit = 0; i < text.size(); ++i)
    {
        const auto value = (unsigned) (std::strchr (alphabet, text[i]) - alphabet);
        for (unsigned b = 0; b < 6; ++b, ++bit)
            if (bit < block.size() * 8 && ((value >> b) & 1u) != 0)
                block[bit / 8] = (char) (block[bit / 8] | (1 << (bit % 8)));
    }
    return block;
}

// The plug-in's state block around xml: "VC2!", the text's length, the text, a zero byte.
std::string stateBlock (const std::string& xml)
{
    std::string block = "VC2!";
    for (int i = 0; i < 4; ++i)
        block += (char) ((xml.size() >> (8 * i)) & 0xff);
    return block + xml + '\0';
}

const std::string goodState =
    encode (stateBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS editorWidth=\"900\">"
                        "<PARAM id=\"CUERPO\" value=\"9\"/><PARAM id=\"MADERA\" value=\"-4.5\"/>"
                        "</PARAMETERS>"));

// A parameter's value in a saved state text.
double savedValue (const std::string& text, const std::string& id)
{
    const auto xml = decode (text);
    std::smatch found;
    if (! std::regex_search (xml, found, std::regex ("id=\"" + id + "\" value=\"([^\"]*)\"")))
        return -1000.0;
    return std::stod (found[1].str());
}

struct HostileText
{
    const char* name;
    std::string text;
};

std::vector<HostileText> hostileTexts()
{
    const auto tail = goodState.substr (goodState.find ('.'));
    return {
        // Each aborted the host through the framework's decoder.
        { "size -1", "-1" + tail },
        { "size 3,000,000,000", "3000000000" + tail },
        { "size -1 alone", "-1." },
        // Of our own devising.
        { "size past 64 bits", "99999999999999999999" + tail },
        { "size 2^31 - 1", "2147483647" + tail },
        { "size claiming more than the text holds", std::to_string (goodState.size()) + tail },
        { "size with a sign", "+" + goodState },
        { "no size", tail },
        { "characters the encoder never writes", goodState + "==" },
        { "entity bomb, well encoded",
          encode (stateBlock ("<!DOCTYPE x [ <!ENTITY a \"&a;&a;\"> ]><PARAMETERS a=\"&a;\"/>")) },
        { "26,000 nested elements, well encoded",
          []
          {
              std::string xml = "<PARAMETERS>";
              for (int i = 0; i < 26000; ++i)
                  xml += "<a>";
              return encode (stateBlock (xml));
          }() },
        { "empty", "" },
    };
}

std::unique_ptr<Lv2TestHost> load (std::int64_t announced = 512)
{
    auto host = std::make_unique<Lv2TestHost> (VERANTO_LV2_URI, announced);
    EXPECT_EQ (host->error(), "");
    return host->error().empty() ? std::move (host) : nullptr;
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A folder of the test's own, removed with it.
struct TempFolder
{
    TempFolder()
    {
        char pattern[] = "/tmp/veranto-lv2-XXXXXX";
        path = mkdtemp (pattern);
    }
    ~TempFolder() { std::system (("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// The peak resident memory of this process so far, in bytes.
long long peakResidentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stoll (line.substr (6)) * 1024;
    return -1;
}
} // namespace

TEST (Lv2State, GoodStatesRestore)
{
    auto host = load();
    ASSERT_NE (host, nullptr);
    EXPECT_DOUBLE_EQ (savedValue (host->saved(), "CUERPO"), 0.0);

    EXPECT_EQ (host->restore (goodState), LV2_STATE_SUCCESS);
    EXPECT_DOUBLE_EQ (savedValue (host->saved(), "CUERPO"), 9.0);
    EXPECT_DOUBLE_EQ (savedValue (host->saved(), "MADERA"), -4.5);

    // A preset saved by the host loads into a fresh instance as it was saved.
    TempFolder folder;
    const auto preset = host->savePreset (folder.path);
    ASSERT_NE (preset, "");
    auto other = load();
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (other->loadPreset (preset));
    EXPECT_EQ (other->saved(), host->saved());
}

TEST (Lv2State, HostileStatesAreRefusedAndChangeNothing)
{
    for (const auto& [name, text] : hostileTexts())
    {
        auto host = load();
        ASSERT_NE (host, nullptr);
        ASSERT_EQ (host->restore (goodState), LV2_STATE_SUCCESS);
        const auto before = host->saved();

        EXPECT_EQ (host->restore (text), LV2_STATE_ERR_UNKNOWN) << name;
        EXPECT_EQ (host->saved(), before) << name;
    }
}

// As a shared preset bundle reaches a user: the preset file a host wrote, with the state's text
// replaced, loaded by lilv as `jalv -l` loads it.
TEST (Lv2State, HostilePresetFilesChangeNothing)
{
    auto host = load();
    ASSERT_NE (host, nullptr);
    ASSERT_EQ (host->restore (goodState), LV2_STATE_SUCCESS);
    const auto before = host->saved();

    TempFolder folder;
    const auto preset = host->savePreset (folder.path);
    ASSERT_NE (preset, "");
    const auto written = readFile (preset);
    const auto at = written.find (before);
    ASSERT_NE (at, std::string::npos) << written;

    for (const auto& [name, text] : hostileTexts())
    {
        auto hostile = written;
        hostile.replace (at, before.size(), text);
        const auto path = folder.path + "/hostile.ttl";
        std::ofstream (path, std::ios::binary) << hostile;

        ASSERT_TRUE (host->loadPreset (path)) << name;
        EXPECT_EQ (host->saved(), before) << name;
    }
}

// Announced maxima, each in a process-wide peak measured from just before the instance: the
// instance with the internal maximum takes about 20 MB; 2^24 samples took hundreds.
TEST (Lv2Buffers, MemoryDoesNotFollowTheAnnouncedMaximum)
{
    for (const std::int64_t announced : { 16777216LL, 2147483647LL, 1LL << 40 })
    {
        const auto peakBefore = peakResidentBytes();
        {
            auto host = load (announced);
            ASSERT_NE (host, nullptr);
            std::vector<float> l (512, 0.1f), r (512, -0.1f), outL (512), outR (512);
            host->run (l.data(), r.data(), outL.data(), outR.data(), 512);
        }
        const auto growth = peakResidentBytes() - peakBefore;
        EXPECT_LT (growth, 64LL << 20) << "announced " << announced;
    }
}

// Longer blocks than prepared (the host broke its own announcement, or announced more than the
// internal maximum of 8,192): the same output as the same audio in blocks of the prepared size,
// in place or not, and nothing allocated while running.
TEST (Lv2Buffers, LongBlocksRunInPreparedPiecesWithoutAllocating)
{
    const struct
    {
        std::int64_t announced;
        int prepared, block;
    } cases[] = {
        { 64, 64, 1024 },
        { 512, 512, 20480 },
        { 16777216, 8192, 24576 },
    };

    for (const auto& c : cases)
        for (const bool inPlace : { false, true })
        {
            const int total = 3 * c.block;
            std::mt19937 rng (5);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            std::vector<float> inL (total), inR (total);
            for (int i = 0; i < total; ++i)
                inL[i] = noise (rng), inR[i] = 0.3f * noise (rng);

            // The reference: blocks of the prepared size.
            auto reference = load (c.prepared);
            ASSERT_NE (reference, nullptr);
            std::vector<float> refL (total), refR (total);
            for (int start = 0; start < total; start += c.prepared)
                reference->run (&inL[start], &inR[start], &refL[start], &refR[start], (std::uint32_t) c.prepared);

            auto host = load (c.announced);
            ASSERT_NE (host, nullptr);
            std::vector<float> outL = inPlace ? inL : std::vector<float> (total);
            std::vector<float> outR = inPlace ? inR : std::vector<float> (total);
            const float* sourceL = inPlace ? outL.data() : inL.data();
            const float* sourceR = inPlace ? outR.data() : inR.data();

            realtime_guard::resetCounts();
            {
                realtime_guard::ScopedAudioThread audioThread;
                for (int start = 0; start < total; start += c.block)
                    host->run (sourceL + start, sourceR + start, &outL[start], &outR[start], (std::uint32_t) c.block);
            }
            const auto counts = realtime_guard::counts();

            EXPECT_EQ (counts.heap(), 0) << "block " << c.block << ": " << counts.describe();
            EXPECT_EQ (outL, refL) << "block " << c.block << (inPlace ? " in place" : "");
            EXPECT_EQ (outR, refR) << "block " << c.block << (inPlace ? " in place" : "");
        }
}
