#pragma once

// A panel canvas on a fresh processor in an environment of the tests' own: the update offer is a
// pair of fields, opened addresses and the animation's repaints are recorded, the meters read a
// field (or the processor), and the canvas counts as on screen without a window. Its parts are
// reached as any user of the canvas reaches them: children by type and title, and what it shows
// through its public members.

#include "editor/EditorTestSupport.h"
#include "editor/OruBypassLed.h"
#include "editor/OruCanvas.h"
#include "editor/OruCanvasEnvironment.h"
#include "editor/OruGrMeter.h"
#include "editor/OruLedMeter.h"
#include "editor/OruUpdateLink.h"
#include "processor/MeterSource.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace veranto;

namespace editor_test
{
struct RepaintRequest
{
    juce::Component* component;
    juce::Rectangle<int> area;
};

// Records what the canvas asks of its environment instead of acting on it.
struct StandInEnvironment : OruCanvasEnvironment
{
    bool isOnScreen (const juce::Component&) const override { return onScreen; }
    double nowMs() const override { return clock != nullptr ? *clock : OruCanvasEnvironment::nowMs(); }
    void openInBrowser (const juce::String& address) override { opened.push_back (address); }
    void aboutToRepaint (juce::Component& component, juce::Rectangle<int> area) override
    {
        repaints.push_back ({ &component, area });
    }

    bool onScreen = true;
    const double* clock = nullptr; // the lamps' time in ms; the system's while null
    std::vector<juce::String> opened;
    std::vector<RepaintRequest> repaints;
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

// The focus ring as a user brings it up and sends it away, for a canvas in a window: the control
// takes the focus and a key it does not use is pressed; a mouse press on the bare panel.
class FocusRingAtHand
{
public:
    explicit FocusRingAtHand (OruCanvas& c)
        : canvas (c)
    {
    }

    juce::Component* getTarget() const { return canvas.getFocusRing().getTarget(); }

    void showAround (juce::Component* control) const
    {
        auto* peer = canvas.getPeer();
        if (peer == nullptr)
            throw std::runtime_error ("the focus ring follows the keyboard only in a window");

        if (control != nullptr)
        {
            control->grabKeyboardFocus();
            peer->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
        }
        else
        {
            const juce::Point<float> barePanel { 600.0f, 120.0f }; // far from any control and the logo
            const auto where = canvas.localPointToGlobal (barePanel) - peer->getBounds().getPosition().toFloat();
            const auto now = juce::Time::currentTimeMillis();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where,
                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(), 1.0f,
                                    0.0f, now + 10);
        }
    }

private:
    OruCanvas& canvas;
};

// The canvas's parts: its children by type, and by title where two share a type.
namespace parts
{
template <typename T>
T& child (OruCanvas& canvas, const juce::String& title = {})
{
    T* found = nullptr;
    for (auto* c : canvas.getChildren())
        if (auto* candidate = dynamic_cast<T*> (c); candidate != nullptr && (title.isEmpty() || c->getTitle() == title))
        {
            if (found != nullptr)
                throw std::runtime_error ("more than one such child: " + title.toStdString());
            found = candidate;
        }
    if (found == nullptr)
        throw std::runtime_error ("no such child: " + title.toStdString());
    return *found;
}

inline OruBypassLed& bypassLed (OruCanvas& c) { return child<OruBypassLed> (c); }
inline OruLedMeter& inputMeter (OruCanvas& c) { return child<OruLedMeter> (c, "Input level"); }
inline OruLedMeter& outputMeter (OruCanvas& c) { return child<OruLedMeter> (c, "Output level"); }
inline OruGrMeter& grMeter (OruCanvas& c) { return child<OruGrMeter> (c); }
inline OruUpdateLink& updateLink (OruCanvas& c) { return child<OruUpdateLink> (c); }
inline const OruPanelControls& controls (const OruCanvas& c) { return c.getControls(); }
inline FocusRingAtHand focusRing (OruCanvas& c) { return FocusRingAtHand (c); }
} // namespace parts

struct CanvasFixture
{
    enum class Meters
    {
        fixed, // `meters` below
        processor
    };

    // Parameters to set (in their own units) before the canvas exists.
    explicit CanvasFixture (std::initializer_list<std::pair<const char*, float>> initialValues = {},
                            Meters readings = Meters::fixed)
    {
        for (const auto& [id, value] : initialValues)
            setParameter (id, value);

        const MeterSource& meterSource =
            readings == Meters::processor ? static_cast<const MeterSource&> (processor) : fixedMeters;
        canvas = std::make_unique<OruCanvas> (
            processor.apvts, meterSource, [this] { return updateOffered; }, [this] { return updateUrl; }, environment);
    }

    void setParameter (const char* id, float value) { hostSet (*processor.apvts.getParameter (id), value); }

    // Runs n frames of the animation and returns the repaints they asked for.
    std::vector<RepaintRequest> tick (int n = 1)
    {
        environment.repaints.clear();
        for (int i = 0; i < n; ++i)
            canvas->advanceFrame();
        return environment.repaints;
    }

    // The control of a parameter, as the type the test expects.
    template <typename T = juce::Component>
    T& control (const char* id)
    {
        auto* found = dynamic_cast<T*> (canvas->getControls().find (id));
        if (found == nullptr)
            throw std::runtime_error ("no control of the expected type for " + std::string (id));
        return *found;
    }

    std::vector<OruKnob*> knobs() { return canvas->getControls().getKnobs(); }
    std::vector<juce::Component*> controlsInFocusOrder() { return canvas->getControls().inFocusOrder(); }

    VerantoAudioProcessor processor;
    FixedMeters fixedMeters;
    MeterValues& meters = fixedMeters.values;
    bool updateOffered = false;
    juce::String updateUrl;
    StandInEnvironment environment;
    bool& onScreen = environment.onScreen;
    std::vector<juce::String>& opened = environment.opened;
    std::unique_ptr<OruCanvas> canvas;
};
} // namespace editor_test
