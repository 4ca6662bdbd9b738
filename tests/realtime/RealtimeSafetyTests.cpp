// processBlock must neither allocate nor lock once prepared, on any code path and while the host
// automates parameters from another thread. RealtimeGuard counts heap and lock calls made while
// the calling thread is marked as the audio thread; only processBlock (and a host's reset between
// blocks) runs marked.
#include "RealtimeGuard.h"

#include "chain/ChainFixture.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

using realtime_guard::Call;
using realtime_guard::ScopedAudioThread;

namespace
{
// Keeps a pointer observable so that the optimiser cannot drop an allocation.
void escape (void* p) { asm volatile("" : : "g"(p) : "memory"); }

// Prints at most once which families the guard can see, so that a sanitizer run explains why fewer
// calls are checked. The plain static flag has no synchronisation; both callers run it on the
// test's own thread.
void noteWhatIsCounted()
{
    static bool said = false;
    if (said)
        return;
    said = true;
    if (! realtime_guard::countsOperatorNew())
        std::cout << "[realtime] ThreadSanitizer owns the heap: only locks are counted\n";
    else if (! realtime_guard::countsCAllocations())
        std::cout << "[realtime] AddressSanitizer owns malloc: operator new/delete and locks are counted, "
                     "malloc/free are not\n";
}

//==============================================================================
enum class Needs
{
    // nothing means the probe only locks and is checked in every build; operatorNew probes are
    // skipped under ThreadSanitizer; cHeap probes are skipped whenever a sanitizer owns malloc.
    nothing,
    operatorNew,
    cHeap
};

// One deliberate real-time violation: action performs it, and nothing beyond the listed Calls may
// be counted.
struct Probe
{
    const char* name;
    Needs needs;
    std::function<void()> action;
    std::vector<Call> expected; // each exactly once
};

// The vector is built fresh on each call and allocates, so the test builds it before any marked
// scope. The lock objects are function statics so every probe locks the same objects and they
// outlive the helper thread.
std::vector<Probe> probes()
{
    static std::mutex mutex;
    static std::shared_mutex sharedMutex;
    static juce::CriticalSection criticalSection;

    return {
        { "new and delete",
          Needs::operatorNew,
          []
          {
              auto* p = new int (1);
              escape (p);
              delete p;
          },
          { Call::operatorNew, Call::operatorDelete } },
        { "aligned new[] and delete[]",
          Needs::operatorNew,
          []
          {
              // A 64-byte-aligned array of 100 chars takes the over-aligned path. The aligned
              // delete[] form is called directly to pair with it.
              auto* p = new (std::align_val_t (64)) char[100];
              escape (p);
              operator delete[] (p, std::align_val_t (64));
          },
          { Call::operatorNew, Call::operatorDelete } },
        { "nothrow new",
          Needs::operatorNew,
          []
          {
              auto* p = new (std::nothrow) double (2.0);
              escape (p);
              delete p;
          },
          { Call::operatorNew, Call::operatorDelete } },
        { "a growing std::vector",
          Needs::operatorNew,
          []
          {
              // The first push_back allocates once and the destructor at the end of the lambda
              // frees once, giving one operatorNew and one operatorDelete.
              std::vector<float> v;
              v.push_back (1.0f);
              escape (v.data());
          },
          { Call::operatorNew, Call::operatorDelete } },
        { "malloc and free",
          Needs::cHeap,
          []
          {
              void* p = std::malloc (24);
              escape (p);
              std::free (p);
          },
          { Call::malloc, Call::free } },
        { "calloc",
          Needs::cHeap,
          []
          {
              void* p = std::calloc (3, 8);
              escape (p);
              std::free (p);
          },
          { Call::calloc, Call::free } },
        { "realloc",
          Needs::cHeap,
          []
          {
              void* p = std::malloc (8);
              escape (p);
              // Growing from 8 to 4096 bytes exercises realloc; whether the block moves does not
              // matter because the count is taken on entry.
              p = std::realloc (p, 4096);
              escape (p);
              std::free (p);
          },
          { Call::malloc, Call::realloc, Call::free } },
        { "posix_memalign",
          Needs::cHeap,
          []
          {
              void* p = nullptr;
              EXPECT_EQ (posix_memalign (&p, 64, 128), 0);
              escape (p);
              std::free (p);
          },
          { Call::alignedAlloc, Call::free } },
        { "aligned_alloc",
          Needs::cHeap,
          []
          {
              void* p = aligned_alloc (32, 64);
              escape (p);
              std::free (p);
          },
          { Call::alignedAlloc, Call::free } },
        { "std::mutex", Needs::nothing, [] { std::lock_guard<std::mutex> l (mutex); }, { Call::mutexLock } },
        { "std::mutex::try_lock",
          Needs::nothing,
          []
          {
              // try_lock counts whether or not it succeeds, and the unlock is not counted, so
              // mutexTryLock is the only expected entry.
              if (mutex.try_lock())
                  mutex.unlock();
          },
          { Call::mutexTryLock } },
        { "juce::CriticalSection",
          Needs::nothing,
          [] { const juce::ScopedLock l (criticalSection); },
          { Call::mutexLock } },
        { "std::shared_mutex, shared",
          Needs::nothing,
          [] { std::shared_lock<std::shared_mutex> l (sharedMutex); },
          { Call::rwlockRead } },
        { "std::shared_mutex, exclusive",
          Needs::nothing,
          [] { std::unique_lock<std::shared_mutex> l (sharedMutex); },
          { Call::rwlockWrite } },
    };
}

// Probes that need nothing always run because lock counting exists in every build.
bool isCounted (Needs needs)
{
    switch (needs)
    {
        case Needs::operatorNew: return realtime_guard::countsOperatorNew();
        case Needs::cHeap: return realtime_guard::countsCAllocations();
        case Needs::nothing: break;
    }
    return true;
}
} // namespace

