/*
 * Decodes a named embedded resource through the framework's image cache, or gives a null image
 * when it is missing or empty.
 */
#include "editor/OruPanelPictures.h"

#include <BinaryData.h>

namespace veranto
{
juce::Image OruPanelPictures::load (const char* resourceName)
{
    int size = 0;
    if (const auto* data = VerantoBinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}
} // namespace veranto
