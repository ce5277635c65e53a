#pragma once

// Fixture of the drum widget tests: the built-in skin, as the editor loads it from the core
// bundle's resource archive (loaded once per process), and a panel over the whole headless
// frame in the drum UI's dark colour.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/Skin.h"
#include "BuildPaths.h"

namespace DrumWidgets
{
inline constexpr Color kPanel = 0x1E2430;

class BuiltInSkinTest : public HeadlessUI::HeadlessTest
{
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
        Holder() = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
    }
    static void TearDownTestSuite() { Holder().reset(); }

    BuiltInSkinTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }

    static UI::Skin* Skin() { return Holder().get(); }
    static std::unique_ptr<UI::Skin>& Holder()
    {
        static std::unique_ptr<UI::Skin> s_pSkin;
        return s_pSkin;
    }

    HeadlessUI::LogWindow* panel;
};
} // namespace DrumWidgets