// Positive control: deliberate allocations and locks on the marked thread are counted, exactly
// once each; the same calls outside the marked region or on another thread are not.
TEST (RealtimeGuard, CountsDeliberateCallsOnlyOnTheMarkedThread)
{
    noteWhatIsCounted();

    for (const auto& probe : probes())
    {
        SCOPED_TRACE (probe.name);
        // A probe whose calls the guard cannot see would show zero and fail, so it is skipped
        // rather than checked.
        if (! isCounted (probe.needs))
            continue;

        // Each probe gets three checks, each starting from a reset: marked on this thread,
        // unmarked on this thread, and run on a second thread while this one is marked.
        realtime_guard::resetCounts();
        {
            ScopedAudioThread audio;
            probe.action();
        }
        const auto marked = realtime_guard::counts();
        // Checking each expected entry and then the total means no extra call can slip in. For
        // example, the realloc probe must show malloc 1, realloc 1 and free 1, for a total of 3.
        for (auto call : probe.expected)
            EXPECT_EQ (marked[call], 1) << realtime_guard::nameOf (call);
        EXPECT_EQ (marked.total(), (std::int64_t) probe.expected.size()) << marked.describe();

        realtime_guard::resetCounts();
        probe.action();
        // The second counts() and describe() are evaluated only for the failure message, after the
        // marked scope has ended, so they add nothing themselves.
        EXPECT_EQ (realtime_guard::counts().total(), 0) << "unmarked: " << realtime_guard::counts().describe();

        // Another thread acts while this one is marked. Both sides wait on atomics only, so that
        // nothing on the marked thread takes a lock or allocates.
        std::atomic<int> stage { 0 };
        // The worker is created before resetCounts and before marking, so the allocations of
        // thread creation are not charged. It then spins until stage 1.
        std::thread other (
            [&]
            {
                while (stage.load() != 1)
                    std::this_thread::yield();
                probe.action();
                stage.store (2);
            });
        realtime_guard::resetCounts();
        {
            ScopedAudioThread audio;
            // Stage 1 releases the worker while this thread is marked. Spinning until stage 2
            // keeps the marked scope open for the whole of the worker's action, so any call
            // charged to the wrong thread would show up.
            stage.store (1);
            while (stage.load() != 2)
                std::this_thread::yield();
        }
        // The join runs after the marked scope has closed, so its own work is not counted.
        other.join();
        EXPECT_EQ (realtime_guard::counts().total(), 0) << "other thread: " << realtime_guard::counts().describe();
    }
}

