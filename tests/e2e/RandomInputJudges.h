#pragma once

// The judges of a random-input run, each from outside the program:
//
// - a sanitizer's report on the program's standard error (AddressSanitizer, LeakSanitizer,
//   UndefinedBehaviorSanitizer), named by its kind so that two runs that fail alike can be
//   told from two that fail differently;
// - a repaint: another client's small window comes and goes over the program's topmost
//   window, and the program must draw the uncovered area again within seconds (its event
//   loop answers; a program stuck anywhere leaves the flat background the server filled in);
// - the resident memory of each life of the program, sampled from /proc while it runs: the
//   level of the last third of a life not above the level of the first third by more than a
//   margin.

#include "ScreenDriver.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace E2E::RandomUser
{
// ---- Sanitizer reports

// What the first sanitizer report on the text says went wrong, without addresses, thread
// numbers or sizes ("AddressSanitizer: heap-use-after-free",
// "UndefinedBehaviorSanitizer: member call on null pointer of type 'X'"); empty when there is
// none.
inline std::string SanitizerReport(const std::string& strErr)
{
    static const std::regex kError(
        R"(ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): ([a-zA-Z-]+(?: [a-z-]+)*))");
    static const std::regex kUndefined(R"(runtime error: ([^\n]*))");
    static const std::regex kAddress(R"(0x[0-9a-fA-F]+)");
    std::smatch match;
    std::optional<std::pair<size_t, std::string>> first;
    const auto consider = [&](size_t uAt, const std::string& strWhat) {
        if (!first || uAt < first->first)
            first = std::make_pair(uAt, strWhat);
    };
    if (std::regex_search(strErr, match, kError))
        consider(size_t(match.position(0)), match.str(1) + ": " + match.str(2));
    if (std::regex_search(strErr, match, kUndefined))
        consider(size_t(match.position(0)),
                 "UndefinedBehaviorSanitizer: " + std::regex_replace(match.str(1), kAddress, "0x..."));
    return first ? first->second : std::string();
}

// The report itself, from its first line: what a person reads to find the fault (at most the
// lines given).
inline std::string ReportLines(const std::string& strErr, size_t uMaxLines = 80)
{
    size_t uStart = std::string::npos;
    for (const char* pszMark :
         {"==ERROR:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ":DEADLYSIGNAL", "runtime error:"})
        uStart = std::min(uStart, strErr.find(pszMark));
    if (uStart == std::string::npos)
        return std::string();
    uStart = strErr.rfind('\n', uStart);
    uStart = uStart == std::string::npos ? 0 : uStart + 1;
    size_t uEnd = uStart;
    for (size_t u = 0; u < uMaxLines && uEnd != std::string::npos && uEnd < strErr.size(); ++u)
        uEnd = strErr.find('\n', uEnd + 1);
    return strErr.substr(uStart, uEnd == std::string::npos ? std::string::npos : uEnd - uStart);
}

// ---- The repaint

// Whether the program draws an area of its window again after another client's window came
// over it and went. The server fills an uncovered area with the window's background, one flat
// colour; the area chosen shows a picture before (not one colour), and it must show a picture
// again within the limit. True also when no area of the window shows a picture, or the window
// went away meanwhile (nothing of the program is left to draw there).
inline bool RedrawsUncoveredArea(const Screen& screen, ::Window window, std::chrono::milliseconds limit)
{
    Display* pX = screen.X();
    const ScreenRect whole = screen.Rect(window);
    const int iSide = std::min({48, whole.width, whole.height});
    if (iSide < 8)
        return true;
    const auto isPicture = [&](const Shot& shot) {
        return !shot.IsEmpty() && shot.CountUnlike(0, 0, iSide, iSide, shot.At(0, 0), 0) > iSide * iSide / 20;
    };
    // The middle of the window, else a point a quarter of the way in from a corner.
    std::optional<ScreenRect> area;
    for (const auto& [iNum, iDen] : {std::pair{1, 2}, std::pair{1, 4}, std::pair{3, 4}})
    {
        const ScreenRect candidate{whole.x + (whole.width - iSide) * iNum / iDen,
                                   whole.y + (whole.height - iSide) * iNum / iDen, iSide, iSide};
        if (isPicture(screen.Grab(candidate)))
        {
            area = candidate;
            break;
        }
    }
    if (!area)
        return true;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(pX, DefaultScreen(pX));
    const ::Window cover =
        XCreateWindow(pX, DefaultRootWindow(pX), area->x, area->y, unsigned(iSide), unsigned(iSide), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(pX, cover);
    XSync(pX, False);
    WaitFor([&] { return screen.Grab(*area).CountUnlike(0, 0, iSide, iSide, 0x000000, 0) == 0; }, 2000ms);
    XUnmapWindow(pX, cover);
    XSync(pX, False);
    const bool bRedrawn = WaitFor([&] { return isPicture(screen.Grab(*area)) || !screen.IsShown(window); }, limit);
    XDestroyWindow(pX, cover);
    XSync(pX, False);
    return bRedrawn;
}

// ---- Memory

struct MemorySample
{
    unsigned uMs = 0;
    long lKiB = 0;
};

// The resident set of the process now ("VmRSS:" of /proc/<pid>/status), in KiB; 0 when it
// cannot be read.
inline long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string strLine; std::getline(status, strLine);)
        if (strLine.rfind("VmRSS:", 0) == 0)
            return std::stol(strLine.substr(6));
    return 0;
}

struct MemoryLevels
{
    long lFirstKiB = 0;
    long lLastKiB = 0;
    unsigned uSpanMs = 0;
};

// The levels (medians) of the first and the last third of a life's samples by time, leaving
// out those of its first moments (its start, and the sanitizer's quarantine filling up);
// nothing when what is left spans less than the time given.
inline std::optional<MemoryLevels> LevelsOf(const std::vector<MemorySample>& samples, unsigned uWarmUpMs,
                                            unsigned uMinSpanMs)
{
    if (samples.empty())
        return std::nullopt;
    const unsigned uStart = samples.front().uMs + uWarmUpMs, uEnd = samples.back().uMs;
    if (uEnd < uStart + uMinSpanMs)
        return std::nullopt;
    const unsigned uThird = (uEnd - uStart) / 3;
    const auto median = [&](unsigned uFrom, unsigned uTo) {
        std::vector<long> values;
        for (const MemorySample& sample : samples)
            if (sample.uMs >= uFrom && sample.uMs <= uTo)
                values.push_back(sample.lKiB);
        std::sort(values.begin(), values.end());
        return values.empty() ? 0L : values[values.size() / 2];
    };
    return MemoryLevels{median(uStart, uStart + uThird), median(uEnd - uThird, uEnd), uEnd - uStart};
}
} // namespace E2E::RandomUser
