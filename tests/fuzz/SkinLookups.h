#pragma once

#include "drum/UI/InvalidSkin.h"
#include "drum/UI/Skin.h"
#include "drum/UI/SkinKeys.h"

namespace Fuzz
{
// Loads the skin and looks every key of the vocabulary up with its type, decoding the
// images; a skin that refuses to load or a key it lacks is an answer, not a failure.
inline void LoadAndLookUp(const String& strPath)
{
    try
    {
        UI::Skin skin(strPath, false);
        for (const UI::SkinKey& key : UI::kSkinKeys)
        {
            try
            {
                switch (key.type)
                {
                case UI::SkinEntryType::Image:
                    if (skin.ImageExists(key.pszName) || !key.bOptional)
                        skin.GetImage(key.pszName);
                    break;
                case UI::SkinEntryType::Rect:
                    skin.GetRect(key.pszName);
                    break;
                case UI::SkinEntryType::Point:
                    skin.GetPoint(key.pszName);
                    break;
                case UI::SkinEntryType::Size:
                    skin.GetSize(key.pszName);
                    break;
                case UI::SkinEntryType::Color:
                    skin.GetColor(key.pszName);
                    break;
                case UI::SkinEntryType::Int:
                    skin.GetInt(key.pszName);
                    break;
                case UI::SkinEntryType::Float:
                    skin.GetFloat(key.pszName);
                    break;
                case UI::SkinEntryType::String:
                    skin.GetString(key.pszName);
                    break;
                }
            }
            catch (const UI::Exception::InvalidSkin&)
            {
            }
        }
    }
    catch (const UI::Exception::InvalidSkin&)
    {
    }
}
} // namespace Fuzz
