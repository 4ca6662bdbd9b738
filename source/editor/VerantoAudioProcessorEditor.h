#pragma once

#include "editor/OruCanvas.h"
#include "editor/OruPanelGeometry.h"
#include "processor/EditorWidth.h"
#include "update/VelmorandVersionChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veranto
{
class VerantoAudioProcessor;

/** The plug-in's window: a thin shell around the panel canvas. It keeps the window at 4:3
    between 480 x 360 and 1600 x 1200, scales the canvas's design space (OruPanelGeometry) into it
    (black bars where a host forces another proportion), adapts the knobs' drag distance to the
    scale, remembers its width in the processor, and runs the update check, which it hands to the
    processor's VersionCheckerCloser when it closes instead of waiting for it.
*/
class VerantoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** Makes the version checker; its argument is the callback the checker reports to. Tests and
        tools pass their own (a loopback endpoint and a private cache folder, or no checker). */
    using CheckerFactory = std::function<std::unique_ptr<VelmorandVersionChecker> (std::function<void()> onResult)>;

    explicit VerantoAudioProcessorEditor (VerantoAudioProcessor& processor, CheckerFactory makeChecker = {});

    /** The panel showing other meter readings than the processor's, in an environment of the
        caller's: for tools and tests that drive it without a window. */
    VerantoAudioProcessorEditor (VerantoAudioProcessor& processor, CheckerFactory makeChecker,
                                 const MeterSource& meters, OruCanvasEnvironment& canvasEnvironment);
    ~VerantoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OruCanvas* getCanvas() noexcept { return canvas.get(); }
    VelmorandVersionChecker* getVersionChecker() noexcept { return versionChecker.get(); }

    // The window at the panel's proportion, between the widths a saved state may hold.
    static constexpr int minWidth = EditorWidth::minimum;
    static constexpr int maxWidth = EditorWidth::maximum;
    static constexpr int minHeight = minWidth * OruPanelGeometry::designHeight / OruPanelGeometry::designWidth;
    static constexpr int maxHeight = maxWidth * OruPanelGeometry::designHeight / OruPanelGeometry::designWidth;
    static constexpr int tooltipDelayMs = 200;

    // A full knob sweep takes the same screen distance at every window size: 250 design units
    // at the default width, about 135 pixels.
    static constexpr float sweepAtDefaultWidth = 250.0f; // design units
    static constexpr float sweepPixels = sweepAtDefaultWidth * EditorWidth::byDefault / OruPanelGeometry::designWidth;
    static constexpr float minDragScale = 0.05f;
    static constexpr float minDragDistance = 120.0f; // design units
    static constexpr float maxDragDistance = 700.0f;

    /** The product as the maker's version service knows it (it also names the checker's cache
        file), and this build's version, from the plug-in's VERSION setting. */
    static constexpr const char* updateProductCode = "ORU";
    static constexpr const char* productVersion = JucePlugin_VersionString;

    /** A checker for this product and version. The editor makes one with the defaults; tests and
        tools pass a loopback endpoint and a private cache folder. */
    static std::unique_ptr<VelmorandVersionChecker>
    makeVersionChecker (std::function<void()> onResult, const juce::String& endpoint = VERANTO_UPDATE_ENDPOINT,
                        const juce::File& cacheFolder = VelmorandVersionChecker::getDefaultCacheFolder());

private:
    void showMainPanel();

    VerantoAudioProcessor& processorRef;
    CheckerFactory makeChecker;
    const MeterSource& meters;
    OruCanvasEnvironment& canvasEnvironment;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<VelmorandVersionChecker> versionChecker;
    std::unique_ptr<OruCanvas> canvas;
    bool sizeInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerantoAudioProcessorEditor)
};
} // namespace veranto
