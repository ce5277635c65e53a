// A layout file through the layout reader, applied to a small window tree twice: below its
// root window and to the frame's top-level windows. The tree keeps what earlier inputs set.
#include "FuzzSupport.h"
#include "LayoutTree.h"

#include "UI/Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Fuzz::LayoutTree* s_pTree = new Fuzz::LayoutTree;
    const char* pText = reinterpret_cast<const char*>(pData);
    UI::Layout::Apply(pText, uSize, s_pTree->Frame(), s_pTree->Root());
    UI::Layout::Apply(pText, uSize, s_pTree->Frame(), nullptr);
    return 0;
}
