#include "UI/Context.h"

#include <algorithm>

#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Palette.h"
#include "Util/TextTable.h"

namespace UI
{
Context::Context(const String& strProduct, uint32_t uId, int32_t bFlag, const String& strResourceFolder,
                 const String& strLayoutFolder)
    : m_strProduct(strProduct),
      m_uId(uId),
      m_bFlag(bFlag),
      m_strResourceFolder(strResourceFolder),
      m_strLayoutFolder(strLayoutFolder),
      m_pPalette(std::make_unique<Palette>())
{
}

Context::~Context() = default;

void Context::AddFrame(Frame* pFrame)
{
    m_frames.push_back(pFrame);
}

void Context::RemoveFrame(Frame* pFrame)
{
    std::erase(m_frames, pFrame);
    if (m_pMainFrame == pFrame)
        m_pMainFrame = nullptr;
    if (m_pKeyTargetFrame == pFrame)
        m_pKeyTargetFrame = nullptr;
}

Font* Context::GetFont(const FontRef& ref) const
{
    const uint32_t uIndex = ref.bSet ? ref.uIndex : 0;
    if (uIndex < m_fonts.size() && m_fonts[uIndex])
        return m_fonts[uIndex].Get();
    return m_fonts.empty() ? nullptr : m_fonts[0].Get();
}

void Context::SetFont(uint32_t uIndex, const SharedPtr<Font>& font)
{
    if (uIndex >= m_fonts.size())
        m_fonts.resize(size_t(uIndex) + 1);
    m_fonts[uIndex] = font;
}

const SharedPtr<Font>& Context::GetFontEntry(uint32_t uIndex) const
{
    static const SharedPtr<Font> s_none;
    return uIndex < m_fonts.size() ? m_fonts[uIndex] : s_none;
}

void Context::OnTimer()
{
    // A frame's tick may destroy frames (a closing popup): the list is read afresh and each
    // frame is checked to be still registered before it ticks.
    const std::vector<Frame*> frames = m_frames;
    for (Frame* pFrame : frames)
        if (std::find(m_frames.begin(), m_frames.end(), pFrame) != m_frames.end())
            pFrame->OnTimer();
    UpdateToolTip();
}

void Context::ForgetWindow(Window*) {}

void Context::TrackMouseForToolTip(Frame*, int, const Point&) {}

void Context::UpdateToolTip() {}

Util::TextTable& Context::GetTextTable()
{
    if (!m_pTextTable)
        m_pTextTable = std::make_unique<Util::TextTable>();
    return *m_pTextTable;
}

String Context::Translate(const String& strKey, const String& strContext)
{
    return GetTextTable().Translate(strKey, strContext);
}

ModalInputBlock::ModalInputBlock(Context* pContext, Frame* pExcept) : m_pContext(pContext)
{
    for (Frame* pFrame : m_pContext->GetFrames())
        if (pFrame != pExcept && pFrame->GetNativeWindow() && pFrame->IsInputEnabled())
        {
            pFrame->SetInputEnabled(false);
            m_frames.push_back(pFrame);
        }
}

ModalInputBlock::~ModalInputBlock()
{
    const std::vector<Frame*>& live = m_pContext->GetFrames();
    for (Frame* pFrame : m_frames)
        if (std::find(live.begin(), live.end(), pFrame) != live.end())
            pFrame->SetInputEnabled(true);
}
} // namespace UI
