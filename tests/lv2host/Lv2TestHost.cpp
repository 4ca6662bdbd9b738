/*
 * Implements the test host on lilv. The constructor loads every LV2 bundle lilv can find and picks
 * the plug-in by URI. It then instantiates it with URID mapping, an options list carrying the
 * announced maximum block length, and the bounded-block-length feature. It wires control and atom
 * ports once and activates the instance. run() wires the audio ports on each call; restore() and
 * saved() call the plug-in's state interface directly through small context structs and
 * captureless callbacks; savePreset() and loadPreset() go through lilv's state files, with port
 * values read from and written to the shared controls vector. The other methods use instance and
 * state without checking them, so they need error() to be empty first.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstring>

namespace veranto::test
{
namespace
{
// Room for each atom port's buffer. The buffers are vectors of 8-byte words, so this is 8,192
// elements each.
constexpr std::size_t atomBufferBytes = 64 * 1024;

// Filled by the store callback in saved(); found records whether the plug-in stored anything under
// the state key at all.
struct Store
{
    LV2_URID key;
    std::string value;
    bool found = false;
};

// Context for the retrieve callback in restore(). text points at the caller's string, so it is
// only good for the length of that call.
struct Retrieve
{
    LV2_URID key, stringType;
    const std::string* text;
};
} // namespace

// Ids are handed out in order of first request. Because uris starts with one empty entry, the
// first URI mapped gets 1 and 0 is never given out; mapping the same URI again returns the id from
// ids.
LV2_URID Lv2TestHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& self = *static_cast<Lv2TestHost*> (handle);
    const auto [it, inserted] = self.ids.emplace (uri, (LV2_URID) self.uris.size());
    if (inserted)
        self.uris.emplace_back (uri);
    return it->second;
}

const char* Lv2TestHost::unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    auto& self = *static_cast<Lv2TestHost*> (handle);
    // Id 0 and ids never handed out unmap to nullptr.
    return urid > 0 && urid < self.uris.size() ? self.uris[urid].c_str() : nullptr;
}

Lv2TestHost::Lv2TestHost (const char* pluginUri, std::int64_t maxBlockLength, double sampleRate)
    : stateKey (std::string (pluginUri) + ":StateString")
    , announced (maxBlockLength)
    , announcedInt ((std::int32_t) maxBlockLength)
{
    world = lilv_world_new();
    lilv_world_load_all (world);
    auto* uriNode = lilv_new_uri (world, pluginUri);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        problem = std::string ("no plug-in ") + pluginUri + " on LV2_PATH";
        return;
    }

    // True when the value does not survive narrowing to 32 bits. 2147483647 fits and goes out as
    // an atom:Int, while 1 << 40 narrows to 0, differs, and goes out as an atom:Long.
    const bool asLong = maxBlockLength != (std::int64_t) announcedInt;
    // The list ends with an all-zero entry, which is how the options feature marks its end.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength),
          asLong ? (std::uint32_t) sizeof (announced) : (std::uint32_t) sizeof (announcedInt),
          map (asLong ? LV2_ATOM__Long : LV2_ATOM__Int),
          asLong ? (const void*) &announced : (const void*) &announcedInt },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapping { LV2_URID__map, &mapFeature }, unmapping { LV2_URID__unmap, &unmapFeature },
        optionsFeature { LV2_OPTIONS__options, (void*) options }, bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapping, &unmapping, &optionsFeature, &bounded, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        problem = "the plug-in did not instantiate";
        return;
    }
    // A missing state interface is recorded, but construction goes on so the ports still get
    // wired.
    state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        problem = "the plug-in has no state interface";

    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* enabledDesignation = lilv_new_uri (world, LV2_CORE__enabled);
    auto* designationPredicate = lilv_new_uri (world, LV2_CORE__designation);

    const auto ports = lilv_plugin_get_num_ports (plugin);
    // One float per port, so a port's index is its slot. The vector is not resized after the ports
    // are connected, so the pointers handed to the plug-in stay put.
    controls.assign (ports, 0.0f);
    atomIn.assign (atomBufferBytes / 8, 0);
    atomOut.assign (atomBufferBytes / 8, 0);
    // The input sequence is left empty: its size covers only the sequence body header, so the
    // plug-in sees no events.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
    sequence->atom.type = map (LV2_ATOM__Sequence);
    sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
    chunkType = map (LV2_ATOM__Chunk);

    for (std::uint32_t i = 0; i < ports; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        // Audio ports are only recorded here because run() connects them. Ports of any other class
        // stay unconnected.
        if (lilv_port_is_a (plugin, port, audioClass))
            (input ? audioIn : audioOut).push_back (i);
        else if (lilv_port_is_a (plugin, port, atomClass))
            lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            // Only inputs take their default value; outputs start at 0.
            if (input && defaultValue != nullptr)
                controls[i] = lilv_node_as_float (defaultValue);
            if (auto* designation = lilv_port_get (plugin, port, designationPredicate))
            {
                // A port designated as "enabled" is forced to 1 whatever its default, so the
                // instance processes rather than staying off.
                if (lilv_node_equals (designation, enabledDesignation))
                    controls[i] = 1.0f;
                lilv_node_free (designation);
            }
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    }
    for (auto* node : { audioClass, controlClass, atomClass, inputClass, enabledDesignation, designationPredicate })
        lilv_node_free (node);

    // Activation still happens after this problem is recorded, because the instance exists.
    if (audioIn.size() != 2 || audioOut.size() != 2)
        problem = "expected two audio inputs and two outputs";
    lilv_instance_activate (instance);
}

Lv2TestHost::~Lv2TestHost()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    lilv_world_free (world);
}

void Lv2TestHost::run (const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t n)
{
    // The ports are reconnected on every call, so each call may pass different buffers. Passing
    // the same pointer as input and output gives in-place processing.
    lilv_instance_connect_port (instance, audioIn[0], const_cast<float*> (inLeft));
    lilv_instance_connect_port (instance, audioIn[1], const_cast<float*> (inRight));
    lilv_instance_connect_port (instance, audioOut[0], outLeft);
    lilv_instance_connect_port (instance, audioOut[1], outRight);
    // The output sequence (nothing here allocates: the host's own calls are counted with the plug-in's): the room the plug-in may write into.
    auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
    out->type = chunkType;
    // Capacity in bytes after the atom header: 65,536 - 8 = 65,528.
    out->size = (std::uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    lilv_instance_run (instance, n);
}

LV2_State_Status Lv2TestHost::restore (const std::string& text)
{
    // Any other key gets nullptr from the callback. The size counts the zero byte, so a
    // 3-character text is handed over as 4 bytes.
    Retrieve context { map (stateKey.c_str()), map (LV2_ATOM__String), &text };
    const auto retrieve = [] (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                              std::uint32_t* flags) -> const void*
    {
        const auto& c = *static_cast<const Retrieve*> (handle);
        if (key != c.key)
            return nullptr;
        *size = c.text->size() + 1;
        *type = c.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return c.text->c_str();
    };
    // Flags 0 and no features: the restore sees only the retrieve callback.
    return state->restore (lilv_instance_get_handle (instance), retrieve, &context, 0, nullptr);
}

std::string Lv2TestHost::saved()
{
    // A key the plug-in never stored, or stored with size 0, leaves found false and the result
    // "(nothing stored)".
    Store context { map (stateKey.c_str()), {} };
    const auto store = [] (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                           std::uint32_t, std::uint32_t) -> LV2_State_Status
    {
        auto& c = *static_cast<Store*> (handle);
        if (key == c.key && size > 0)
        {
            c.value.assign (static_cast<const char*> (value), size - 1); // without its zero byte
            c.found = true;
        }
        return LV2_STATE_SUCCESS;
    };
    state->save (lilv_instance_get_handle (instance), store, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                 nullptr);
    return context.found ? context.value : "(nothing stored)";
}

std::string Lv2TestHost::savePreset (const std::string& folder)
{
    // lilv asks for each port by symbol; the value returned is the port's current slot in
    // controls, and unknown symbols get nullptr.
    const auto portValue = [] (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type) -> const void*
    {
        auto& host = *static_cast<Lv2TestHost*> (self);
        auto* node = lilv_new_string (host.world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, node);
        lilv_node_free (node);
        if (port == nullptr)
            return nullptr;
        const auto index = lilv_port_get_index (host.plugin, port);
        *size = sizeof (float);
        *type = host.map (LV2_ATOM__Float);
        return &host.controls[index];
    };
    auto* snapshot =
        lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr, folder.c_str(),
                                      portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    lilv_state_set_label (snapshot, "Test preset");
    const auto status =
        lilv_state_save (world, &mapFeature, &unmapFeature, snapshot, nullptr, folder.c_str(), "preset.ttl");
    lilv_state_free (snapshot);
    // lilv_state_save reports success as 0; any failure gives an empty path.
    return status == 0 ? folder + "/preset.ttl" : std::string();
}

bool Lv2TestHost::loadPreset (const std::string& path)
{
    // Only an unreadable file makes this return false. The plug-in's own restore status is not
    // seen here, so callers check the result through saved().
    auto* preset = lilv_state_new_from_file (world, &mapFeature, nullptr, path.c_str());
    if (preset == nullptr)
        return false;
    const auto setPort = [] (const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type)
    {
        auto& host = *static_cast<Lv2TestHost*> (self);
        auto* node = lilv_new_string (host.world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, node);
        lilv_node_free (node);
        // Only values that are a float in size and in type reach a control; others are skipped.
        if (port != nullptr && size == sizeof (float) && type == host.map (LV2_ATOM__Float))
            std::memcpy (&host.controls[lilv_port_get_index (host.plugin, port)], value, sizeof (float));
    };
    lilv_state_restore (preset, instance, setPort, this, 0, nullptr);
    lilv_state_free (preset);
    return true;
}
} // namespace veranto::test
