/*
 * Creates the text table in the constructor and gives the effect code as default component type.
 */
#include "plugin/PluginDefinition.h"

#include "Util/TextTable.h"

PluginDefinition::PluginDefinition() : m_pTextTable(new Util::TextTable) {}

PluginDefinition::~PluginDefinition() = default;

uint32_t PluginDefinition::GetComponentType() const
{
    return FourCharCode("aufx");
}
