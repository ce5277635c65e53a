#pragma once

#include "UI/Image.h"
#include "UI/ImageCache.h"
#include "UI/PngBatch.h"
#include "Util/String.h"
#include "Util/Task.h"
#include "plugin/EditorPreparation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Plugin;

namespace UI
{
class Skin;

// Decodes, before the editor's views ask for them one by one, the skin's image files and the
// panels' resource pictures together (fnDecode gets the resource names and the skin's files
// and returns the files' pictures, as PreloadImages does); the skin adopts its pictures, and
// its look-ups then find them with the results and failures they would have had. The skin
// must be the caller's alone while this runs.
using DecodeAheadFunction =
    std::function<std::vector<Image>(const std::vector<String>& names, const std::vector<PngBytes>& files)>;
void DecodeSkinPicturesAhead(const Skin& skin, const DecodeAheadFunction& fnDecode);

// A skin loaded and its pictures decoded on a task of its own, begun when the standalone
// host makes its instance, so that the editor that opens next finds the work done: the skin
// (Skin's constructor with the same path and flag), its image files and the panels' resource
// pictures decoded ahead (DecodeSkinPicturesAhead).
//
// The task touches only its own objects and the resource archive (which lookups may read
// from any thread); the process's image cache is the UI thread's, so the resource pictures
// wait in here until Take puts them there. The task is joined by Take or by the destructor,
// whichever comes first; a preparation destroyed unused stops before its decoding when it can.
// Without a thread to be had, Take does the work.
class SkinPreparation : public EditorPreparation
{
public:
    SkinPreparation(const String& strPath, bool bFromResources);
    ~SkinPreparation() override;

    // The core's maker (PluginFactoryImpl::SetEditorPreparationMaker): the built-in skin,
    // when the instance found its resource archive; null otherwise.
    static std::unique_ptr<EditorPreparation> Start(Plugin* pPlugin);

    // Whether this is the skin that Skin(strPath, bFromResources) would load.
    bool IsFor(const String& strPath, bool bFromResources) const;

    // Waits for the work and hands it over: the skin, or the failure its constructor threw,
    // thrown again here as it was; with the skin, the resource pictures join the process's
    // image cache as PreloadImages would have put them there. A task that ran out of memory
    // is done again here, on the caller's thread, without the pictures; only what that throws
    // reaches the caller. Once; null after that. User-interface thread.
    std::unique_ptr<Skin> Take();

private:
    void Prepare();

    const String m_strPath;
    const bool m_bFromResources;
    std::atomic<bool> m_bDiscarded{false};
    // Written by the task, read after it is joined.
    std::unique_ptr<Skin> m_pSkin;
    DecodedResourceImages m_pictures;
    // Last: it starts once everything it writes exists, and is joined before that goes.
    Util::Task m_task;
};
} // namespace UI
