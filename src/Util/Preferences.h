#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Util/String.h"

namespace Util
{
// The settings of one application or plug-in, kept between runs under text keys in the
// preferences domain named by its application id ("com.Maker.Product", "Prefix.Product").
// Every value goes to the current user's domain and, when the user belongs to the group
// "admin", first to the all-users domain as well; reads look in the current user's domain,
// then in the all-users domain, then give the default. A "/" in a key divides it into a
// group path and a name.
//
// Values set are seen at once by every store of the process; they reach the disk, and
// values other processes wrote are read, at Synchronize (also called when the store goes).
// Keys, texts and the id must be valid UTF-8 without NUL: a setter refuses anything else
// with false and leaves the key as it was; getters then give the default. A value of
// another kind than the getter expects counts as missing.
//
// A store is used by one thread at a time; several stores may exist at once.
class Preferences
{
public:
    // The user's membership of "admin" is looked up once per process (the platform layer's,
    // for the program and every core it loads), in the background from the first store on,
    // and waited for only at a store's first write or Synchronize: the look-up goes through
    // the user and group databases (milliseconds while a program starts) and most stores are
    // only read then.
    explicit Preferences(const String& strAppId);
    // A store whose owner decides itself whether the all-users domain is written too.
    Preferences(const String& strAppId, bool bAdminUser);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Writes pending values to disk (all users first, for administrators) and reads what
    // others wrote. True when every pending value reached its file (or nothing was
    // pending and the files could be read); false when a domain could not be written, and
    // then its values stay pending for the next call.
    bool Synchronize();
    // Whether the user this process runs as belongs to the group "admin", looked up now.
    static bool IsAdminUser();
    // Whether this store writes the all-users domain too (the owner's choice, else the
    // process's membership).
    bool WritesAllUsers() const;

    bool SetString(const String& strKey, const String& strValue);
    bool SetInt(const String& strKey, int32_t iValue);
    // The same 32 bits stored as a signed number (enumerations).
    bool SetUInt(const String& strKey, uint32_t uValue);
    bool SetBool(const String& strKey, bool bValue);
    // 8 bytes: four zero bytes, then the float in little-endian order.
    bool SetFloat(const String& strKey, float fValue);
    // Blocks above 1,000,000 bytes are stored but read back as missing.
    bool SetData(const String& strKey, const std::vector<uint8_t>& data);
    bool Remove(const String& strKey);

    String GetString(const String& strKey, const String& strDefault) const;
    int32_t GetInt(const String& strKey, int32_t iDefault) const;
    uint32_t GetUInt(const String& strKey, uint32_t uDefault) const;
    bool GetBool(const String& strKey, bool bDefault) const;
    // Reads the 8-byte form and the 4-byte big-endian form.
    float GetFloat(const String& strKey, float fDefault) const;
    // The stored block (1 to 1,000,000 bytes), or the vector emptied.
    void GetData(const String& strKey, std::vector<uint8_t>& data) const;

    // Every key of one domain.
    void GetKeyList(std::vector<String>& keys, bool bAllUsers) const;
    // The names of the keys of both domains that lie directly in the group (ASCII case
    // ignored); the empty group holds the keys without "/".
    void GetKeysInGroup(const String& strGroup, std::vector<String>& names) const;
    // The groups directly below the prefix, each once, sorted; a prefix naming a group
    // path ends in "/".
    void GetGroupNames(const String& strPrefix, std::vector<String>& names) const;

    static constexpr uint32_t kMaxDataSize = 1000000;

private:
    bool SetStringInDomain(const String& strKey, const String& strValue, bool bAllUsers);
    bool SetNumberInDomain(const String& strKey, int32_t iValue, bool bAllUsers);
    bool SetDataInDomain(const String& strKey, const uint8_t* pData, size_t uSize, bool bAllUsers);
    bool RemoveInDomain(const String& strKey, bool bAllUsers);
    bool GetStringInDomain(const String& strKey, String& strValue, bool bAllUsers) const;
    bool GetNumberInDomain(const String& strKey, int32_t& iValue, bool bAllUsers) const;
    bool GetDataInDomain(const String& strKey, std::vector<uint8_t>& data, bool bAllUsers) const;

    bool SetNumber(const String& strKey, int32_t iValue);
    bool GetNumber(const String& strKey, int32_t& iValue) const;
    void GatherKeys(std::vector<String>& keys) const;

    String m_strAppId;
    // Set by the owner, or looked up once at the first need (WritesAllUsers).
    mutable std::optional<bool> m_adminUser;
};
} // namespace Util
