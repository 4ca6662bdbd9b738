#pragma once

// A panel canvas on a fresh processor, with every seam replaced: the update offer is a pair of
// fields, opened addresses and requested repaints are recorded, meters come from a field, and
// the canvas counts as on screen without a window.

#include "editor/EditorTestSupport.h"
#include "editor/OruCanvas.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace editor_test
{
struct RepaintRequest
{
    juce::Component* component;
    juce::Rectangle<int> area;
};

struct CanvasFixture
{
    // Parameters to set (in their own units) before the canvas exists.
    explicit CanvasFixture (std::initializer_list<std::pair<const char*, float>> initialValues = {})
    {
        for (const auto& [id, value] : initialValues)
            setParameter (id, value);

        canvas = std::make_unique<OruCanvas> (processor, [this] { return updateOffered; }, [this] { return updateUrl; });
        processorMeters = canvas->readMeters;
        canvas->openInBrowser = [this] (const juce::String& address) { opened.push_back (address); };
        canvas->isOnScreen = [this] { return onScreen; };
        canvas->readMeters = [this] { return meters; };
        canvas->onRepaintRequested = [this] (juce::Component& c, juce::Rectangle<int> area)
        { repaints.push_back ({ &c, area }); };
    }

    void setParameter (const char* id, float value) { hostSet (*processor.apvts.getParameter (id), value); }

    // Runs n timer ticks and returns the repaints they asked for.
    std::vector<RepaintRequest> tick (int n = 1)
    {
        repaints.clear();
        for (int i = 0; i < n; ++i)
            canvas->timerCallback();
        return repaints;
    }

    template <typename T>
    T& child (int index) { return *dynamic_cast<T*> (canvas->getChildComponent (index)); }

    VerantoAudioProcessor processor;
    bool updateOffered = false;
    juce::String updateUrl;
    bool onScreen = true;
    OruCanvas::MeterValues meters;
    std::function<OruCanvas::MeterValues()> processorMeters; // the canvas's own meter source
    std::vector<juce::String> opened;
    std::vector<RepaintRequest> repaints;
    std::unique_ptr<OruCanvas> canvas;
};

// Child indices in the canvas's child order (the knobs first, in getKnobs() order).
enum ChildIndex
{
    inGainIndex, outGainIndex, cuerpoIndex, maderaIndex, focoIndex, brilloIndex, compresorIndex,
    inputSourceIndex, hpfIndex, compRoutingIndex, lpfIndex, footswitchIndex, bypassLedIndex,
    inputMeterIndex, outputMeterIndex, grMeterIndex,
    updateLinkIndex, // shown only while an update is offered
    numChildren
};
} // namespace editor_test
