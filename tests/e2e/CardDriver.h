#pragma once

// What the program plays, heard from outside: the test brings the only sound card the program
// finds, an ALSA plug-in module (tests/e2e/peer/ClockedAlsaModule.cpp) that keeps time like a
// card and writes every frame it is given to a file, as 32-bit float stereo at 48 kHz. The
// frames come in the engine's own order, so the spacing of the hits in the file is the tempo
// the engine plays, whatever the machine's load did to the timing of the periods.

#include "ProgramDriver.h"

#include "AlsaClockModulePath.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace E2E
{
class SoundCard
{
public:
    static constexpr long kRate = 48000;

    // The card's ALSA configuration in the folder: ALSA's own configuration, then the test's
    // (no hooks, so neither the machine's nor the user's files are read), with the card as the
    // default PCM.
    explicit SoundCard(const fs::path& folder) : m_audio(folder / "card.f32"), m_config(folder / "asound.conf")
    {
        fs::create_directories(folder);
        std::ofstream(m_config) << "!@hooks []\n"
                                << "pcm_type.tamboroclock { lib \"" << TAMBORO_ALSA_CLOCK_MODULE << "\" }\n"
                                << "pcm.!default { type tamboroclock log \"" << (folder / "card.log").string()
                                << "\" audio \"" << m_audio.string() << "\" }\n";
    }
    // False where the machine has no ALSA configuration to start from.
    static bool Available() { return access(kSystemConfig, R_OK) == 0; }
    // What a program run needs to play through the card.
    Environment ProgramEnvironment() const
    {
        return {{"ALSA_CONFIG_PATH", std::string(kSystemConfig) + ":" + m_config.string()}};
    }

    // The frames the card has been given so far.
    long Frames() const
    {
        std::error_code error;
        const uintmax_t uBytes = fs::exists(m_audio, error) ? fs::file_size(m_audio, error) : 0;
        return error ? 0 : long(uBytes / 8);
    }
    // Waits until the card has been given iFrames more frames than it had at lFrom.
    bool WaitForFramesAfter(long lFrom, long lFrames, std::chrono::milliseconds limit = 30000ms) const
    {
        return WaitFor([&] { return Frames() >= lFrom + lFrames; }, limit);
    }
    // The larger of the two channels' magnitudes at every frame from lFrom to lTo (the end of
    // what was heard when lTo is negative).
    std::vector<float> Magnitudes(long lFrom = 0, long lTo = -1) const
    {
        const std::string strBytes = ReadFile(m_audio);
        const long lHeard = long(strBytes.size() / 8);
        lTo = lTo < 0 ? lHeard : std::min(lTo, lHeard);
        std::vector<float> magnitudes;
        for (long i = std::max(lFrom, 0L); i < lTo; ++i)
        {
            float frame[2];
            std::memcpy(frame, strBytes.data() + size_t(i) * 8, sizeof frame);
            magnitudes.push_back(std::max(std::fabs(frame[0]), std::fabs(frame[1])));
        }
        return magnitudes;
    }

private:
    static constexpr const char* kSystemConfig = "/usr/share/alsa/alsa.conf";
    fs::path m_audio;
    fs::path m_config;
};

// Where new sounds begin: frames whose 2-millisecond peak rises above the floor and to more
// than twice the loudest of the 20 milliseconds before them. An onset counts once; the next
// may follow 30 milliseconds later.
inline std::vector<long> FindOnsets(const std::vector<float>& magnitudes, long lRate, float fFloor = 0.02f)
{
    const long lBlock = std::max(1L, lRate / 500);
    std::vector<float> peaks;
    for (size_t i = 0; i < magnitudes.size(); i += size_t(lBlock))
    {
        float fPeak = 0.0f;
        for (size_t k = i; k < std::min(magnitudes.size(), i + size_t(lBlock)); ++k)
            fPeak = std::max(fPeak, magnitudes[k]);
        peaks.push_back(fPeak);
    }
    std::vector<long> onsets;
    long lLast = -1000000;
    for (size_t b = 1; b < peaks.size(); ++b)
    {
        float fBefore = 0.0f;
        for (size_t k = b >= 10 ? b - 10 : 0; k < b; ++k)
            fBefore = std::max(fBefore, peaks[k]);
        const long lAt = long(b) * lBlock;
        if (peaks[b] > fFloor && peaks[b] > 2.0f * fBefore && lAt - lLast > lRate * 30 / 1000)
        {
            // The first frame of the block above the floor.
            long lFirst = lAt;
            while (lFirst + 1 < std::min(lAt + lBlock, long(magnitudes.size())) && magnitudes[size_t(lFirst)] <= fFloor)
                ++lFirst;
            onsets.push_back(lFirst);
            lLast = lAt;
        }
    }
    return onsets;
}

// The tempo in beats a minute that onsets on a grid imply: the shortest gap between two of
// them is taken as a first guess of one step of the grid, which lasts dBeatsPerStep beats,
// and every gap is counted as the whole number of steps nearest to it. 0 without two onsets.
inline double TempoOfGrid(const std::vector<long>& onsets, long lRate, double dBeatsPerStep)
{
    if (onsets.size() < 2)
        return 0.0;
    long lShortest = 0;
    for (size_t i = 1; i < onsets.size(); ++i)
    {
        const long lGap = onsets[i] - onsets[i - 1];
        if (lShortest == 0 || lGap < lShortest)
            lShortest = lGap;
    }
    double dFrames = 0.0, dSteps = 0.0;
    for (size_t i = 1; i < onsets.size(); ++i)
    {
        const double dGap = double(onsets[i] - onsets[i - 1]);
        dFrames += dGap;
        dSteps += std::round(dGap / double(lShortest));
    }
    const double dStepSeconds = dFrames / dSteps / double(lRate);
    return 60.0 * dBeatsPerStep / dStepSeconds;
}
} // namespace E2E
