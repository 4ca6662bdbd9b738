#pragma once

// A panel canvas on a fresh processor, with every seam replaced: the update offer is a pair of
// fields, opened addresses and requested repaints are recorded, meters come from a field, and
// the canvas counts as on screen without a window.

#include "editor/CanvasProbe.h"
#include "editor/EditorTestSupport.h"
#include "editor/OruCanvas.h"
#include "processor/MeterSource.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace veranto;

namespace editor_test
{
using Probe = OruCanvas::Probe;

struct RepaintRequest
{
    juce::Component* component;
    juce::Rectangle<int> area;
};

// What the meters read.
struct MeterValues
{
    float inputLevelDb = -100.0f;
    bool inputClip = false;
    float outputLevelDb = -100.0f;
    bool outputClip = false;
    float gainReductionDb = 0.0f;
};

struct FixedMeters final : MeterSource
{
    Level getInputLevel() const noexcept override { return { values.inputLevelDb, values.inputClip }; }
    Level getOutputLevel() const noexcept override { return { values.outputLevelDb, values.outputClip }; }
    float getGainReductionDb() const noexcept override { return values.gainReductionDb; }

    MeterValues values;
};

struct CanvasFixture
{
    // Parameters to set (in their own units) before the canvas exists.
    explicit CanvasFixture (std::initializer_list<std::pair<const char*, float>> initialValues = {})
    {
        for (const auto& [id, value] : initialValues)
            setParameter (id, value);

        canvas = std::make_unique<OruCanvas> (
            processor.apvts, fixedMeters, [this] { return updateOffered; }, [this] { return updateUrl; });
        Probe::openWith (*canvas, [this] (const juce::String& address) { opened.push_back (address); });
        Probe::countAsOnScreen (*canvas, [this] { return onScreen; });
        Probe::watchRepaints (*canvas,
                              [this] (juce::Component& c, juce::Rectangle<int> area) {
                                  repaints.push_back ({ &c, area });
                              });
    }

    void setParameter (const char* id, float value) { hostSet (*processor.apvts.getParameter (id), value); }

    // Runs n timer ticks and returns the repaints they asked for.
    std::vector<RepaintRequest> tick (int n = 1)
    {
        repaints.clear();
        for (int i = 0; i < n; ++i)
            Probe::tick (*canvas);
        return repaints;
    }

    // The control of a parameter, as the type the test expects.
    template <typename T = juce::Component>
    T& control (const char* id)
    {
        auto* found = dynamic_cast<T*> (Probe::controls (*canvas).find (id));
        if (found == nullptr)
            throw std::runtime_error ("no control of the expected type for " + std::string (id));
        return *found;
    }

    std::vector<OruKnob*> knobs() { return Probe::controls (*canvas).getKnobs(); }
    std::vector<juce::Component*> controlsInFocusOrder() { return Probe::controls (*canvas).inFocusOrder(); }

    VerantoAudioProcessor processor;
    FixedMeters fixedMeters;
    MeterValues& meters = fixedMeters.values;
    bool updateOffered = false;
    juce::String updateUrl;
    bool onScreen = true;
    std::vector<juce::String> opened;
    std::vector<RepaintRequest> repaints;
    std::unique_ptr<OruCanvas> canvas;
};
} // namespace editor_test
