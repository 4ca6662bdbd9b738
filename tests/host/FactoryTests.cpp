// The module's VST3 factory read directly, as a host scanner does: exports, class information
// and the class IDs derived from the manufacturer and plug-in codes.
#include <gtest/gtest.h>

#include <map>

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#if JUCE_WINDOWS
# include <windows.h>
#else
# include <dlfcn.h>
#endif

namespace
{
using namespace Steinberg;

#if JUCE_WINDOWS
// The Windows exports a scanner looks for: the factory getter plus the hooks it calls when it
// loads and unloads the library.
const char* const entryPointNames[] = { "GetPluginFactory", "InitDll", "ExitDll" };
#else
// On Linux the load hook takes the library handle and the unload hook takes nothing; Module calls
// them with exactly these signatures.
const char* const entryPointNames[] = { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
#endif

// The shared library inside the bundle, in this platform's x86_64 folder. Both Module and
// ConnectedPlugin load it from here.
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
    // The last two words are the same in every class ID. Only the first two differ between the
    // component and the controller.
    const uint32 words[] = { w1, w2, 0x56656c6d /* "Velm" */, 0x5672616e /* "Vran" */ };
    std::array<uint8, 16> bytes {};
    // Each word is written most significant byte first, so w1 = 0xABCDEF01 gives the bytes AB CD
    // EF 01 at positions 0 to 3.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t) (w * 4 + b)] = (uint8) (words[w] >> (24 - 8 * b));
#if JUCE_WINDOWS
    // COM order reverses the first word and each half of the second word. AB CD EF 01 becomes 01
    // EF CD AB, and for w2 = 0x9182FAEB the bytes 91 82 FA EB become 82 91 EB FA. The last two
    // words stay big-endian.
    std::reverse (bytes.begin(), bytes.begin() + 4);
    std::reverse (bytes.begin() + 4, bytes.begin() + 6);
    std::reverse (bytes.begin() + 6, bytes.begin() + 8);
#endif
    return bytes;
}

// Copies the TUID into a value array, so that EXPECT_EQ compares all 16 bytes and prints them when
// they differ.
std::array<uint8, 16> toBytes (const TUID id)
{
    std::array<uint8, 16> bytes {};
    std::memcpy (bytes.data(), id, 16);
    return bytes;
}

// Holds one load of the module for the length of a test. The constructor loads the library, runs
// its entry hook and fetches the factory; the destructor undoes these steps in reverse order.
class Module
{
public:
    Module()
    {
#if JUCE_WINDOWS
        handle = LoadLibraryW (moduleFile().getFullPathName().toWideCharPointer());
        // If loading fails, both handle and factory stay null. Tests check one of them before
        // going on.
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*)()> (symbol ("InitDll"));
        exitFn = reinterpret_cast<bool (*)()> (symbol ("ExitDll"));
        // The factory is fetched only after the entry hook returns true. A missing or failing hook
        // leaves factory null.
        const bool entered = entry != nullptr && entry();
#else
        // RTLD_NOW resolves every symbol at load time, so an unresolved import fails here and not
        // on its first call.
        handle = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        const bool entered = entry != nullptr && entry (handle);
#endif
        // Looked up through symbol(), so one line serves both platforms.
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (symbol ("GetPluginFactory"));
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~Module()
    {
        // The factory reference is released first, while the module is still loaded.
        if (factory != nullptr)
            factory->release();
        // The exit hook runs only when a factory was obtained, which means the entry hook returned
        // true. This keeps entry and exit paired.
        if (exitFn != nullptr && factory != nullptr)
            exitFn();
        // The library is unloaded last, after every call into it has finished.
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

    // Call this right after a failed load. dlerror reports the last error and clears it;
    // GetLastError returns the thread's most recent code.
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
    // Set whenever the library loads and exports the hook, even when the entry hook then fails.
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

    // The component and its controller. The loop below expects them in that order.
    ASSERT_EQ (m.factory->countClasses(), 2);

    // The version-2 factory interface gives per-class category, sub-categories, vendor and
    // version. It is released at the end of the test.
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

    // The class indexes must match the order of expected: index 0 is the component, index 1 is the
    // controller.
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
        // Only the prefix is checked, so the test does not depend on which SDK version the build
        // uses.
        EXPECT_TRUE (juce::String (c.sdkVersion).startsWith ("VST 3.")) << c.sdkVersion;
    }
    factory2->release();
}

namespace
{
// The component and its edit controller as a host makes them: created from the factory,
// initialised and connected to each other.
class ConnectedPlugin
{
public:
    // Construction stops at the first step that fails and connected stays false. The destructor
    // still terminates and releases whatever was created.
    ConnectedPlugin()
    {
        if (module.factory == nullptr)
            return;
        component = static_cast<Vst::IComponent*> (create ("Audio Module Class", Vst::IComponent::iid));
        controller =
            static_cast<Vst::IEditController*> (create ("Component Controller Class", Vst::IEditController::iid));
        if (component == nullptr || controller == nullptr || component->initialize (nullptr) != kResultOk
            || controller->initialize (nullptr) != kResultOk
            || component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint) != kResultOk
            || controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint) != kResultOk)
            return;
        // Both directions are connected, as a host does, so messages can pass from the component
        // to the controller and back.
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }

