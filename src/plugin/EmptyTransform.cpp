/*
 * Hands the same plug-in to the base and the set.
 */
#include "plugin/EmptyTransform.h"

#include "plugin/Plugin.h"

namespace DSP
{
EmptyTransform::EmptyTransform(Plugin* pPlugin) : TransformBase(pPlugin), m_set(pPlugin) {}
} // namespace DSP
