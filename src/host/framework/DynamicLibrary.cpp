/*
 * Keeps one dlopen handle that doubles as the loaded flag: Load fills it, GetSymbol looks names up
 * in it, and Unload, which the destructor also runs, clears it so that a later Load can open the
 * path again.
 */
#include "host/framework/DynamicLibrary.h"

#include <dlfcn.h>

namespace Util
{
DynamicLibrary::DynamicLibrary(const FilePath& path) : m_strPath(path.GetString()) {}

// The handle stays behind, because two objects holding it would each close it.
DynamicLibrary::DynamicLibrary(const DynamicLibrary& other) : m_strPath(other.m_strPath) {}

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

bool DynamicLibrary::Load()
{
    if (m_pHandle != nullptr)
        return true;
    if (m_strPath.IsEmpty())
        return false;
    m_pHandle = dlopen(m_strPath.GetCString(), RTLD_LAZY | RTLD_LOCAL);
    return m_pHandle != nullptr;
}

void* DynamicLibrary::GetSymbol(const String& strName) const
{
    if (m_pHandle == nullptr)
        return nullptr;
    return dlsym(m_pHandle, strName.GetCString());
}

void DynamicLibrary::Unload()
{
    if (m_pHandle != nullptr)
    {
        dlclose(m_pHandle);
        m_pHandle = nullptr;
    }
}
} // namespace Util
