// The Windows module's editor opened through the VST3 wrapper, as a Windows host opens it, while
// the instance keeps processing; and the panel it draws, read back from its window, against the
// Linux build's picture of the same panel. Under Wine it needs a display (scripts/test-windows.sh
// runs the tests under Xvfb).
#include "PluginHost.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace veranto;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (VERANTO_VST3_BUNDLE), 48000.0, 256, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 256);
    return plugin;
}

// How far two pictures of one size are apart, by pixel: a pixel's difference is the largest of
// its three colour channels' differences (0..255).
struct PictureDifference
{
    double meanLevels = 0.0; // mean difference per channel, over the whole picture
    double shareVisible = 0.0; // of the pixels that differ visibly
    int worstSquare = 0; // the most visibly differing pixels in any square

    static constexpr int visibleLevels = 32; // a clear step, not the rounding of an edge's blend
    // Squares on a grid of half their side, so that any patch of up to half a side lies whole in
    // one of them; 16 px is about the size of a knob's pointer or a lamp at the default width.
    static constexpr int squareSize = 16;

    juce::String describe() const
    {
        return "mean " + juce::String (meanLevels, 3) + " levels, " + juce::String (100.0 * shareVisible, 4)
               + " % of pixels more than " + juce::String (visibleLevels) + " levels apart, at most "
               + juce::String (worstSquare) + " of them in one " + juce::String (squareSize) + " px square";
    }
};

juce::Colour pixelAt (const window_pixels::Capture& capture, int x, int y)
{
    return juce::Colour ((juce::uint32) capture.pixels[(size_t) (y * capture.width + x)] | 0xff000000u);
}

// The difference, and a picture of it (brighter where the two differ more) for a look after a failure.
PictureDifference compare (const window_pixels::Capture& drawn, const juce::Image& reference, juce::Image& map)
{
    const int width = drawn.width, height = drawn.height;
    constexpr int cell = PictureDifference::squareSize / 2;
    const int cellsAcross = (width + cell - 1) / cell, cellsDown = (height + cell - 1) / cell;
    std::vector<int> cells ((size_t) (cellsAcross * cellsDown), 0);
    map = juce::Image (juce::Image::RGB, width, height, true);

    double sum = 0.0;
    int visible = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto a = pixelAt (drawn, x, y);
            const auto b = reference.getPixelAt (x, y);
            const int dr = std::abs ((int) a.getRed() - (int) b.getRed());
            const int dg = std::abs ((int) a.getGreen() - (int) b.getGreen());
            const int db = std::abs ((int) a.getBlue() - (int) b.getBlue());
            const int d = std::max ({ dr, dg, db });
            sum += dr + dg + db;
            map.setPixelAt (x, y, juce::Colour::greyLevel (std::min (1.0f, 4.0f * (float) d / 255.0f)));
            if (d > PictureDifference::visibleLevels)
            {
                ++visible;
                ++cells[(size_t) ((y / cell) * cellsAcross + x / cell)];
            }
        }

    PictureDifference result;
    const double pixels = (double) width * height;
    result.meanLevels = sum / (3.0 * pixels);
    result.shareVisible = visible / pixels;
    const auto cellAt = [&] (int cx, int cy)
    { return cx < cellsAcross && cy < cellsDown ? cells[(size_t) (cy * cellsAcross + cx)] : 0; };
    for (int cy = 0; cy < cellsDown; ++cy)
        for (int cx = 0; cx < cellsAcross; ++cx)
            result.worstSquare = std::max (result.worstSquare, cellAt (cx, cy) + cellAt (cx + 1, cy)
                                                                   + cellAt (cx, cy + 1) + cellAt (cx + 1, cy + 1));
    return result;
}

// The window's pixels once two readings a little apart agree: the editor has painted and its
// timer has nothing more to change. Empty if they cannot be read.
window_pixels::Capture settledPixels (juce::Component& window)
{
    window_pixels::Capture previous;
    for (int reading = 0; reading < 20; ++reading)
    {
        PluginHost::pumpMessages (300);
        auto capture = window_pixels::captureClientArea (window.getPeer()->getNativeHandle());
        if (capture.pixels.empty()
            || (capture.width == previous.width && capture.height == previous.height
                && capture.pixels == previous.pixels))
            return capture;
        previous = std::move (capture);
    }
    return previous;
}

