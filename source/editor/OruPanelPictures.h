#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
namespace OruPanelPictures
{
// One of the embedded panel pictures by resource name ("front_panel_jpg", "selector_up_png", ...),
// from the framework's image cache; a null image when it is missing or unreadable.
juce::Image load (const char* resourceName);
} // namespace OruPanelPictures
} // namespace veranto
