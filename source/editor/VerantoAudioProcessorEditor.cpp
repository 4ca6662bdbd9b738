#include "editor/VerantoAudioProcessorEditor.h"

#include "processor/VerantoAudioProcessor.h"

#include <cmath>

namespace veranto
{
VerantoAudioProcessorEditor::VerantoAudioProcessorEditor (VerantoAudioProcessor& p, CheckerFactory factory)
    : VerantoAudioProcessorEditor (p, std::move (factory), p, OruCanvasEnvironment::standard())
{
}

VerantoAudioProcessorEditor::VerantoAudioProcessorEditor (VerantoAudioProcessor& p, CheckerFactory factory,
                                                          const MeterSource& meterSource,
                                                          OruCanvasEnvironment& environment)
    : AudioProcessorEditor (p)
    , processorRef (p)
    , makeChecker (std::move (factory))
    , meters (meterSource)
    , canvasEnvironment (environment)
    , tooltipWindow (this, tooltipDelayMs)
{
    const int stored = processorRef.editorWidth.load (std::memory_order_relaxed);
    const int width = stored < minWidth ? minWidth : juce::jmin (stored, maxWidth);

    showMainPanel();

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) OruPanelGeometry::designWidth
                                           / (double) OruPanelGeometry::designHeight);

    // Applies the limits to the still empty bounds at once (480 x 360); not stored, see resized().
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    setSize (width, (int) (width * (double) OruPanelGeometry::designHeight / (double) OruPanelGeometry::designWidth));
    sizeInitialised = true;
    processorRef.editorWidth.store (getWidth(), std::memory_order_relaxed);
}

VerantoAudioProcessorEditor::~VerantoAudioProcessorEditor()
{
    // Ending the check can wait on the network: the checker goes to the instances' closer, which
    // ends it on a thread of its own. From here on no result of it reaches the canvas.
    processorRef.getVersionCheckerCloser().close (std::move (versionChecker));
    canvas.reset();
}

void VerantoAudioProcessorEditor::showMainPanel()
{
    if (canvas != nullptr)
        return;

    canvas = std::make_unique<OruCanvas> (
        processorRef.apvts, meters,
        [this] { return versionChecker != nullptr && versionChecker->isNewVersionAvailable(); },
        [this] { return versionChecker != nullptr ? versionChecker->getDownloadUrl() : juce::String(); },
        canvasEnvironment);
    addAndMakeVisible (*canvas);

    // The answer carries no data: the canvas asks the checker whenever it paints.
    auto onResult = [safeCanvas = juce::Component::SafePointer<OruCanvas> (canvas.get())]
    {
        if (auto* c = safeCanvas.getComponent())
            c->repaint();
    };

    if (makeChecker)
        versionChecker = makeChecker (std::move (onResult));
    else
        versionChecker = makeVersionChecker (std::move (onResult));

    resized();
}

std::unique_ptr<VelmorandVersionChecker>
VerantoAudioProcessorEditor::makeVersionChecker (std::function<void()> onResult, const juce::String& endpoint,
                                                 const juce::File& cacheFolder)
{
    return std::make_unique<VelmorandVersionChecker> (updateProductCode, productVersion, std::move (onResult), endpoint,
                                                      cacheFolder);
}

void VerantoAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

void VerantoAudioProcessorEditor::resized()
{
    if (canvas == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto designWidth = (float) OruPanelGeometry::designWidth;
    const auto designHeight = (float) OruPanelGeometry::designHeight;

    canvas->setBounds (0, 0, OruPanelGeometry::designWidth, OruPanelGeometry::designHeight);

    const float scale = juce::jmin ((float) getHeight() / designHeight, (float) getWidth() / designWidth);
    canvas->setTransform (juce::AffineTransform::scale (scale).translated (
        ((float) getWidth() - designWidth * scale) * 0.5f, ((float) getHeight() - designHeight * scale) * 0.5f));

    // Drags are measured in design units, so the distance grows as the panel shrinks.
    canvas->setKnobDragDistance (
        juce::jlimit (minDragDistance, maxDragDistance, sweepPixels / juce::jmax (scale, minDragScale)));

    if (sizeInitialised)
        processorRef.editorWidth.store (getWidth(), std::memory_order_relaxed);
}
} // namespace veranto