//==============================================================================
namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 256;

// Rounds up so a duration never yields fewer samples than requested; for example, 0.05 s at 48 kHz
// is 2400 samples.
int samplesFor (double seconds) { return (int) std::ceil (seconds * rate); }

// Feeds a processor programme material in host blocks; only processBlock runs marked.
class AudioRun
{
public:
    // The buffer is sized for the largest host block and the one-second source is generated here,
    // both unmarked, so that block only writes into storage that already exists. The fixed seed
    // feeds every run the same material.
    AudioRun (VerantoAudioProcessor& processorToUse, int numChannels)
        : p (processorToUse)
        , channels (numChannels)
        , buffer (numChannels, maxHostBlock)
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.03f, 0.03f);
        source.resize ((size_t) samplesFor (1.0));
        for (size_t i = 0; i < source.size(); ++i)
        {
            const double t = (double) i / rate;
            // A 220 Hz tone and a 3300 Hz tone plus ±0.03 noise keep the material well below full
            // scale.
            source[i] = 0.2f * (float) std::sin (2.0 * chain_test::pi * 220.0 * t)
                        + 0.1f * (float) std::sin (2.0 * chain_test::pi * 3300.0 * t) + noise (rng);
        }
    }

    using Tweak = std::function<void (juce::AudioBuffer<float>&)>;

    void block (int numSamples, const Tweak& tweak = {})
    {
        // setSize runs before the marker. Its last argument keeps the storage allocated in the
        // constructor for any size up to maxHostBlock.
        buffer.setSize (channels, numSamples, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (ch == 0 ? 1.0f : -0.8f) * source[(position + (size_t) i) % source.size()]);
        position += (size_t) numSamples;
        // The tweak runs after filling, so it replaces the programme material for this block only.
        if (tweak)
            tweak (buffer);

        // Only the processing call is marked; filling and tweaking above run unmarked.
        ScopedAudioThread audio;
        if (hostBypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
    }

    // The host's own bypass: its blocks go to processBlockBypassed.
    bool hostBypassed = false;

    // Hosts may switch processing off and on from the audio thread, which resets the processor.
    void hostReset()
    {
        ScopedAudioThread audio;
        p.reset();
    }

    void seconds (double duration, int blockSize = preparedBlock, const Tweak& tweak = {})
    {
        // Splits a duration into blockSize blocks with a shorter last one. For example, 0.05 s is
        // 2400 samples: nine blocks of 256, then one of 96.
        for (int done = 0, total = samplesFor (duration); done < total; done += blockSize)
            block (std::min (blockSize, total - done), tweak);
    }

    // Upper bound on every block size that a scenario uses; the buffer is allocated for it once.
    static constexpr int maxHostBlock = 8192;

private:
    VerantoAudioProcessor& p;
    int channels;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> source;
    size_t position = 0;
};

void setParam (VerantoAudioProcessor& p, const char* id, float value) { chain_test::setParam (p, id, value); }

void setTones (VerantoAudioProcessor& p, float cuerpo, float madera, float foco, float brillo)
{
    setParam (p, "CUERPO", cuerpo);
    setParam (p, "MADERA", madera);
    setParam (p, "FOCO", foco);
    setParam (p, "BRILLO", brillo);
}

