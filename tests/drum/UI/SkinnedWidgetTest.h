#pragma once

// Fixture of the skinned drum widget tests: the built-in skin, loaded once per suite from
// the core bundle's resource archive as the editor loads it, and a 400 x 300 panel.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/Skin.h"
#include "BuildPaths.h"

namespace SkinnedWidgets
{
constexpr Color kPanel = 0x1E2430;

class SkinnedWidgetTest : public HeadlessUI::HeadlessTest
{
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
        Skin() = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
    }
    static void TearDownTestSuite() { Skin().reset(); }
    static std::unique_ptr<UI::Skin>& Skin()
    {
        static std::unique_ptr<UI::Skin> s_pSkin;
        return s_pSkin;
    }

    SkinnedWidgetTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }

    HeadlessUI::LogWindow* panel;
};
} // namespace SkinnedWidgets
