/*
 * Stores typed settings in the process-wide Platform::PreferencesRegistry, under the application
 * id and one of two domains, current user or all users. The public setters check the texts, write
 * the all-users domain if WritesAllUsers says so, then write the user's domain and return that
 * result. The getters try the user's domain first and fall back to the other, then to the default.
 * Numbers, flags and enumerations share one number kind, and floats travel as small data blocks.
 * The store itself holds only its id and the cached admin answer; the values live in the registry.
 */
#include "Util/Preferences.h"

#include <cstring>
#include <set>
#include <string>

#include "Util/ByteLoad.h"
#include "platform/AdminMembership.h"
#include "platform/PreferencesRegistry.h"

namespace Util
{
namespace
{
using Platform::PreferenceValue;

std::string Bytes(const String& str)
{
    return std::string(str.GetCString(), str.GetLength());
}

String FromBytes(const std::string& str)
{
    return String(str.data(), static_cast<uint32_t>(str.size()));
}

bool IsText(const String& str)
{
    return Platform::IsValidUtf8Text(str.GetCString(), str.GetLength());
}

Platform::PreferencesRegistry& Registry()
{
    return Platform::PreferencesRegistry::Instance();
}
} // namespace

// Only starts the look-up and does not wait for it; m_adminUser stays unset until WritesAllUsers
// first needs the answer.
Preferences::Preferences(const String& strAppId) : m_strAppId(strAppId)
{
    Platform::StartAdminMembershipLookup();
}

// With m_adminUser set from the start, WritesAllUsers never asks the platform layer.
Preferences::Preferences(const String& strAppId, bool bAdminUser) : m_strAppId(strAppId), m_adminUser(bAdminUser) {}

Preferences::~Preferences()
{
    // The result is lost here, so a caller who must know whether the values reached the disk calls
    // Synchronize before the store goes.
    Synchronize();
}

bool Preferences::Synchronize()
{
    if (!IsText(m_strAppId))
        return false;
    bool bWritten = true;
    if (WritesAllUsers())
        bWritten = Registry().Synchronize(Bytes(m_strAppId), true);
    // The call stands to the left of && on purpose: the user's domain is synchronized even when
    // the all-users domain has failed, and the answer is true only if both succeeded.
    return Registry().Synchronize(Bytes(m_strAppId), false) && bWritten;
}

bool Preferences::WritesAllUsers() const
{
    // The answer is kept for the store's life, so a later change of membership does not alter
    // where this store writes. This const method changes the field, which is one reason a store
    // belongs to one thread at a time.
    if (!m_adminUser)
        m_adminUser = Platform::AdminMembership();
    return *m_adminUser;
}

bool Preferences::IsAdminUser()
{
    // Asks afresh, without reading or filling the answer a store has cached.
    return Platform::LookUpAdminMembership();
}

// ---- one domain

bool Preferences::SetStringInDomain(const String& strKey, const String& strValue, bool bAllUsers)
{
    PreferenceValue value;
    value.eKind = PreferenceValue::Kind::Text;
    value.strBytes = Bytes(strValue);
    return Registry().SetValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value);
}

bool Preferences::SetNumberInDomain(const String& strKey, int32_t iValue, bool bAllUsers)
{
    PreferenceValue value;
    value.eKind = PreferenceValue::Kind::Number;
    value.iNumber = iValue;
    return Registry().SetValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value);
}

bool Preferences::SetDataInDomain(const String& strKey, const uint8_t* pData, size_t uSize, bool bAllUsers)
{
    PreferenceValue value;
    value.eKind = PreferenceValue::Kind::Data;
    value.strBytes.assign(reinterpret_cast<const char*>(pData), uSize);
    return Registry().SetValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value);
}

bool Preferences::RemoveInDomain(const String& strKey, bool bAllUsers)
{
    return Registry().RemoveValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey));
}

bool Preferences::GetStringInDomain(const String& strKey, String& strValue, bool bAllUsers) const
{
    PreferenceValue value;
    // A value of another kind is treated just like a missing one, so the caller moves on to the
    // next domain instead of converting it.
    if (!Registry().CopyValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value) ||
        value.eKind != PreferenceValue::Kind::Text)
    {
        strValue = String();
        return false;
    }
    strValue = FromBytes(value.strBytes);
    return true;
}

