/*
 * Decides whether a host's state block may be loaded, checking only the plug-in's part of it.
 */
#include "processor/HostStateStream.h"

#include "processor/StateBlockCheck.h"
#include "processor/WrapperStateTrailer.h"

namespace veranto
{
bool HostStateStream::isLoadable (const void* block, std::size_t size) noexcept
{
    // An empty or oversized block is refused before its trailer is read.
    if (block == nullptr || size == 0 || size > maxBytes)
        return false;
    const auto pluginBytes = WrapperStateTrailer::pluginStateSize (block, size);
    return StateBlockCheck::isAcceptable (block, (int) pluginBytes);
}
} // namespace veranto
