// A module placed inside a test bundle: it reports the bundle folder it finds for itself.
#include <cstring>

#include "Util/SpecialFolders.h"

extern "C" __attribute__((visibility("default"))) void ProbeModuleFolder(bool bBundle, char* pOut, size_t uSize)
{
    String strFolder = Util::GetModuleFolder(String(), 0, bBundle);
    std::strncpy(pOut, strFolder.GetCString(), uSize - 1);
    pOut[uSize - 1] = '\0';
}
