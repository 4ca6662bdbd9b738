// The module's VST3 factory read directly, as a host scanner does: exports, class information
// and the class IDs derived from the manufacturer and plug-in codes.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

namespace
{
using namespace Steinberg;

juce::File moduleFile()
{
    const juce::File bundle { VERANTO_VST3_BUNDLE };
    return bundle.getChildFile ("Contents/x86_64-linux/ORU Veranto.so");
}

// The four 32-bit words from which the framework builds every class ID; on Linux they are
// stored big-endian (on Windows the first two words take COM byte order).
std::array<uint8, 16> classIdBytes (uint32 w1, uint32 w2)
{
    const uint32 words[] = { w1, w2, 0x56656c6d /* "Velm" */, 0x5672616e /* "Vran" */ };
    std::array<uint8, 16> bytes {};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t) (w * 4 + b)] = (uint8) (words[w] >> (24 - 8 * b));
    return bytes;
}

std::array<uint8, 16> toBytes (const TUID id)
{
    std::array<uint8, 16> bytes {};
    std::memcpy (bytes.data(), id, 16);
    return bytes;
}

class Module
{
public:
    Module()
    {
        handle = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        if (entry != nullptr && getFactory != nullptr && entry (handle))
            factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (exitFn != nullptr && factory != nullptr)
            exitFn();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool (*exitFn)() = nullptr;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST (Factory, ExportsTheEntryPoints)
{
    Module m;
    ASSERT_NE (m.handle, nullptr) << dlerror();
    for (auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (m.handle, name), nullptr) << name;
}

TEST (Factory, ClassInformation)
{
    Module m;
    ASSERT_NE (m.factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (m.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Velmorand");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_TRUE ((info.flags & PFactoryInfo::kUnicode) != 0);

    ASSERT_EQ (m.factory->countClasses(), 2);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (m.factory->queryInterface (IPluginFactory2::iid, (void**) &factory2), kResultOk);
    ASSERT_NE (factory2, nullptr);

    const struct
    {
        const char* category;
        std::array<uint8, 16> cid;
    } expected[] = {
        { "Audio Module Class", classIdBytes (0xABCDEF01, 0x9182FAEB) },
        { "Component Controller Class", classIdBytes (0xABCDEF01, 0x1234ABCD) },
    };

    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), kResultOk);
        SCOPED_TRACE (c.category);
        EXPECT_STREQ (c.category, expected[i].category);
        EXPECT_EQ (toBytes (c.cid), expected[i].cid);
        EXPECT_STREQ (c.name, "ORU Veranto");
        EXPECT_STREQ (c.subCategories, "Fx|EQ");
        EXPECT_STREQ (c.vendor, "Velmorand");
        EXPECT_STREQ (c.version, "1.0.0");
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_EQ (c.cardinality, PClassInfo::kManyInstances);
        EXPECT_TRUE (juce::String (c.sdkVersion).startsWith ("VST 3.")) << c.sdkVersion;
    }
    factory2->release();
}
