#include "editor/OruLedBank.h"

#include "editor/DrawLed.h"
#include "editor/ReadOnlyTextValue.h"

namespace veranto
{
OruLedBank::OruLedBank (std::vector<LedColours> coloursToUse, juce::Point<float> firstCentreToUse,
                        juce::Point<float> stepToUse, float diameterToUse)
    : colours (std::move (coloursToUse)),
      firstCentre (firstCentreToUse),
      step (stepToUse),
      diameter (diameterToUse),
      ledLevels (colours.size(), 0.0f)
{
}

bool OruLedBank::updateLeds()
{
    const float fall = fade.fallSince (clockMs());

    bool changed = false;
    for (size_t led = 0; led < ledLevels.size(); ++led)
        changed = LedFade::step (ledLevels[led], isLit (led) ? 1.0f : 0.0f, fall) || changed;

    return changed;
}

void OruLedBank::paint (juce::Graphics& g)
{
    for (size_t led = 0; led < ledLevels.size(); ++led)
        drawLed (g, firstCentre + step * (float) led, diameter, colours[led], ledLevels[led]);
}

std::unique_ptr<juce::AccessibilityHandler> OruLedBank::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyTextValue> ([this] { return getReadingText(); }) });
}
} // namespace veranto
