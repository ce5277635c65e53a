#include "drum/UI/SkinPreparation.h"

#include "Util/ResourceArchive.h"
#include "drum/UI/AboutPanel.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/Skin.h"

#include <new>

namespace UI
{
void DecodeSkinPicturesAhead(const Skin& skin, const DecodeAheadFunction& fnDecode)
{
    Skin::UndecodedImages undecoded = skin.ReadUndecodedImages();
    std::vector<PngBytes> files;
    files.reserve(undecoded.files.size());
    for (const std::vector<uint8_t>& file : undecoded.files)
        files.push_back({file.data(), static_cast<uint32_t>(file.size())});
    skin.AdoptDecodedImages(undecoded.keys,
                            fnDecode({InfoPanel::BackgroundImageName(), AboutPanel::kImageName}, files));
}

SkinPreparation::SkinPreparation(const String& strPath, bool bFromResources)
    : m_strPath(strPath)
    , m_bFromResources(bFromResources)
    , m_task("Skin preparation", [this] { Prepare(); })
{
}

SkinPreparation::~SkinPreparation()
{
    // The task, the last member, is joined first, before what it writes goes.
    m_bDiscarded.store(true, std::memory_order_relaxed);
}

std::unique_ptr<EditorPreparation> SkinPreparation::Start(Plugin*)
{
    if (!Util::ResourceArchive::Get().IsLoaded())
        return nullptr;
    return std::make_unique<SkinPreparation>(Skin::GetDefaultResourceName(), true);
}

bool SkinPreparation::IsFor(const String& strPath, bool bFromResources) const
{
    return bFromResources == m_bFromResources && strPath == m_strPath;
}

void SkinPreparation::Prepare()
{
    // The skin's failure (or no memory for it) goes to the take, thrown again there.
    m_pSkin = std::make_unique<Skin>(m_strPath, m_bFromResources);
    if (m_bDiscarded.load(std::memory_order_relaxed))
        return;
    try
    {
        DecodeSkinPicturesAhead(*m_pSkin, [this](const std::vector<String>& names, const std::vector<PngBytes>& files) {
            return DecodeResourceImages(names, files, m_pictures, 1);
        });
    }
    catch (const std::exception&) // no memory for the pictures: the look-ups decode them as they come
    {
        m_pictures = DecodedResourceImages();
    }
}

std::unique_ptr<Skin> SkinPreparation::Take()
{
    try
    {
        m_task.Join();
    }
    catch (const std::bad_alloc&)
    {
        // The task ran beside the making of the instance, when memory is scarcest: with that
        // done and what the task held let go, the skin is loaded here once more. What this
        // throws is the caller's.
        m_pSkin.reset();
        m_pictures = DecodedResourceImages();
        return std::make_unique<Skin>(m_strPath, m_bFromResources);
    }
    if (m_pSkin)
        AdoptResourceImages(std::move(m_pictures));
    m_pictures = DecodedResourceImages();
    return std::move(m_pSkin);
}
} // namespace UI
