#include "platform/AdminMembership.h"

#include "platform/Task.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Platform
{
namespace
{
size_t SysconfSize(int iName)
{
    const long lSize = sysconf(iName);
    return lSize > 0 ? static_cast<size_t>(lSize) : 16384;
}

// The look-up task calls only LookUpAdminMembership and writes only m_bAdmin.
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
        // Registered before the task exists: a fork in between finds nothing to join.
        if (pthread_atfork(&JoinBeforeFork, nullptr, nullptr) != 0)
            return; // looked up when wanted, on the asking thread
        m_pLookup = std::make_unique<Task>("Admin look-up", [this] { m_bAdmin = LookUpAdminMembership(); });
    }

    bool Result()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStarted = true;
        JoinLocked();
        if (!m_bKnown)
        {
            m_bAdmin = LookUpAdminMembership();
            m_bKnown = true;
        }
        return m_bAdmin;
    }

    // A look-up still going is waited for; one that never had a thread does not run now.
    ~MembershipLookup()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pLookup.reset();
    }

private:
    MembershipLookup() = default;

    // Without a thread to be had, the look-up runs here. One that failed (no memory) is left
    // for Result to do again.
    void JoinLocked()
    {
        if (!m_pLookup)
            return;
        try
        {
            m_pLookup->Join();
            m_bKnown = true;
        }
        catch (...)
        {
        }
        m_pLookup.reset();
    }

    static void JoinBeforeFork()
    {
        MembershipLookup& lookup = Instance();
        std::lock_guard<std::mutex> lock(lookup.m_mutex);
        lookup.JoinLocked();
    }

    std::mutex m_mutex;
    std::unique_ptr<Task> m_pLookup;
    bool m_bStarted = false;
    bool m_bKnown = false;
    bool m_bAdmin = false;
};
} // namespace

bool LookUpAdminMembership()
{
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

void StartAdminMembershipLookup()
{
    MembershipLookup::Instance().Start();
}

bool AdminMembership()
{
    return MembershipLookup::Instance().Result();
}
} // namespace Platform
