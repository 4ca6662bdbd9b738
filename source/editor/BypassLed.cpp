/*
 * Steps the bypass lamp's glow level and paints the lamp at that level.
 */
#include "editor/BypassLed.h"

#include "editor/DrawLed.h"

bool BypassLed::updateFade()
{
    const float target = bypassed ? 1.0f : 0.0f;
    const float before = glow;

    // Rises to 1 at once; falls 1, 0.63, 0.26, then clamps to 0.
    if (target > glow)
        glow = 1.0f;
    else if (target < glow)
        glow = juce::jmax (0.0f, glow - 0.3703704f);

    return glow != before;
}

void BypassLed::paint (juce::Graphics& g)
{
    drawLed (g, { (float) getWidth() * 0.5f, (float) getHeight() * 0.5f }, 25.0f,
             juce::Colour (0xffce0a03), juce::Colour (0xff05c549), glow);
}