bool Preferences::GetNumberInDomain(const String& strKey, int32_t& iValue, bool bAllUsers) const
{
    PreferenceValue value;
    if (!Registry().CopyValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value) ||
        value.eKind != PreferenceValue::Kind::Number)
    {
        // The zero is no default: the public getters go by the returned false and choose the
        // caller's default themselves.
        iValue = 0;
        return false;
    }
    iValue = value.iNumber;
    return true;
}

bool Preferences::GetDataInDomain(const String& strKey, std::vector<uint8_t>& data, bool bAllUsers) const
{
    PreferenceValue value;
    // An empty block counts as missing, so a key set to an empty vector through SetData reads back
    // as if it had not been set.
    if (!Registry().CopyValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value) ||
        value.eKind != PreferenceValue::Kind::Data || value.strBytes.empty())
    {
        data.clear();
        return false;
    }
    // Unlike the branch above, this one leaves data as it was; callers must go by the result, and
    // GetData clears the vector itself.
    if (value.strBytes.size() > kMaxDataSize)
        return false;
    data.assign(value.strBytes.begin(), value.strBytes.end());
    return true;
}

// ---- writing: all users first (administrators), then the current user, whose result
// is the answer.

bool Preferences::SetString(const String& strKey, const String& strValue)
{
    // Both texts are checked before either domain is written, so a refused call changes neither.
    if (!IsText(strKey) || !IsText(strValue))
        return false;
    // The result of the all-users write is dropped; a failure there neither stops the user's write
    // nor shows in the answer.
    if (WritesAllUsers())
        SetStringInDomain(strKey, strValue, true);
    return SetStringInDomain(strKey, strValue, false);
}

bool Preferences::SetNumber(const String& strKey, int32_t iValue)
{
    if (!IsText(strKey))
        return false;
    if (WritesAllUsers())
        SetNumberInDomain(strKey, iValue, true);
    return SetNumberInDomain(strKey, iValue, false);
}

bool Preferences::SetInt(const String& strKey, int32_t iValue)
{
    return SetNumber(strKey, iValue);
}

bool Preferences::SetUInt(const String& strKey, uint32_t uValue)
{
    // The cast keeps all 32 bits: 4294967295 is stored as -1, and GetUInt casts it back.
    return SetNumber(strKey, static_cast<int32_t>(uValue));
}

bool Preferences::SetBool(const String& strKey, bool bValue)
{
    return SetNumber(strKey, bValue ? 1 : 0);
}

bool Preferences::SetFloat(const String& strKey, float fValue)
{
    uint32_t uBits = 0;
    std::memcpy(&uBits, &fValue, sizeof uBits);
    std::vector<uint8_t> block(8, 0);
    // The value sits in the last four bytes: 1.0 has the bits 0x3F800000 and is stored as 00 00 00
    // 00 00 00 80 3F.
    StoreLittleEndian32(block.data() + 4, uBits);
    return SetData(strKey, block);
}

bool Preferences::SetData(const String& strKey, const std::vector<uint8_t>& data)
{
    if (!IsText(strKey))
        return false;
    if (WritesAllUsers())
        SetDataInDomain(strKey, data.data(), data.size(), true);
    return SetDataInDomain(strKey, data.data(), data.size(), false);
}

bool Preferences::Remove(const String& strKey)
{
    if (!IsText(strKey))
        return false;
    if (WritesAllUsers())
        RemoveInDomain(strKey, true);
    return RemoveInDomain(strKey, false);
}

// ---- reading: the current user, then all users, then the default.

String Preferences::GetString(const String& strKey, const String& strDefault) const
{
    String strValue;
    // The all-users domain is read only when the user's holds no text for the key. An empty text
    // stored by the user counts as found and hides both the other domain and the default.
    if (IsText(strKey) && (GetStringInDomain(strKey, strValue, false) || GetStringInDomain(strKey, strValue, true)))
        return strValue;
    return strDefault;
}

bool Preferences::GetNumber(const String& strKey, int32_t& iValue) const
{
    return IsText(strKey) && (GetNumberInDomain(strKey, iValue, false) || GetNumberInDomain(strKey, iValue, true));
}

int32_t Preferences::GetInt(const String& strKey, int32_t iDefault) const
{
    int32_t iValue = 0;
    return GetNumber(strKey, iValue) ? iValue : iDefault;
}

uint32_t Preferences::GetUInt(const String& strKey, uint32_t uDefault) const
{
    int32_t iValue = 0;
    return GetNumber(strKey, iValue) ? static_cast<uint32_t>(iValue) : uDefault;
}

