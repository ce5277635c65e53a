/*
 * Runs the kSkinKeys table against a loaded skin, relying on Skin's getters to throw InvalidSkin
 * for a bad entry. ValidateSkin sends each row through LookUp and gathers the messages.
 * RequireSkinPictures takes the Image rows only and lets the first exception out.
 */
#include "drum/UI/SkinValidator.h"

#include "drum/UI/InvalidSkin.h"
#include "drum/UI/Skin.h"
#include "drum/UI/SkinKeys.h"

namespace UI
{
namespace
{
// The getters' results are dropped: they are called for the exception they may throw.
void LookUp(const Skin& skin, const SkinKey& key)
{
    const String strKey(key.pszName);
    switch (key.type)
    {
    case SkinEntryType::Image:
        if (!key.bOptional || skin.ImageExists(strKey))
            skin.GetImage(strKey);
        break;
    case SkinEntryType::Rect:
        skin.GetRect(strKey);
        break;
    case SkinEntryType::Point:
        skin.GetPoint(strKey);
        break;
    case SkinEntryType::Size:
        skin.GetSize(strKey);
        break;
    case SkinEntryType::Color:
        skin.GetColor(strKey);
        break;
    case SkinEntryType::Int:
        skin.GetInt(strKey);
        break;
    case SkinEntryType::Float:
        skin.GetFloat(strKey);
        break;
    case SkinEntryType::String:
        skin.GetString(strKey);
        break;
    }
}
} // namespace

void RequireSkinPictures(const Skin& skin)
{
    for (const SkinKey& key : kSkinKeys)
    {
        const String strKey(key.pszName);
        // An optional image is read only when the file named after it is there, as its window does.
        if (key.type == SkinEntryType::Image &&
            (key.bOptional ? skin.ImageExists(strKey) : skin.HoldsImageFile(strKey)))
            skin.GetImage(strKey);
    }
}

std::vector<String> ValidateSkin(const Skin& skin)
{
    std::vector<String> problems;
    for (const SkinKey& key : kSkinKeys)
    {
        // The try sits inside the loop so that one bad key does not hide those after it.
        // Exceptions of other types still leave the function.
        try
        {
            LookUp(skin, key);
        }
        catch (const Exception::InvalidSkin& e)
        {
            problems.push_back(e.GetMessage());
        }
    }
    return problems;
}
} // namespace UI
