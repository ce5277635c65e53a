#pragma once

// One run of random input against the program, from start to verdict. The program starts as
// the end-to-end tests start it (from its bundle in the build tree, the null audio device, an
// X server of the run's own, openbox on it when asked) but as a user of its own (SandboxUser),
// with the factory kit as its start-up kit and a few samples and kits in its home. Actions are
// drawn (RandomInputChoices) or read from a log and replayed at their times; each is written
// to the run's log before it is sent. When the program ends (a close request or SIGTERM it
// took) its life is judged and it starts again; at the end of the run it is asked to close,
// its dialogs and questions answered, and it must end with status 0.
//
// The verdict names the first fault the judges found (RandomInputJudges): a sanitizer's
// report or any other exit status than 0, a window that is not drawn again within 15 seconds,
// memory that grew over a life, files the user owns outside the sandbox. A run that failed
// keeps its folder (log, the program's output per life, the sandbox); one that passed keeps
// only its log.

#include "FactoryKit.h"
#include "ProgramDriver.h"
#include "RandomInputChoices.h"
#include "RandomInputJudges.h"
#include "RandomInputLog.h"
#include "SandboxUser.h"
#include "support/WindowManager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace E2E::RandomUser
{
namespace fs = std::filesystem;

// A window must be drawn again this soon after it was uncovered: seconds, for a sanitizer
// build on a loaded machine.
inline constexpr std::chrono::milliseconds kRedrawLimit = 15000ms;
// The repaint is checked this often while actions go on.
inline constexpr unsigned kProbeEveryMs = 5000;
// The program's resident memory is sampled this often.
inline constexpr unsigned kSampleEveryMs = 500;
// A life is judged for growth from this long after its window came (its start, and the
// quarantine filling up) ...
inline constexpr unsigned kWarmUpMs = 20000;
// ... when what follows spans this long at least; its last third may lie this much above its
// first. docs/testing.md ("Random input") says how the margin was chosen.
inline constexpr unsigned kMinJudgedSpanMs = 60000;
inline constexpr long kMemoryMarginKiB = 8 * 1024;
// The sanitizer's quarantine of freed memory (ASAN_OPTIONS quarantine_size_mb), far smaller
// than AddressSanitizer's default of 256 MB, which the program's churn would fill for minutes,
// its resident memory rising all the while.
inline constexpr int kQuarantineMb = 4;

struct Plan
{
    uint64_t uSeed = 1;
    std::chrono::seconds duration{60};
    bool bWindowManager = false;
    // Close requests and SIGTERM among the draws.
    bool bEndings = true;
    // Replays these actions at their times instead of drawing (bReplay).
    bool bReplay = false;
    std::vector<Action> replay;
    // Where the run keeps its log, the program's output and the sandbox (made afresh).
    fs::path folder;
};

struct Verdict
{
    // Empty when every judge passed; else the fault, short and the same for two runs that
    // failed alike ("AddressSanitizer: heap-use-after-free on address").
    std::string strFault;
    std::string strDetails;
    fs::path log;
    unsigned uActions = 0;
    unsigned uLives = 0;
    std::string strMemory; // the levels of each life judged for growth
    bool Passed() const { return strFault.empty(); }
};

class Session
{
public:
    explicit Session(Plan plan) : m_plan(std::move(plan)) {}

    Verdict Execute()
    {
        std::error_code error;
        fs::remove_all(m_plan.folder, error);
        fs::create_directories(m_plan.folder);
        m_verdict.log = m_plan.folder / "actions.log";
        if (!m_screen.Start(kScreenWidth, kScreenHeight))
        {
            Fail("no X server", "Xvfb did not start");
            return m_verdict;
        }
        if (m_plan.bWindowManager)
        {
            m_pManager = std::make_unique<TestSupport::WindowManager>(m_screen.Name());
            if (!m_pManager->IsRunning())
            {
                Fail("no window manager", m_pManager->Error());
                return m_verdict;
            }
        }
        m_pSandbox = std::make_unique<SandboxUser>(m_plan.folder / "sandbox");
        PutFilesInHome();
        m_pSandbox->HandOver();
        m_pLog = std::make_unique<LogWriter>(m_verdict.log);
        m_pLog->Remark(
            0, "seed " + std::to_string(m_plan.uSeed) + (m_plan.bWindowManager ? ", openbox" : ", no window manager") +
                   (m_plan.bEndings ? "" : ", no close requests") + ", " + std::to_string(m_plan.duration.count()) +
                   " s, user " + std::to_string(m_pSandbox->Uid()) + (m_plan.bReplay ? ", replayed" : ""));
        m_start = std::chrono::steady_clock::now();

        if (StartLife())
            Act();
        if (m_verdict.Passed())
            EndProgram();
        JudgeMemory();
        JudgeFilesOutside();
        m_pSandbox->EndLeftoverProcesses();
        m_lives.clear();
        m_pLog->Remark(Elapsed(), m_verdict.Passed() ? "passed" : "failed: " + m_verdict.strFault);
        if (m_verdict.Passed())
            fs::remove_all(m_plan.folder / "sandbox", error);
        return m_verdict;
    }

private:
    struct Life
    {
        std::unique_ptr<TestSupport::ChildProcess> pProgram;
        std::vector<MemorySample> samples;
        bool bJudged = false;
    };

    unsigned Elapsed() const
    {
        return unsigned(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
    }
    void Fail(const std::string& strFault, const std::string& strDetails)
    {
        if (!m_verdict.strFault.empty())
            return;
        m_verdict.strFault = strFault;
        m_verdict.strDetails = strDetails;
    }
    TestSupport::ChildProcess& Program() { return *m_lives.back().pProgram; }
    bool Running() { return !m_lives.empty() && Program().IsRunning(); }

    // The files a user may open: the factory kit as the start-up kit and once more as a kit of
    // its own, samples of a few formats, a file that is no sound and an empty one.
    void PutFilesInHome() const
    {
        const fs::path home = m_pSandbox->Home();
        const fs::path startup = home / ".local/share/Tamboro/Kits/default.tamboro";
        fs::create_directories(startup.parent_path());
        fs::copy(FactoryKitBundle(), startup, fs::copy_options::recursive);
        fs::create_directories(home / "Kits");
        fs::copy(FactoryKitBundle(), home / "Kits/second.tamboro", fs::copy_options::recursive);
        const fs::path samples = home / "Samples";
        fs::create_directories(samples);
        for (const char* pszSox :
             {"-r 44100 -c 1 -b 16 tone-a.wav synth 0.3 sine 440", "-r 48000 -c 2 -b 24 tone-b.wav synth 0.5 sine 660",
              "-r 22050 -c 1 -b 16 noise.aif synth 0.2 pinknoise", "-r 44100 -c 2 -b 16 long.wav synth 3 sine 110"})
            TestSupport::RunCommand("cd '" + samples.string() + "' && sox -n " + pszSox + " 2>/dev/null");
        std::ofstream(samples / "notes.txt") << "not a sound\n";
        std::ofstream(samples / "empty.wav");
    }

    // Starts the program and waits until it shows a window (its editor, or a question it asks
    // first); false (with the fault) when it ends or shows none in time.
    bool StartLife()
    {
        // The windows of the life before are gone first (a manager may unmap a frame a moment
        // after its client went), so that the first draw finds the new life's.
        WaitFor([&] { return Look(m_screen).windows.empty(); }, 10000ms);
        TestSupport::Environment environment = m_pSandbox->Environment(m_screen.Name());
        environment.emplace_back("LSAN_OPTIONS", LeakSanitizerOptions());
        environment.emplace_back("ASAN_OPTIONS", "quarantine_size_mb=" + std::to_string(kQuarantineMb));
        const fs::path output = m_plan.folder / ("life" + std::to_string(m_lives.size() + 1));
        m_lives.emplace_back();
        m_lives.back().pProgram = std::make_unique<TestSupport::ChildProcess>(
            SandboxUser::Setpriv(), m_pSandbox->Arguments(HostProgram()), environment, output);
        ++m_verdict.uLives;
        m_pLog->Remark(Elapsed(), "program started (life " + std::to_string(m_lives.size()) + ", process " +
                                      std::to_string(Program().Pid()) + ")");
        const bool bShown = WaitFor([&] { return Look(m_screen).Top() != nullptr || !Running(); }, 40000ms);
        if (!Running())
        {
            JudgeEnd();
            return false;
        }
        if (!bShown)
        {
            Fail("no window", "the program showed no window within 40 s of its start\n" + Program().Err());
            return false;
        }
        const Scene scene = Look(m_screen);
        if (const ProgramWindow* pMain = scene.Main())
            m_screen.WaitForPainted(pMain->window);
        return true;
    }

    // Judges a life that ended: a sanitizer's report, or a status other than 0, is the fault.
    // True when it passed.
    bool JudgeEnd()
    {
        Life& life = m_lives.back();
        if (life.bJudged)
            return m_verdict.Passed();
        life.bJudged = true;
        const int iStatus = life.pProgram->Wait(5000ms);
        const std::string strErr = life.pProgram->Err();
        m_pLog->Remark(Elapsed(), "program ended with status " + std::to_string(iStatus));
        const std::string strLife =
            "life " + std::to_string(m_lives.size()) + " (" + life.pProgram->Folder().string() + ")";
        if (const std::string strReport = SanitizerReport(strErr); !strReport.empty())
            Fail(strReport, strLife + "\n" + ReportLines(strErr));
        else if (iStatus != 0)
            Fail("exit status " + std::to_string(iStatus),
                 strLife + " ended with status " + std::to_string(iStatus) + "\n" +
                     strErr.substr(strErr.size() > 4000 ? strErr.size() - 4000 : 0));
        return m_verdict.Passed();
    }

    void SampleMemory()
    {
        Life& life = m_lives.back();
        const unsigned uNow = Elapsed();
        if (!life.samples.empty() && uNow < life.samples.back().uMs + kSampleEveryMs)
            return;
        if (const long lKiB = ResidentKiB(life.pProgram->Pid()); lKiB > 0 && Running())
            life.samples.push_back({uNow, lKiB});
    }

    // Whether the program draws its topmost window again after another window came over it;
    // false (with the fault) when it does not in time.
    bool Redraws()
    {
        const Scene scene = Look(m_screen);
        const ProgramWindow* pTop = scene.Top();
        if (!pTop || RedrawsUncoveredArea(m_screen, pTop->window, kRedrawLimit) || !Running())
            return true;
        m_screen.Grab(ScreenRect{0, 0, kScreenWidth, kScreenHeight})
            .Save("random-input-" + m_plan.folder.filename().string() + "-no-redraw");
        // The process's state as the kernel has it (R running, S sleeping, T stopped ...).
        std::ifstream stat("/proc/" + std::to_string(Program().Pid()) + "/stat");
        std::string strStat;
        std::getline(stat, strStat);
        const size_t uState = strStat.rfind(") ");
        Fail("no redraw", "the program did not draw its window " + std::to_string(pTop->window) + " again within " +
                              std::to_string(kRedrawLimit.count() / 1000) +
                              " s of its being uncovered (process state " +
                              (uState == std::string::npos ? "unknown" : strStat.substr(uState + 2, 1)) + ")");
        return false;
    }

    // The actions, drawn or replayed, until the time is up or the log is done, or a judge
    // found a fault.
    void Act()
    {
        Chooser chooser(m_plan.uSeed, m_plan.bWindowManager, m_plan.bEndings);
        size_t uNext = 0;
        unsigned uLastProbe = Elapsed();
        while (m_verdict.Passed())
        {
            if (!Running() && (!JudgeEnd() || !StartLife()))
                return;
            if (m_plan.bReplay ? uNext >= m_plan.replay.size() : Elapsed() >= unsigned(m_plan.duration.count()) * 1000u)
                return;
            SampleMemory();
            if (Elapsed() >= uLastProbe + kProbeEveryMs)
            {
                if (!Redraws())
                    return;
                uLastProbe = Elapsed();
                continue;
            }
            Choice choice;
            if (m_plan.bReplay)
            {
                // Its time comes first; a program that ended meanwhile starts again, as it did
                // when the log was written.
                choice.action = m_plan.replay[uNext++];
                while (Elapsed() < choice.action.uMs)
                {
                    if (!Running() && (!JudgeEnd() || !StartLife()))
                        return;
                    SampleMemory();
                    std::this_thread::sleep_for(5ms);
                }
            }
            else
                choice = chooser.Next(Look(m_screen));
            choice.action.uMs = Elapsed();
            m_pLog->Write(choice.action);
            const std::vector<::Window> before = m_screen.TopLevels();
            Perform(choice.action);
            ++m_verdict.uActions;
            // A window the action brings, or the end it asked for, is waited for before the
            // next draw, so that the next action finds it.
            if (!m_plan.bReplay && choice.settle != Settle::Instant)
                WaitFor(
                    [&] {
                        const std::vector<::Window> now = m_screen.TopLevels();
                        for (::Window window : now)
                            if (std::find(before.begin(), before.end(), window) == before.end())
                                return true;
                        return !Running();
                    },
                    choice.settle == Settle::ForWindow ? 1500ms : 300ms);
        }
    }

    void Perform(const Action& action)
    {
        switch (action.verb)
        {
        case Verb::Click:
            m_screen.Click(action.x, action.y, action.uButton);
            break;
        case Verb::DoubleClick:
            m_screen.MoveTo(action.x, action.y);
            std::this_thread::sleep_for(20ms);
            for (int i = 0; i < 2; ++i)
            {
                m_screen.Button(action.uButton, true);
                m_screen.Button(action.uButton, false);
                std::this_thread::sleep_for(40ms);
            }
            break;
        case Verb::Move:
            m_screen.MoveTo(action.x, action.y);
            std::this_thread::sleep_for(60ms);
            break;
        case Verb::Drag:
            m_screen.Drag(action.x, action.y, action.x1, action.y1, 10, 15ms, action.uButton);
            break;
        case Verb::Wheel:
            m_screen.MoveTo(action.x, action.y);
            m_screen.TurnWheel(action.uButton, action.iNotches, 40ms);
            break;
        case Verb::Key:
        case Verb::Chord:
        {
            std::vector<KeySym> keys;
            for (const std::string& strKey : action.keys)
                if (const KeySym key = XStringToKeysym(strKey.c_str()); key != NoSymbol)
                    keys.push_back(key);
            if (!keys.empty())
                m_screen.Chord(keys);
            break;
        }
        case Verb::Type:
            m_screen.Type(action.strText);
            break;
        case Verb::Close:
        case Verb::NetClose:
        {
            const Scene scene = Look(m_screen);
            const ProgramWindow* pWindow = action.target == Target::Main ? scene.Main() : scene.TopClosable();
            if (!pWindow)
                break;
            if (action.verb == Verb::Close)
                m_screen.SendDeleteWindow(pWindow->window);
            else
                AskManagerToClose(pWindow->window);
            break;
        }
        case Verb::Terminate:
            if (Running())
                Program().Signal(SIGTERM);
            break;
        }
    }

    // _NET_CLOSE_WINDOW to the root, as a pager or a task bar sends it.
    void AskManagerToClose(::Window window) const
    {
        Display* pX = m_screen.X();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(pX, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; // from a pager
        XSendEvent(pX, DefaultRootWindow(pX), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(pX, False);
    }

    // Asks the program to close as a user ends a session: menus closed with Escape, dialogs
    // closed (then Escape), questions answered with their third button ("No") or else their
    // default one, then a close request to the main window; it must end within a minute, with
    // status 0 and no report.
    void EndProgram()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        ::Window lastTop = 0;
        int iSameTop = 0;
        while (Running() && std::chrono::steady_clock::now() < deadline)
        {
            const Scene scene = Look(m_screen);
            const ProgramWindow* pTop = scene.Top();
            if (!pTop)
            {
                WaitFor([&] { return Look(m_screen).Top() != nullptr || !Running(); }, 3000ms);
                continue;
            }
            iSameTop = pTop->window == lastTop ? iSameTop + 1 : 0;
            lastTop = pTop->window;
            const ScreenRect& rect = pTop->rect;
            switch (pTop->kind)
            {
            case WindowKind::Menu:
                m_screen.Key(XK_Escape);
                break;
            case WindowKind::Alert:
                m_screen.Click(iSameTop % 2 == 0 ? rect.x + kAlertMargin + 20 : rect.x + rect.width - kAlertMargin - 20,
                               rect.y + rect.height - kAlertMargin - 13);
                break;
            case WindowKind::Dialog:
                if (iSameTop % 2 == 0)
                    m_screen.SendDeleteWindow(pTop->window);
                else
                    m_screen.Key(XK_Escape);
                break;
            case WindowKind::Main:
                m_screen.SendDeleteWindow(pTop->window);
                break;
            }
            WaitFor(
                [&] {
                    const Scene now = Look(m_screen);
                    return !Running() || !now.Top() || now.Top()->window != pTop->window;
                },
                3000ms);
        }
        if (Running())
        {
            Fail("no end", "the program did not end within 60 s of being asked to close\n" + Program().Err());
            Program().Signal(SIGKILL);
            Program().Wait(5000ms);
            m_lives.back().bJudged = true;
            return;
        }
        JudgeEnd();
    }

    void JudgeMemory()
    {
        for (size_t i = 0; i < m_lives.size(); ++i)
        {
            // The samples beside the life's output, for a person to plot.
            std::ofstream samples(m_lives[i].pProgram->Folder() / "resident.txt");
            for (const MemorySample& sample : m_lives[i].samples)
                samples << sample.uMs << ' ' << sample.lKiB << '\n';
            const std::optional<MemoryLevels> levels = LevelsOf(m_lives[i].samples, kWarmUpMs, kMinJudgedSpanMs);
            if (!levels)
                continue;
            std::ostringstream text;
            text << "life " << i + 1 << ": " << levels->lFirstKiB << " KiB resident in the first third, "
                 << levels->lLastKiB << " KiB in the last (" << levels->uSpanMs / 1000 << " s judged)";
            m_verdict.strMemory += text.str() + "\n";
            m_pLog->Remark(Elapsed(), text.str());
            if (levels->lLastKiB > levels->lFirstKiB + kMemoryMarginKiB)
                Fail("memory grew",
                     text.str() + ", more than " + std::to_string(kMemoryMarginKiB / 1024) + " MiB above");
        }
    }

    void JudgeFilesOutside()
    {
        const std::vector<std::string> owned = m_pSandbox->OwnedOutside();
        if (owned.empty())
            return;
        std::string strList;
        for (const std::string& strPath : owned)
            strList += "  " + strPath + "\n";
        m_pLog->Remark(Elapsed(), "the user owns outside its home:\n" + strList);
        Fail("wrote outside its home", "the program's user owns, outside its home:\n" + strList);
    }

    Plan m_plan;
    Verdict m_verdict;
    Screen m_screen;
    std::unique_ptr<TestSupport::WindowManager> m_pManager;
    std::unique_ptr<SandboxUser> m_pSandbox;
    std::unique_ptr<LogWriter> m_pLog;
    std::vector<Life> m_lives;
    std::chrono::steady_clock::time_point m_start;
};
} // namespace E2E::RandomUser
