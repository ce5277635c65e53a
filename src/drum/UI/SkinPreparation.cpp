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

namespace
{
// Room for the skin's parsing (its nesting is bounded) and one picture's decoding at a time.
constexpr size_t kStackSize = size_t(1) << 20;
constexpr std::align_val_t kStackAlignment{4096};
} // namespace

void SkinPreparation::StackDeleter::operator()(uint8_t* pStack) const noexcept
{
    ::operator delete[](pStack, kStackAlignment);
}

SkinPreparation::SkinPreparation(const String& strPath, bool bFromResources)
    : m_strPath(strPath)
    , m_bFromResources(bFromResources)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0)
    {
        m_pStack.reset(static_cast<uint8_t*>(::operator new[](kStackSize, kStackAlignment, std::nothrow)));
        m_bRunning = m_pStack && pthread_attr_setstack(&attributes, m_pStack.get(), kStackSize) == 0 &&
                     pthread_create(&m_thread, &attributes, &SkinPreparation::RunThread, this) == 0;
        pthread_attr_destroy(&attributes);
    }
    // No thread to be had: the work is done here.
    if (!m_bRunning)
        Run();
}

SkinPreparation::~SkinPreparation()
{
    m_bDiscarded.store(true, std::memory_order_relaxed);
    Join();
}

void* SkinPreparation::RunThread(void* pPreparation) noexcept
{
    static_cast<SkinPreparation*>(pPreparation)->Run();
    return nullptr;
}

void SkinPreparation::Join() noexcept
{
    if (m_bRunning)
        pthread_join(m_thread, nullptr);
    m_bRunning = false;
    m_pStack.reset();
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

void SkinPreparation::Run() noexcept
{
    try
    {
        m_pSkin = std::make_unique<Skin>(m_strPath, m_bFromResources);
    }
    catch (...)
    {
        // The skin's failure (or no memory for it): the editor's loading meets it at the take.
        m_failure = std::current_exception();
        return;
    }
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
    Join();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (m_pSkin)
        AdoptResourceImages(std::move(m_pictures));
    m_pictures = DecodedResourceImages();
    return std::move(m_pSkin);
}
} // namespace UI
