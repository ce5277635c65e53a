// What the drum machine writes into the system's temporary folder (a pattern dragged out as
// a MIDI file, "<project> <pattern>.mid") lands, during a run of these tests, in a folder of
// the run's own that goes with it: tests leave nothing in the machine's folders.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
class OwnTempFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_pFolder = std::make_unique<TestSupport::TempDir>();
        if (const char* psz = std::getenv("TMPDIR"))
            m_strOld = psz;
        setenv("TMPDIR", m_pFolder->Str().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_strOld)
            setenv("TMPDIR", m_strOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
        m_pFolder.reset();
    }

private:
    std::unique_ptr<TestSupport::TempDir> m_pFolder;
    std::optional<std::string> m_strOld;
};

[[maybe_unused]] ::testing::Environment* const s_pOwnTempFolder =
    ::testing::AddGlobalTestEnvironment(new OwnTempFolder);
} // namespace
