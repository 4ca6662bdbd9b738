#pragma once

// The hosted VST3's own interfaces, reached through the framework's hosting, for tests and
// benchmarks that act as a host that breaks the rules: blocks longer than it prepared, a second
// and smaller prepare, state streams that move a few bytes per call. The framework's hosting
// build brings the VST3 SDK's headers and interface IDs.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace veranto::test
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

inline vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** The plug-in's audio processor driven directly, stereo in and out at 32 bits, with the
    process data a host builds; nothing checks that a block fits what was prepared. */
class DirectProcessor
{
public:
    explicit DirectProcessor (juce::AudioPluginInstance& plugin)
        : component (componentOf (plugin))
    {
        if (component != nullptr)
            component->queryInterface (vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }

    ~DirectProcessor()
    {
        stop();
        if (processor != nullptr)
            processor->release();
    }

    DirectProcessor (const DirectProcessor&) = delete;
    DirectProcessor& operator= (const DirectProcessor&) = delete;

    bool isValid() const noexcept { return processor != nullptr; }

    /** Stops, announces maxSamplesPerBlock and starts again; the result is setupProcessing's. */
    tresult prepare (int32 maxSamplesPerBlock, double sampleRate = 48000.0)
    {
        stop();
        vst::ProcessSetup setup {};
        setup.processMode = vst::kRealtime;
        setup.symbolicSampleSize = vst::kSample32;
        setup.maxSamplesPerBlock = maxSamplesPerBlock;
        setup.sampleRate = sampleRate;
        const auto result = processor->setupProcessing (setup);

        vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo;
        processor->setBusArrangements (&stereo, 1, &stereo, 1);
        component->activateBus (vst::kAudio, vst::kInput, 0, true);
        component->activateBus (vst::kAudio, vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
        active = true;
        return result;
    }

    /** One block of numSamples; outputs may be the inputs (in place, as many hosts do). */
    tresult process (float* const* inputs, float* const* outputs, int32 numSamples)
    {
        vst::AudioBusBuffers in, out;
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = const_cast<float**> (inputs);
        out.channelBuffers32 = const_cast<float**> (outputs);

        vst::ProcessData data;
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        return processor->process (data);
    }

    void stop()
    {
        if (! active)
            return;
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }

private:
    vst::IComponent* component = nullptr;
    vst::IAudioProcessor* processor = nullptr;
    bool active = false;
};

/** A host's state stream over bytes in memory, with the habits hosts have: reads and writes of
    a few bytes at a time, no size interface, a size that is wrong, a failure part way. */
class HostStream
    : public Steinberg::IBStream
    , public Steinberg::ISizeableStream
{
public:
    struct Habits
    {
        int32 bytesPerRead = 0; // 0: as many as asked
        int32 bytesPerWrite = 0;
        bool sizeable = true; // offers ISizeableStream
        std::optional<int64> reportedSize; // what getStreamSize says instead of the true size
        std::optional<int64> failReadsAt; // a read from this position on fails, delivering nothing
        std::optional<int64> failWritesAt;
        bool endless = false; // reads never reach an end
        bool claimsMoreThanAsked = false; // each read reports one byte more than it was asked for
    };

    explicit HostStream (Habits h, std::vector<char> content = {})
        : habits (h)
        , bytes (std::move (content))
    {
    }

    const std::vector<char>& written() const noexcept { return bytes; }
    int64 bytesDelivered() const noexcept { return delivered; }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual (iid, Steinberg::FUnknown::iid) || iidEqual (iid, Steinberg::IBStream::iid))
            *obj = static_cast<Steinberg::IBStream*> (this);
        else if (habits.sizeable && iidEqual (iid, Steinberg::ISizeableStream::iid))
            *obj = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }

    // Owned by the test, on its stack: references are counted only to be checked.
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        const int64 available = habits.endless ? numBytes : (int64) bytes.size() - position;
        int64 count = std::min<int64> (numBytes, std::max<int64> (0, available));
        if (habits.bytesPerRead > 0)
            count = std::min<int64> (count, habits.bytesPerRead);
        if (habits.failReadsAt && position >= *habits.failReadsAt)
            return Steinberg::kResultFalse;
        if (count > 0 && habits.endless)
            std::memset (buffer, 'x', (size_t) count);
        else if (count > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;
        delivered += count;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) (habits.claimsMoreThanAsked ? numBytes + 1 : count);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        int64 count = habits.bytesPerWrite > 0 ? std::min (numBytes, habits.bytesPerWrite) : numBytes;
        if (habits.failWritesAt && position >= *habits.failWritesAt)
            return Steinberg::kResultFalse;
        if ((int64) bytes.size() < position + count)
            bytes.resize ((size_t) (position + count));
        if (count > 0)
            std::memcpy (bytes.data() + position, buffer, (size_t) count);
        position += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = (int32) count;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
        if (base + pos < 0)
            return Steinberg::kResultFalse;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = position;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = habits.reportedSize.value_or ((int64) bytes.size());
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return Steinberg::kResultFalse; }

    std::atomic<int> references { 0 };

private:
    Habits habits;
    std::vector<char> bytes;
    int64 position = 0;
    int64 delivered = 0;
};
} // namespace veranto::test