    // Teardown reverses setup. It disconnects both directions, releases the connection points,
    // then terminates and releases the controller before the component. The module member was
    // declared first, so it is destroyed last, and the library is unloaded only after these
    // objects are gone.
    ~ConnectedPlugin()
    {
        if (connected)
        {
            controllerPoint->disconnect (componentPoint);
            componentPoint->disconnect (controllerPoint);
        }
        // Each connection point is its own reference from queryInterface, so it is released
        // separately from its object.
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    // The controller's unit information, or null; the caller releases it.
    Vst::IUnitInfo* units() const
    {
        // The controller is queried only when connected, so the unit information comes from a
        // fully set-up pair.
        Vst::IUnitInfo* info = nullptr;
        return connected && controller->queryInterface (Vst::IUnitInfo::iid, (void**) &info) == kResultOk ? info
                                                                                                          : nullptr;
    }

    Module module;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool connected = false;

private:
    // Returns the first class whose category matches exactly, created with the requested
    // interface. It returns null if no class matches or creation fails, and the caller casts the
    // result to the interface it asked for.
    FUnknown* create (const char* category, const TUID iid) const
    {
        for (int i = 0; i < module.factory->countClasses(); ++i)
        {
            PClassInfo c;
            void* object = nullptr;
            if (module.factory->getClassInfo (i, &c) == kResultOk && std::strcmp (c.category, category) == 0
                && module.factory->createInstance (c.cid, iid, &object) == kResultOk)
                return static_cast<FUnknown*> (object);
        }
        return nullptr;
    }
};

juce::String fromString128 (const Vst::String128 text)
{
    // String128 holds UTF-16 text ending in a zero, and the conversion reads up to that
    // terminator.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

// As a validator sees the program list: through the edit controller's unit information, with the
// component and the controller connected (the framework's host reads names only for plug-ins
// with several programs).
TEST (Factory, TheOneProgramIsNamedDefault)
{
    ConnectedPlugin plugin;
    ASSERT_TRUE (plugin.connected);
    // units() hands back a reference that the test releases at the end.
    auto* units = plugin.units();
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name {};
    // The program is looked up by the list's own ID, not by its index 0.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (fromString128 (name), "Default");
    units->release();
}

// The folders a VST3 host shows: one unit per group under the root, each parameter in its group's
// unit (BYPASS and the host bypass in the root), with the parameter IDs and order of the build
// before the groups (the IDs hash the parameter IDs; hosts store them with automation).
TEST (Factory, ParametersSitInTheUnitsOfTheirGroups)
{
    ConnectedPlugin plugin;
    ASSERT_TRUE (plugin.connected);
    auto* units = plugin.units();
    ASSERT_NE (units, nullptr);

    const char* const groupNames[] = { "Gain", "Source and Filters", "Tone", "Compressor" };
    // One root unit plus one unit for each group.
    ASSERT_EQ (units->getUnitCount(), 1 + (int32) std::size (groupNames));
    std::map<Vst::UnitID, juce::String> unitNames;
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        Vst::UnitInfo info {};
        // The test requires kResultTrue here exactly, not merely a success code.
        ASSERT_EQ (units->getUnitInfo (i, info), kResultTrue);
        // Index 0 is the root unit, which has no parent. The group units follow in the order of
        // groupNames.
        if (i == 0)
        {
            EXPECT_EQ (info.id, Vst::kRootUnitId);
            EXPECT_EQ (info.parentUnitId, Vst::kNoParentUnitId);
            continue;
        }
        EXPECT_EQ (fromString128 (info.name), groupNames[i - 1]);
        EXPECT_NE (info.id, Vst::kRootUnitId);
        EXPECT_EQ (info.parentUnitId, Vst::kRootUnitId);
        EXPECT_EQ (info.programListId, Vst::kNoProgramListId);
        // Maps each unit ID to its name, so that each parameter's unit can be named below.
        unitNames[info.id] = fromString128 (info.name);
    }
    units->release();
    // A duplicate unit ID would overwrite an entry and leave fewer than four names in the map.
    ASSERT_EQ (unitNames.size(), std::size (groupNames)) << "unit IDs are distinct";
    // Parameters that sit in the root unit are looked up under this name.
    unitNames[Vst::kRootUnitId] = "(root)";

    struct Expected
    {
        Vst::ParamID id; // as the build before the groups gave them
        const char* title;
        const char* unit;
    };
    const Expected expected[] = {
        { 1974165736u, "Bypass", "(root)" },
        { 538763865u, "In Gain", "Gain" },
        { 866227696u, "Out Gain", "Gain" },
        { 1786308176u, "Input Source", "Source and Filters" },
        { 1197908272u, "HPF", "Source and Filters" },
        { 410541364u, "LPF", "Source and Filters" },
        { 1998789342u, "Cuerpo", "Tone" },
        { 119084548u, "Madera", "Tone" },
        { 2163445u, "Foco", "Tone" },
        { 1967502902u, "Brillo", "Tone" },
        { 1389203636u, "Compresor", "Compressor" },
        { 1333640054u, "Comp Routing", "Compressor" },
        { 0x62797073u /* 'byps' */, "Bypass", "(root)" },
    };
    // Twelve plug-in parameters plus the host bypass, in the order of expected.
    ASSERT_EQ (plugin.controller->getParameterCount(), (int32) std::size (expected));
    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin.controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.id, expected[i].id);
        EXPECT_EQ (fromString128 (info.title), expected[i].title);
        // An unknown unitId has no entry. operator[] then inserts an empty name, and the
        // comparison fails.
        EXPECT_EQ (unitNames[info.unitId], expected[i].unit);
    }
    // The host bypass is the last parameter in the list.
    Vst::ParameterInfo last {};
    ASSERT_EQ (plugin.controller->getParameterInfo (plugin.controller->getParameterCount() - 1, last), kResultOk);
    EXPECT_NE (last.flags & Vst::ParameterInfo::kIsBypass, 0) << "the host bypass stays the VST3 bypass";
}
