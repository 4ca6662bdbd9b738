#include "editor/OruGlowBackdrop.h"

#include "common/ExactlyEqual.h"
#include "editor/OruPanelGeometry.h"

#include <cmath>
#include <cstring>

namespace veranto
{
namespace
{
bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
{
    return exactlyEqual (a.mat00, b.mat00) && exactlyEqual (a.mat01, b.mat01) && exactlyEqual (a.mat02, b.mat02)
           && exactlyEqual (a.mat10, b.mat10) && exactlyEqual (a.mat11, b.mat11) && exactlyEqual (a.mat12, b.mat12);
}

float scaleOf (const juce::AffineTransform& t) noexcept { return std::sqrt (std::abs (t.getDeterminant())); }

// The renderer copies an image without resampling only when its position is within 1/8 pixel
// above a whole pixel; a rounding error just below one would make it resample the whole image.
constexpr float wholePixelBias = 1.0f / 64;

// The device pixels that an area in design units touches.
juce::Rectangle<int> devicePixels (juce::Rectangle<int> area, const juce::AffineTransform& canvasToDevice) noexcept
{
    return area.toFloat().transformedBy (canvasToDevice).getSmallestIntegerContainer();
}

juce::Rectangle<float> panelBounds()
{
    return { 0.0f, 0.0f, (float) OruPanelGeometry::designWidth, (float) OruPanelGeometry::designHeight };
}
} // namespace

OruGlowBackdrop::OruGlowBackdrop (juce::Image frontPicture, juce::Image litPicture, juce::Rectangle<int> areaToCover)
    : front (std::move (frontPicture))
    , lit (std::move (litPicture))
    , area (areaToCover)
{
}

bool OruGlowBackdrop::paint (juce::Graphics& g, const juce::AffineTransform& canvasToDevice, float litOpacity)
{
    if (! front.isValid() || area.isEmpty() || ! covers (g, canvasToDevice))
        return false;

    if (scaledFront.isNull() || ! sameTransform (scaledFor, canvasToDevice))
        scaleFor (canvasToDevice);

    draw (g, scaledFront, canvasToDevice);
    if (litOpacity > 0.0f && scaledLit.isValid())
    {
        g.setOpacity (litOpacity);
        draw (g, scaledLit, canvasToDevice);
        g.setOpacity (1.0f);
    }
    return true;
}

bool OruGlowBackdrop::covers (const juce::Graphics& g, const juce::AffineTransform& canvasToDevice) const
{
    // The scaled pictures are only copied where g draws at the scale they were made for.
    const float expected = scaleOf (canvasToDevice);
    if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - expected) > 1e-5f * expected)
        return false;

    // The clip's bounds in design units hold every pixel g may draw on.
    const auto clip = g.getClipBounds();
    return ! clip.isEmpty()
           && devicePixels (area.expanded (margin), canvasToDevice).contains (devicePixels (clip, canvasToDevice));
}

void OruGlowBackdrop::scaleFor (const juce::AffineTransform& canvasToDevice)
{
    scaledFor = canvasToDevice;
    pixels = devicePixels (area.expanded (margin), canvasToDevice);
    ++scalings;
    scaledFront = scaled (front, canvasToDevice);
    scaledLit = scaled (lit, canvasToDevice);
}

juce::Image OruGlowBackdrop::scaled (const juce::Image& picture, const juce::AffineTransform& canvasToDevice) const
{
    if (! picture.isValid())
        return {};

    // Drawn as a repaint of the whole window draws it: in the window's own pixels (the
    // renderer's interpolation depends on where a pixel lies and where its row of the picture
    // begins), on whole rows of the panel. Only those rows of the image are ever touched.
    const auto panelPixels =
        devicePixels ({ 0, 0, OruPanelGeometry::designWidth, OruPanelGeometry::designHeight }, canvasToDevice);
    const auto rows = juce::Rectangle<int> (0, pixels.getY(), juce::jmax (pixels.getRight(), panelPixels.getRight()),
                                            pixels.getHeight());
    juce::Image window (juce::Image::ARGB, rows.getRight(), rows.getBottom(), false);
    {
        // Transparent first: where a pixel is only partly inside the panel (its edge, in a
        // window of another proportion), its alpha keeps what the panel covers.
        const juce::Image::BitmapData cleared (window, rows.getX(), rows.getY(), rows.getWidth(), rows.getHeight(),
                                               juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < cleared.height; ++y)
            std::memset (cleared.getLinePointer (y), 0, (size_t) (cleared.width * cleared.pixelStride));
    }
    {
        juce::Graphics g (window);
        g.reduceClipRegion (rows);
        g.addTransform (canvasToDevice);
        g.drawImage (picture, panelBounds(), juce::RectanglePlacement::stretchToFit);
    }

    juce::Image image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), false);
    const juce::Image::BitmapData from (window, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < to.height; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (to.width * to.pixelStride));
    return image;
}

void OruGlowBackdrop::draw (juce::Graphics& g, const juce::Image& scaled,
                            const juce::AffineTransform& canvasToDevice) const
{
    // From device pixels back to design units; g's own transform then lands it on whole pixels.
    g.drawImageTransformed (scaled, juce::AffineTransform::translation ((float) pixels.getX() + wholePixelBias,
                                                                        (float) pixels.getY() + wholePixelBias)
                                        .followedBy (canvasToDevice.inverted()));
}
} // namespace veranto
