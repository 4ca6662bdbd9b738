/*
 * A row of LEDs at evenly spaced centres, each fading towards full or dark as the subclass's isLit
 * decides. updateLeds advances every level by the fade's fall since the last call and keeps a
 * cached look per LED. It returns whether any look changed, so a caller can repaint only then;
 * paint draws the cached looks. Screen readers read the bank as a progress bar whose value is
 * getReadingText.
 */
#include "editor/OruLedBank.h"

#include "editor/OruLedPainter.h"
#include "editor/OruReadOnlyTextValue.h"

namespace veranto
{
OruLedBank::OruLedBank (std::vector<OruLedColours> coloursToUse, juce::Point<float> firstCentreToUse,
                        juce::Point<float> stepToUse, float diameterToUse)
    : colours (std::move (coloursToUse))
    , firstCentre (firstCentreToUse)
    , step (stepToUse)
    , diameter (diameterToUse)
    , ledLevels (colours.size(), 0.0f)
{
    // Looks start at level 0 to match ledLevels, so the first update reports a change only where
    // an LED begins to light.
    for (size_t led = 0; led < colours.size(); ++led)
        ledLooks.push_back (OruLedLook::of (colours[led], 0.0f));
}

bool OruLedBank::updateLeds (double nowMs)
{
    const float fall = fade.fallSince (nowMs);

    bool changed = false;
    for (size_t led = 0; led < ledLevels.size(); ++led)
    {
        OruLedFade::step (ledLevels[led], isLit (led) ? 1.0f : 0.0f, fall);
        // The look is compared, not the level, so a level change too small to alter the look
        // reports no change.
        if (const auto look = OruLedLook::of (colours[led], ledLevels[led]); look != ledLooks[led])
        {
            ledLooks[led] = look;
            changed = true;
        }
    }
    return changed;
}

bool OruLedBank::isDark() const noexcept
{
    for (size_t led = 0; led < ledLevels.size(); ++led)
        if (ledLevels[led] > 0.0f || isLit (led))
            return false;
    return true;
}

void OruLedBank::paint (juce::Graphics& g)
{
    for (size_t led = 0; led < ledLooks.size(); ++led)
        OruLedPainter::paint (g, firstCentre + step * (float) led, diameter, ledLooks[led]);
}

std::unique_ptr<juce::AccessibilityHandler> OruLedBank::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces {
            std::make_unique<OruReadOnlyTextValue> ([this] { return getReadingText(); }) });
}
} // namespace veranto
