// The module's VST3 factory read directly, as a host scanner does: exports, class information
// and the class IDs derived from the manufacturer and plug-in codes.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
using namespace Steinberg;

#if JUCE_WINDOWS
const char* const entryPointNames[] = { "GetPluginFactory", "InitDll", "ExitDll" };
#else
const char* const entryPointNames[] = { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
#endif

juce::File moduleFile()
{
    const juce::File bundle { VERANTO_VST3_BUNDLE };
#if JUCE_WINDOWS
    return bundle.getChildFile ("Contents/x86_64-win/ORU Veranto.vst3");
#else
    return bundle.getChildFile ("Contents/x86_64-linux/ORU Veranto.so");
#endif
}

// The four 32-bit words from which the framework builds every class ID; on Linux they are
// stored big-endian, on Windows in COM GUID order (the first word and both halves of the
// second little-endian).
std::array<uint8, 16> classIdBytes (uint32 w1, uint32 w2)
{
    const uint32 words[] = { w1, w2, 0x56656c6d /* "Velm" */, 0x5672616e /* "Vran" */ };
    std::array<uint8, 16> bytes {};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t) (w * 4 + b)] = (uint8) (words[w] >> (24 - 8 * b));
#if JUCE_WINDOWS
    std::reverse (bytes.begin(), bytes.begin() + 4);
    std::reverse (bytes.begin() + 4, bytes.begin() + 6);
    std::reverse (bytes.begin() + 6, bytes.begin() + 8);
#endif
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
#if JUCE_WINDOWS
        handle = LoadLibraryW (moduleFile().getFullPathName().toWideCharPointer());
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*)()> (symbol ("InitDll"));
        exitFn = reinterpret_cast<bool (*)()> (symbol ("ExitDll"));
        const bool entered = entry != nullptr && entry();
#else
        handle = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        const bool entered = entry != nullptr && entry (handle);
#endif
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (symbol ("GetPluginFactory"));
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (exitFn != nullptr && factory != nullptr)
            exitFn();
        if (handle != nullptr)
        {
#if JUCE_WINDOWS
            FreeLibrary (handle);
#else
            dlclose (handle);
#endif
        }
    }

    void* symbol (const char* name) const
    {
#if JUCE_WINDOWS
        return reinterpret_cast<void*> (GetProcAddress (handle, name));
#else
        return dlsym (handle, name);
#endif
    }

    static std::string loadError()
    {
#if JUCE_WINDOWS
        return "LoadLibrary error " + std::to_string (GetLastError());
#else
        const char* e = dlerror();
        return e != nullptr ? e : "";
#endif
    }

#if JUCE_WINDOWS
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    bool (*exitFn)() = nullptr;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST (Factory, ExportsTheEntryPoints)
{
    Module m;
    ASSERT_NE (m.handle, nullptr) << Module::loadError();
    for (auto* name : entryPointNames)
        EXPECT_NE (m.symbol (name), nullptr) << name;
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

// As a validator sees the program list: through the edit controller's unit information, with the
// component and the controller connected (the framework's host reads names only for plug-ins
// with several programs).
TEST (Factory, TheOneProgramIsNamedDefault)
{
    Module m;
    ASSERT_NE (m.factory, nullptr);

    auto create = [&] (const char* category, const TUID iid) -> FUnknown*
    {
        for (int i = 0; i < m.factory->countClasses(); ++i)
        {
            PClassInfo c;
            void* object = nullptr;
            if (m.factory->getClassInfo (i, &c) == kResultOk && std::strcmp (c.category, category) == 0
                && m.factory->createInstance (c.cid, iid, &object) == kResultOk)
                return static_cast<FUnknown*> (object);
        }
        return nullptr;
    };

    auto* component = static_cast<Vst::IComponent*> (create ("Audio Module Class", Vst::IComponent::iid));
    auto* controller = static_cast<Vst::IEditController*> (create ("Component Controller Class", Vst::IEditController::iid));
    ASSERT_TRUE (component != nullptr && controller != nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint), kResultOk);
    ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint), kResultOk);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (controller->queryInterface (Vst::IUnitInfo::iid, (void**) &units), kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");

    units->release();
    controllerPoint->disconnect (componentPoint);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
}
