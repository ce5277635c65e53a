#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "UI/Application.h"
#include "Util/Preferences.h"
#include "object/Object.h"
#include "platform/EventLoop.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

namespace
{
// Answers the application's question to quit.
class QuitAnswer : public Object
{
    TAMBORO_OBJECT(QuitAnswer, Object, SLOTS((slotAnswer)))

public:
    QuitAnswer(Application* pApplication, bool bAgree)
        : Object("Quit Answer")
        , m_pApplication(pApplication)
        , m_bAgree(bAgree)
    {
    }
    int iAsked = 0;
    void slotAnswer()
    {
        ++iAsked;
        if (m_bAgree)
            m_pApplication->SetQuitConfirmed(true);
    }

private:
    Application* m_pApplication;
    bool m_bAgree;
};

// True when a quit is pending: a modal run then ends by the quit (which it uses up) rather
// than by its own condition.
bool QuitPending()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    return !Platform::EventLoop::Instance().RunModal([&] { return std::chrono::steady_clock::now() > end; });
}

class ApplicationTest : public ::testing::Test
{
protected:
    ApplicationTest() { m_env.Set("XDG_CONFIG_HOME", m_config.Str()); }
    TestSupport::TempDir m_config;
    TestSupport::EnvironmentGuard m_env;
};
} // namespace

TEST_F(ApplicationTest, ThePreferencesDomainIsTheLowerCasedMakerAndProduct)
{
    {
        Application application("Korvane", "Tamboro");
        application.GetPreferences()->SetInt("Answer", 42);
    }
    EXPECT_TRUE(std::filesystem::exists(m_config.Path() / "com.korvane.tamboro.prefs"));
}

TEST_F(ApplicationTest, WithoutAMainWindowAQuitRequestAsksItsReceiversFirst)
{
    Application application("Korvane", "Tamboro");
    // Nobody listens: the request quits.
    EXPECT_TRUE(application.RequestQuit());
    EXPECT_TRUE(QuitPending());

    QuitAnswer refuse(&application, false);
    Object::Connect(&application, "2sigConfirmQuit()", &refuse, "1slotAnswer()");
    application.SetQuitConfirmed(true); // a stale answer of an earlier request does not count
    EXPECT_FALSE(application.RequestQuit());
    EXPECT_EQ(refuse.iAsked, 1);
    EXPECT_FALSE(application.IsQuitConfirmed());
    Object::Disconnect(&application, "2sigConfirmQuit()", &refuse, nullptr);

    QuitAnswer agree(&application, true);
    Object::Connect(&application, "2sigConfirmQuit()", &agree, "1slotAnswer()");
    EXPECT_TRUE(application.RequestQuit());
    EXPECT_EQ(agree.iAsked, 1);
    EXPECT_TRUE(QuitPending());
}