juce::Image toImage (const window_pixels::Capture& capture)
{
    juce::Image image (juce::Image::RGB, capture.width, capture.height, false);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            image.setPixelAt (x, y, pixelAt (capture, x, y));
    return image;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile(); // a file stream appends
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
}
} // namespace

TEST (HostEditorWindows, OpensAtTheDefaultSizeAndClosesWhileProcessing)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    // A second instance that never shows an editor: the editor's coming and going must not change
    // a single sample of what the first one processes.
    auto twin = loadPrepared();
    ASSERT_NE (twin, nullptr);

    juce::AudioBuffer<float> buffer (2, 256), twinBuffer (2, 256);
    juce::MidiBuffer midi;
    const auto processSomeBlocks = [&]
    {
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * 256 + i)));
            twinBuffer.makeCopyOf (buffer);
            plugin->processBlock (buffer, midi);
            twin->processBlock (twinBuffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const float sample = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (sample));
                    ASSERT_EQ (sample, twinBuffer.getSample (ch, i))
                        << "block " << block << ", channel " << ch << ", sample " << i;
                    peak = std::max (peak, std::abs (sample));
                }
        }
        // The default settings pass the half-scale sine on at about its level.
        EXPECT_GT (peak, 0.1f);
    };

    // Twice: the second editor is built after the first one's update check and timers are gone.
    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE ("editor " + std::to_string (open));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        PluginHost::pumpMessages (300);
        EXPECT_EQ (editor->getWidth(), 650);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 4.0 / 3.0, 0.01);

        processSomeBlocks();
        editor.reset(); // deleted while on the desktop, as hosts do
        PluginHost::pumpMessages (50);
    }
    processSomeBlocks();
    plugin->releaseResources();
    twin->releaseResources();
}

// The panel as the Windows module draws it in its own window, read back with GDI, against the
// Linux build's picture of the default panel at the default size (veranto-snapshot). Both builds
// draw the same pictures and shapes with the same framework; the panel's legends are part of its
// pictures, so neither system's fonts come in. Measured: the shapes agree exactly, and the wood
// differs by one or two levels almost everywhere (each build's picture decoder rounds its own
// way), a mean of 0.57 levels. A knob's pointer 11 degrees off, a lamp left out, a lever 3 px
// aside each put 120 to 170 pixels (0.04-0.05 %) more than 32 levels apart, 60 to 120 of them in
// one square; the panel 1 px aside or 1 % too large moves the mean by 6 to 15 levels.
TEST (HostEditorWindows, DrawsThePanelAsTheLinuxBuildDoes)
{
    const juce::File referenceFile (VERANTO_LINUX_PANEL_REFERENCE);
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();

    auto plugin = loadPrepared(); // nothing is processed: the meters stay dark, as in the reference
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The host's window holds the plug-in's: any part the plug-in leaves undrawn shows up.
    const auto drawn = settledPixels (*editor);
    editor.reset(); // deleted while on the desktop, as hosts do
    PluginHost::pumpMessages (50);

    ASSERT_FALSE (drawn.pixels.empty()) << "the window's pixels could not be read";
    ASSERT_EQ (drawn.width, reference.getWidth());
    ASSERT_EQ (drawn.height, reference.getHeight());

    juce::Image map;
    const auto difference = compare (drawn, reference, map);
    const juce::File out (VERANTO_WINDOWS_TEST_OUTPUT);
    writePng (toImage (drawn), out.getChildFile ("panel-windows.png"));
    writePng (map, out.getChildFile ("panel-difference.png"));
    std::printf ("panel against %s: %s\n", referenceFile.getFileName().toRawUTF8(), difference.describe().toRawUTF8());

    // Room for rounding over the whole panel and for a few edges blended differently (antialiasing
    // of text or curves), none for a control or lamp drawn wrong, moved or missing.
    SCOPED_TRACE (difference.describe().toStdString() + "; pictures in " + out.getFullPathName().toStdString());
    EXPECT_LT (difference.meanLevels, 1.5);
    EXPECT_LE (difference.shareVisible, 0.0002);
    EXPECT_LE (difference.worstSquare, 16);
}