bool Preferences::GetBool(const String& strKey, bool bDefault) const
{
    int32_t iValue = 0;
    // Any number but 0 reads as true, not only the 1 that SetBool writes.
    return GetNumber(strKey, iValue) ? iValue != 0 : bDefault;
}

float Preferences::GetFloat(const String& strKey, float fDefault) const
{
    if (!IsText(strKey))
        return fDefault;
    std::vector<uint8_t> block;
    // The size belongs to the test: a user block of another length is passed over, and the
    // all-users domain gets its turn.
    const bool bUser = GetDataInDomain(strKey, block, false) && (block.size() == 8 || block.size() == 4);
    if (!bUser && !(GetDataInDomain(strKey, block, true) && (block.size() == 8 || block.size() == 4)))
        return fDefault;
    uint32_t uBits = 0;
    if (block.size() == 8)
    {
        // The lead bytes are checked after the domain is chosen, so a user block that fails here
        // gives the default without a look at the all-users domain.
        if (block[0] != 0 || block[1] != 0 || block[2] != 0 || block[3] != 0)
            return fDefault;
        uBits = LoadLittleEndian32(block.data() + 4);
    }
    else
        uBits = LoadBigEndian32(block.data());
    float fValue = 0.0f;
    std::memcpy(&fValue, &uBits, sizeof fValue);
    return fValue;
}

void Preferences::GetData(const String& strKey, std::vector<uint8_t>& data) const
{
    if (IsText(strKey) && (GetDataInDomain(strKey, data, false) || GetDataInDomain(strKey, data, true)))
        return;
    // Needed because a look-up that fails on an oversized block leaves the caller's old contents
    // in place.
    data.clear();
}

// ---- key lists

void Preferences::GetKeyList(std::vector<String>& keys, bool bAllUsers) const
{
    keys.clear();
    // The list is already cleared, so an invalid id gives an empty list, not the caller's old one.
    if (!IsText(m_strAppId))
        return;
    for (const std::string& strKey : Registry().CopyKeyList(Bytes(m_strAppId), bAllUsers))
        keys.push_back(FromBytes(strKey));
}

void Preferences::GatherKeys(std::vector<String>& keys) const
{
    std::vector<String> user;
    std::vector<String> all;
    GetKeyList(user, false);
    GetKeyList(all, true);
    // The set merges a key found in both domains into one entry and leaves the keys sorted, an
    // order GetKeysInGroup passes on.
    std::set<String> merged(user.begin(), user.end());
    merged.insert(all.begin(), all.end());
    keys.assign(merged.begin(), merged.end());
}

void Preferences::GetKeysInGroup(const String& strGroup, std::vector<String>& names) const
{
    std::vector<String> keys;
    GatherKeys(keys);
    names.clear();
    const String strWanted = strGroup.ToLower();
    for (const String& strKey : keys)
    {
        // The last slash divides the key: "a/b/c" is the name "c" in group "a/b". A key without a
        // slash has the empty group, which is how an empty strGroup finds it.
        checked_uint uSlash = strKey.FindCharReverse('/');
        String strKeyGroup = uSlash.IsValid() ? strKey.Left(uSlash.Value()) : String();
        String strName = uSlash.IsValid() ? strKey.Mid(uSlash.Value() + 1) : strKey;
        if (strKeyGroup.ToLower() == strWanted)
            names.push_back(strName);
    }
}

void Preferences::GetGroupNames(const String& strPrefix, std::vector<String>& names) const
{
    std::vector<String> keys;
    GatherKeys(keys);
    std::set<String> groups;
    for (const String& strKey : keys)
    {
        checked_uint uSlash = strKey.FindCharReverse('/');
        if (!uSlash.IsValid())
            continue;
        String strGroup = strKey.Left(uSlash.Value());
        if (!strPrefix.IsEmpty())
        {
            if (!strGroup.StartsWith(strPrefix, false))
                continue;
            strGroup = strGroup.Mid(strPrefix.GetLength());
        }
        // What is left must be a single piece: with prefix "a/", the key "a/b/c" leaves "b" and is
        // taken, while "a/b/d/e" leaves "b/d" and is passed over.
        if (!strGroup.IsEmpty() && !strGroup.FindChar('/').IsValid())
            groups.insert(strGroup);
    }
    names.assign(groups.begin(), groups.end());
}
} // namespace Util