// Returns a tweak that overwrites every channel with a constant, used for full-scale, silent, huge
// and denormal input.
AudioRun::Tweak fill (float value)
{
    return [value] (juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, b.getNumSamples());
    };
}

// Writes one value into channel 0, clamped to the last sample so that it also works on short
// blocks; for example, index 17 in a 3-sample block lands at 2.
AudioRun::Tweak poke (int index, float value)
{
    return [index, value] (juce::AudioBuffer<float>& b)
    { b.setSample (0, std::min (index, b.getNumSamples() - 1), value); };
}

struct Scenario
{
    const char* name;
    std::function<void (VerantoAudioProcessor&, AudioRun&)> run;
};

const std::vector<Scenario>& scenarios()
{
    // Built once as a static. Each scenario sets parameters from the test thread between blocks
    // and drives the blocks through run.
    static const std::vector<Scenario> list {
        { "every source, filter and routing choice, tone controls active then idle",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setParam (p, "COMPRESOR", 0.7f);
              setParam (p, "IN_GAIN", 12.0f);
              for (bool active : { true, false })
              {
                  if (active)
                      setTones (p, 6.0f, 9.0f, -4.0f, 10.0f);
                  else
                      setTones (p, 0.0f, 0.0f, 0.0f, 0.0f);
                  // 3 × 3 × 3 × 2 = 54 combinations per tone state, 108 in all.
                  for (int source = 0; source < 3; ++source)
                      for (int hpf = 0; hpf < 3; ++hpf)
                          for (int lpf = 0; lpf < 3; ++lpf)
                              for (int routing = 0; routing < 2; ++routing)
                              {
                                  setParam (p, "INPUT_SOURCE", (float) source);
                                  setParam (p, "HPF_STATE", (float) hpf);
                                  setParam (p, "LPF_STATE", (float) lpf);
                                  setParam (p, "COMP_ROUTING", (float) routing);
                                  run.seconds (0.016); // longer than the 10 ms crossfade
                              }
              }
          } },
        { "host bypass engaged, held, released, with blocks longer than prepared",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setParam (p, "COMPRESOR", 0.7f);
              run.seconds (0.05);
              run.hostBypassed = true;
              run.seconds (0.05);
              // A single 773-sample block, longer than the prepared 256, while host-bypassed.
              run.block (3 * preparedBlock + 5);
              run.hostBypassed = false;
              run.seconds (0.05);
          } },
        { "each tone control boosting and cutting, then returning to idle",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              const std::pair<const char*, float> controls[] = {
                  { "CUERPO", 12.0f }, { "MADERA", 12.0f }, { "FOCO", 12.0f }, { "BRILLO", 15.0f }
              };
              // Each control goes to its limit, back to 0, to minus the limit and back to 0,
              // giving four 0.05 s runs per control.
              for (auto [id, limit] : controls)
                  for (float value : { limit, -limit })
                  {
                      setParam (p, id, value);
                      run.seconds (0.05);
                      setParam (p, id, 0.0f);
                      run.seconds (0.05);
                  }
          } },
        { "compressor attack, release and rest in both routings",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setParam (p, "COMPRESOR", 1.0f);
              for (int routing = 0; routing < 2; ++routing)
              {
                  setParam (p, "COMP_ROUTING", (float) routing);
                  // A constant 1.0 drives the compressor into attack, a constant 0.0 lets it
                  // release, and the ordinary material that follows lets it rest.
                  run.seconds (0.03, preparedBlock, fill (1.0f));
                  run.seconds (0.1, preparedBlock, fill (0.0f));
                  run.seconds (0.05);
              }
          } },
        { "bypass fades, full bypass, the return and toggles within a fade",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setTones (p, 3.0f, 3.0f, 3.0f, 3.0f);
              // Hold times of 5 and 2 ms in 64-sample blocks flip bypass again soon after each
              // change; for example, 0.002 s is 96 samples, one block of 64 and one of 32.
              for (double hold : { 0.05, 0.005, 0.002, 0.05 })
              {
                  setParam (p, "BYPASS", 1.0f);
                  run.seconds (hold, 64);
                  setParam (p, "BYPASS", 0.0f);
                  run.seconds (hold, 64);
              }
          } },
        { "safety mute on NaN, infinity and runaway input, also while bypassed",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              for (float bypass : { 0.0f, 1.0f })
              {
                  setParam (p, "BYPASS", bypass);
                  run.seconds (0.03);
                  for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1.0e30f })
                  {
                      // Each bad value goes into sample 17 of one block and is followed by 0.02 s
                      // of ordinary material before the next value.
                      run.block (preparedBlock, poke (17, bad));
                      run.seconds (0.02);
                  }
                  run.seconds (0.02, preparedBlock, fill (1.0e30f));
                  run.seconds (0.02);
              }
          } },
        { "host blocks longer than prepared, single samples and odd sizes",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setTones (p, -3.0f, 4.0f, 5.0f, -6.0f);
              // Sizes range from a single sample up to maxHostBlock, including one sample either
              // side of the prepared size.
              for (int size :
                   { 4 * preparedBlock + 7, 1, 1, 3, preparedBlock - 1, preparedBlock + 1, AudioRun::maxHostBlock })
                  run.block (size);
              setParam (p, "HPF_STATE", 0.0f);
              run.block (AudioRun::maxHostBlock);
          } },
        { "host resets between blocks, while active, bypassed and fading",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              setTones (p, 6.0f, -6.0f, 6.0f, -6.0f);
              setParam (p, "COMPRESOR", 0.5f);
              run.seconds (0.03);
              run.hostReset();
              run.seconds (0.03);
              setParam (p, "BYPASS", 1.0f);
              run.block (64);
              run.hostReset();
              run.seconds (0.03);
              run.hostReset();
              setParam (p, "BYPASS", 0.0f);
              run.seconds (0.03);
          } },
        { "gain extremes, silence and denormal input",
          [] (VerantoAudioProcessor& p, AudioRun& run)
          {
              for (float gain : { 24.0f, -24.0f })
              {
                  setParam (p, "IN_GAIN", gain);
                  setParam (p, "OUT_GAIN", -gain);
                  run.seconds (0.03);
              }
              run.seconds (0.05, preparedBlock, fill (0.0f));
              // denorm_min and -1e-40 are both subnormal floats, so the chain's state is fed
              // denormals of either sign.
              run.seconds (0.05, preparedBlock, fill (std::numeric_limits<float>::denorm_min()));
              run.seconds (0.05, preparedBlock, fill (-1.0e-40f));
          } },
    };
    return list;
}

