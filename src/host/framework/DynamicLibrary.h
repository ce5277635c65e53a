#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

namespace Util
{
// One shared library, loaded on request (local binding, symbols resolved on first use),
// asked for exported symbols by name and closed with the object. Symbols are valid only
// while the library stays loaded; whoever made things from it (elements, effects) releases
// them before the library goes. Failures are plain answers: false from Load, null from
// GetSymbol. One thread (the UI thread) uses a library object.
class DynamicLibrary
{
public:
    explicit DynamicLibrary(const FilePath& path);
    // The copy shares the path and is not loaded.
    DynamicLibrary(const DynamicLibrary& other);
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // True when loaded (loading again loads nothing); false for an empty path or a file the
    // loader refuses.
    bool Load();
    // Null when not loaded or not exported.
    void* GetSymbol(const String& strName) const;
    void Unload();
    bool IsLoaded() const { return m_pHandle != nullptr; }

private:
    String m_strPath;
    void* m_pHandle = nullptr;
};
} // namespace Util
