#include "Util/Preferences.h"

#include <array>
#include <cstring>
#include <grp.h>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "Util/ByteLoad.h"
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

size_t SysconfSize(int iName)
{
    long lSize = sysconf(iName);
    return lSize > 0 ? static_cast<size_t>(lSize) : 16384;
}

// The process user's membership of "admin", looked up once per module that holds this code,
// on a helper thread that the module's first store starts: the look-up reads the user and group databases (and loads
// their modules), milliseconds that would otherwise fall on the thread that starts the
// program; the user a process runs as does not change while it runs. The helper calls only
// IsAdminUser and writes only m_bAdmin. It is joined when the answer is first wanted, before
// the process forks (so that a child finds the answer, not a thread it does not have), and
// when the program ends or the module that holds this code is unloaded.
class MembershipLookup
{
public:
    static MembershipLookup& Instance()
    {
        static MembershipLookup s_lookup;
        return s_lookup;
    }

    void Start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStarted)
            return;
        m_bStarted = true;
        // Registered before the helper exists: a fork in between finds nothing to join.
        if (pthread_atfork(&JoinBeforeFork, nullptr, nullptr) != 0)
            return; // looked up when wanted, on the asking thread
        try
        {
            m_helper = std::thread([this] { m_bAdmin = Preferences::IsAdminUser(); });
        }
        catch (const std::system_error&) // no thread: looked up when wanted
        {
        }
    }

    bool Result()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStarted = true;
        JoinLocked();
        if (!m_bKnown)
        {
            m_bAdmin = Preferences::IsAdminUser();
            m_bKnown = true;
        }
        return m_bAdmin;
    }

    ~MembershipLookup()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        JoinLocked();
    }

private:
    MembershipLookup() = default;

    void JoinLocked()
    {
        if (!m_helper.joinable())
            return;
        m_helper.join();
        m_bKnown = true;
    }

    static void JoinBeforeFork()
    {
        MembershipLookup& lookup = Instance();
        std::lock_guard<std::mutex> lock(lookup.m_mutex);
        lookup.JoinLocked();
    }

    std::mutex m_mutex;
    std::thread m_helper;
    bool m_bStarted = false;
    bool m_bKnown = false;
    bool m_bAdmin = false;
};
} // namespace

Preferences::Preferences(const String& strAppId) : m_strAppId(strAppId)
{
    MembershipLookup::Instance().Start();
}

Preferences::Preferences(const String& strAppId, bool bAdminUser) : m_strAppId(strAppId), m_adminUser(bAdminUser) {}

Preferences::~Preferences()
{
    Synchronize();
}

bool Preferences::Synchronize()
{
    if (!IsText(m_strAppId))
        return false;
    bool bWritten = true;
    if (WritesAllUsers())
        bWritten = Registry().Synchronize(Bytes(m_strAppId), true);
    return Registry().Synchronize(Bytes(m_strAppId), false) && bWritten;
}

bool Preferences::WritesAllUsers() const
{
    if (!m_adminUser)
        m_adminUser = MembershipLookup::Instance().Result();
    return *m_adminUser;
}

bool Preferences::IsAdminUser()
{
    // The real account of the process, not what the environment claims.
    std::vector<char> buffer(SysconfSize(_SC_GETPW_R_SIZE_MAX));
    passwd entry{};
    passwd* pEntry = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry || !pEntry->pw_name)
        return false;
    std::array<gid_t, 512> groups{};
    int iCount = static_cast<int>(groups.size());
    if (getgrouplist(pEntry->pw_name, pEntry->pw_gid, groups.data(), &iCount) < 0 || iCount <= 0 || iCount > 511)
        return false;
    std::vector<char> groupBuffer(SysconfSize(_SC_GETGR_R_SIZE_MAX));
    for (int i = 0; i < iCount; ++i)
    {
        group groupEntry{};
        group* pGroup = nullptr;
        while (getgrgid_r(groups[i], &groupEntry, groupBuffer.data(), groupBuffer.size(), &pGroup) == ERANGE)
            groupBuffer.resize(groupBuffer.size() * 2);
        if (pGroup && pGroup->gr_name && std::strcmp(pGroup->gr_name, "admin") == 0)
            return true;
    }
    return false;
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
        iValue = 0;
        return false;
    }
    iValue = value.iNumber;
    return true;
}

bool Preferences::GetDataInDomain(const String& strKey, std::vector<uint8_t>& data, bool bAllUsers) const
{
    PreferenceValue value;
    if (!Registry().CopyValue(Bytes(m_strAppId), bAllUsers, Bytes(strKey), value) ||
        value.eKind != PreferenceValue::Kind::Data || value.strBytes.empty())
    {
        data.clear();
        return false;
    }
    if (value.strBytes.size() > kMaxDataSize)
        return false;
    data.assign(value.strBytes.begin(), value.strBytes.end());
    return true;
}

// ---- writing: all users first (administrators), then the current user, whose result
// is the answer.

bool Preferences::SetString(const String& strKey, const String& strValue)
{
    if (!IsText(strKey) || !IsText(strValue))
        return false;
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
    return GetNumber(strKey, iValue) ? iValue != 0 : bDefault;
}

float Preferences::GetFloat(const String& strKey, float fDefault) const
{
    if (!IsText(strKey))
        return fDefault;
    std::vector<uint8_t> block;
    const bool bUser = GetDataInDomain(strKey, block, false) && (block.size() == 8 || block.size() == 4);
    if (!bUser && !(GetDataInDomain(strKey, block, true) && (block.size() == 8 || block.size() == 4)))
        return fDefault;
    uint32_t uBits = 0;
    if (block.size() == 8)
    {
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
    data.clear();
}

// ---- key lists

void Preferences::GetKeyList(std::vector<String>& keys, bool bAllUsers) const
{
    keys.clear();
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
        if (!strGroup.IsEmpty() && !strGroup.FindChar('/').IsValid())
            groups.insert(strGroup);
    }
    names.assign(groups.begin(), groups.end());
}
} // namespace Util