// Host automation on its own thread, as hosts do: every parameter, including the choices and
// bypass, set at random through the same calls a host wrapper uses.
class AutomationThread
{
public:
    // Parameter pointers are collected before the worker starts, so the worker only reads the
    // vector.
    explicit AutomationThread (VerantoAudioProcessor& p)
    {
        for (auto* param : p.getParameters())
            params.push_back (param);
        worker = std::thread ([this] { runLoop(); });
    }

    // Stops and joins the worker, so leaving the enclosing scope ends all automation before the
    // counts are read.
    ~AutomationThread()
    {
        stop.store (true);
        worker.join();
    }

    int changes() const { return changeCount.load(); }

private:
    void runLoop()
    {
        std::mt19937 rng (2024);
        std::uniform_int_distribution<size_t> which (0, params.size() - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (! stop.load())
        {
            auto* param = params[which (rng)];
            // Each change is wrapped in a gesture the way a host sends one. The fixed seed repeats
            // the same sequence of parameters and values.
            param->beginChangeGesture();
            param->setValueNotifyingHost (value (rng));
            param->endChangeGesture();
            changeCount.fetch_add (1);
            // Yielding between changes leaves the audio loop time to run.
            std::this_thread::yield();
        }
    }

    std::vector<juce::AudioProcessorParameter*> params;
    std::atomic<bool> stop { false };
    std::atomic<int> changeCount { 0 };
    std::thread worker;
};

// Parameterised by channel count, 1 or 2, through the instantiation at the end.
class RealtimeSafety : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { noteWhatIsCounted(); }

