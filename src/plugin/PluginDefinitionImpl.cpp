/*
 * Loads the resource archive while the definition is constructed, then answers the class
 * identifier getters with pointers into one constant table. The table lives as long as the module,
 * so a caller copies the 16 bytes and frees nothing.
 */
#include "plugin/PluginDefinitionImpl.h"

#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "Util/SpecialFolders.h"

namespace
{
// The three class identifiers differ only in their fourth byte.
constexpr uint8_t kClassIds[3][16] = {
    {0x5d, 0x3a, 0xc8, 0xc1, 0x9e, 0x17, 0x4b, 0x62, 0xa0, 0xf4, 0x2b, 0x8e, 0x61, 0xd9, 0x07, 0xc5},
    {0x5d, 0x3a, 0xc8, 0xc2, 0x9e, 0x17, 0x4b, 0x62, 0xa0, 0xf4, 0x2b, 0x8e, 0x61, 0xd9, 0x07, 0xc5},
    {0x5d, 0x3a, 0xc8, 0xc3, 0x9e, 0x17, 0x4b, 0x62, 0xa0, 0xf4, 0x2b, 0x8e, 0x61, 0xd9, 0x07, 0xc5},
};
} // namespace

PluginDefinitionImpl::PluginDefinitionImpl()
{
    Util::ResourceArchive::Get().Load(FolderPath(Util::GetModuleFolder(String(), 0, true)));
}

const uint8_t* PluginDefinitionImpl::GetClassIdA() const
{
    return kClassIds[0];
}

const uint8_t* PluginDefinitionImpl::GetClassIdB() const
{
    return kClassIds[1];
}

const uint8_t* PluginDefinitionImpl::GetClassIdC() const
{
    return kClassIds[2];
}
