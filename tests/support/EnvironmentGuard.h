/*
 * Changes environment variables and undoes the changes on destruction. Set and Unset first record
 * the current value through Save, and the destructor replays those records.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport
{
// Sets or clears environment variables for one test and puts the old values back when it
// goes.
class EnvironmentGuard
{
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard()
    {
        // Newest first, so that the oldest record wins when a name was changed twice: from "0",
        // setting "1" and then "2" saves "0" and "1", and undoing restores "1", then "0".
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

    void Set(const std::string& strName, const std::string& strValue)
    {
        Save(strName);
        setenv(strName.c_str(), strValue.c_str(), 1);
    }
    void Unset(const std::string& strName)
    {
        Save(strName);
        unsetenv(strName.c_str());
    }

private:
    void Save(const std::string& strName)
    {
        const char* pOld = std::getenv(strName.c_str());
        // An unset variable is saved as nullopt, which keeps it distinct from one set to an empty
        // string.
        m_saved.emplace_back(strName, pOld ? std::optional<std::string>(pOld) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
} // namespace TestSupport