    // A fresh processor per case, prepared as a host would; counting starts after the preparation.
    std::unique_ptr<VerantoAudioProcessor> prepared()
    {
        auto p = std::make_unique<VerantoAudioProcessor>();
        chain_test::prepare (*p, rate, preparedBlock, GetParam());
        // Resetting after prepare keeps anything counted before this point out of the later
        // checks.
        realtime_guard::resetCounts();
        return p;
    }

    static void expectNoCalls()
    {
        const auto counted = realtime_guard::counts();
        EXPECT_EQ (counted.total(), 0) << "on the audio thread: " << counted.describe();
    }
};
} // namespace

// The harness itself: a processor whose chain allocates and locks is caught.
TEST_P (RealtimeSafety, CatchesAChainThatAllocatesOrLocks)
{
    // A deliberately non-real-time processor: each block allocates a vector and takes a
    // CriticalSection before running the real chain.
    struct Faulty : VerantoAudioProcessor
    {
        using VerantoAudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            std::vector<float> scratch ((size_t) buffer.getNumSamples());
            escape (scratch.data());
            const juce::ScopedLock l (lock);
            VerantoAudioProcessor::processBlock (buffer, midi);
        }
        juce::CriticalSection lock;
    };

    Faulty p;
    chain_test::prepare (p, rate, preparedBlock, GetParam());
    AudioRun run (p, GetParam());
    realtime_guard::resetCounts();
    for (int i = 0; i < 4; ++i)
        run.block (preparedBlock);
    const auto counted = realtime_guard::counts();
    // Exact counts of 4 show one allocation and one lock per block. mutexLock is checked in every
    // build; new and delete are checked only when the guard replaces them.
    EXPECT_EQ (counted[Call::mutexLock], 4);
    if (realtime_guard::countsOperatorNew())
    {
        EXPECT_EQ (counted[Call::operatorNew], 4);
        EXPECT_EQ (counted[Call::operatorDelete], 4);
    }
}

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksOnAnyPath)
{
    for (const auto& scenario : scenarios())
    {
        SCOPED_TRACE (scenario.name);
        // A fresh processor per scenario keeps one scenario's state from carrying into the next.
        // The later reset drops anything counted between preparation and the first block.
        auto p = prepared();
        AudioRun run (*p, GetParam());
        realtime_guard::resetCounts();
        scenario.run (*p, run);
        expectNoCalls();
    }
}

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksUnderAutomationFromAnotherThread)
{
    auto p = prepared();
    AudioRun run (*p, GetParam());
    std::mt19937 rng (11);
    // Host blocks of 1 to four times the prepared size, so that some are split.
    std::uniform_int_distribution<int> size (1, 4 * preparedBlock);

    {
        // Automation starts before the reset, so creating its thread is not counted. It is stopped
        // and joined at the end of this block, before expectNoCalls reads a final snapshot.
        AutomationThread automation (*p);
        realtime_guard::resetCounts();
        // At least two seconds of audio, and on until the other thread has made plenty of changes.
        for (int done = 0; done < samplesFor (2.0) || automation.changes() < 2000;)
        {
            const int n = size (rng);
            run.block (n);
            done += n;
        }
    }

    expectNoCalls();
}

// Runs every RealtimeSafety test once in mono and once in stereo, naming each case from its
// channel count.
INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeSafety, ::testing::Values (1, 2),
                          [] (const auto& layout) { return layout.param == 1 ? "Mono" : "Stereo"; });
