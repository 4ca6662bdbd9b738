#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
# include <dlfcn.h>
#endif

int main (int argc, char** argv)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework loads the X library when a window opens and unloads it at shutdown, taking
    // along the globals through which the library still holds its input-method and locale data:
    // the leak checker would report all of it. Kept loaded, the library keeps its roots.
    dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
#endif

    // Parameter attachments, timers and posted calls need the message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
