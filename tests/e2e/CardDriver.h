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
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace E2E
{
// Stereo sound as floats: what the card heard, or a bounced file as sox decodes it.
struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

// Interleaved 32-bit float stereo frames, from frame lFrom on.
inline Stereo StereoFromFloats(const std::string& strBytes, long lFrom = 0)
{
    Stereo stereo;
    for (size_t i = size_t(std::max(lFrom, 0L)) * 8; i + 8 <= strBytes.size(); i += 8)
    {
        float frame[2];
        std::memcpy(frame, strBytes.data() + i, sizeof frame);
        stereo.left.push_back(frame[0]);
        stereo.right.push_back(frame[1]);
    }
    return stereo;
}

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
    // What the card heard from frame lFrom on (up to lTo, when lTo is not negative).
    Stereo Heard(long lFrom = 0, long lTo = -1) const { return StereoFromFloats(ReadSpan(lFrom, lTo)); }
    // The larger of the two channels' magnitudes at every frame from lFrom to lTo (the end of
    // what was heard when lTo is negative).
    std::vector<float> Magnitudes(long lFrom = 0, long lTo = -1) const
    {
        const std::string strBytes = ReadSpan(lFrom, lTo);
        std::vector<float> magnitudes;
        for (size_t i = 0; i + 8 <= strBytes.size(); i += 8)
        {
            float frame[2];
            std::memcpy(frame, strBytes.data() + i, sizeof frame);
            magnitudes.push_back(std::max(std::fabs(frame[0]), std::fabs(frame[1])));
        }
        return magnitudes;
    }

private:
    // The bytes of the whole frames heard from lFrom to lTo (the end when lTo is negative),
    // read from there only: the file grows by the second.
    std::string ReadSpan(long lFrom, long lTo) const
    {
        std::ifstream in(m_audio, std::ios::binary);
        if (!in)
            return {};
        in.seekg(0, std::ios::end);
        const long lHeard = long(in.tellg()) / 8;
        lFrom = std::clamp(lFrom, 0L, lHeard);
        lTo = lTo < 0 ? lHeard : std::clamp(lTo, lFrom, lHeard);
        std::string strBytes(size_t(lTo - lFrom) * 8, '\0');
        in.seekg(std::streamoff(lFrom) * 8);
        in.read(strBytes.data(), std::streamsize(strBytes.size()));
        strBytes.resize(size_t(in.gcount()) / 8 * 8);
        return strBytes;
    }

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

// ---- Judging sound: levels, spectra and files.

// A file as sox decodes it (empty when sox cannot read it).
inline Stereo ReadStereo(const fs::path& file)
{
    std::string strCommand = "sox '";
    strCommand.append(file.string()).append("' -t f32 -c 2 - 2>/dev/null");
    return StereoFromFloats(TestSupport::CommandOutput(strCommand));
}

// The sum of left and right.
inline std::vector<float> Mono(const Stereo& stereo)
{
    std::vector<float> mono(stereo.left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = stereo.left[i] + stereo.right[i];
    return mono;
}

// The larger of left's and right's magnitudes at every frame.
inline std::vector<float> Magnitudes(const Stereo& stereo)
{
    std::vector<float> magnitudes(stereo.left.size());
    for (size_t i = 0; i < magnitudes.size(); ++i)
        magnitudes[i] = std::max(std::fabs(stereo.left[i]), std::fabs(stereo.right[i]));
    return magnitudes;
}

// The energy of the frames from lFrom up to lTo (both held within the sound).
inline double Energy(const std::vector<float>& x, long lFrom = 0, long lTo = LONG_MAX)
{
    double d = 0.0;
    for (long i = std::max(0L, lFrom); i < std::min(lTo, long(x.size())); ++i)
        d += double(x[size_t(i)]) * double(x[size_t(i)]);
    return d;
}

// The first frame louder than the floor: where the first hit starts (the size when none is).
inline size_t FirstOnset(const std::vector<float>& x, float fFloor = 0.01f)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > fFloor)
            return i;
    return x.size();
}

// Starts the sound with the action (a click on Play) and waits until the card has been given
// the seconds that follow its first sound (the first frame louder than the floor); what the card
// heard from that frame on. Nothing when no sound came within ten seconds, or the card stopped
// short of the seconds.
inline Stereo HeardFromTheFirstSound(const SoundCard& card, const std::function<void()>& fnStart, double dSeconds,
                                     float fFloor = 0.01f)
{
    const long lBefore = card.Frames();
    fnStart();
    long lFirst = -1;
    WaitFor(
        [&] {
            const std::vector<float> heard = card.Magnitudes(lBefore);
            const size_t uFirst = FirstOnset(heard, fFloor);
            lFirst = uFirst < heard.size() ? lBefore + long(uFirst) : -1;
            return lFirst >= 0;
        },
        10000ms);
    if (lFirst < 0 || !card.WaitForFramesAfter(lFirst, std::lround(dSeconds * double(SoundCard::kRate))))
        return {};
    return card.Heard(lFirst);
}

// The power spectrum of the kSpectrumFrames frames from lFrom (a plain DFT under a Hann
// window); bin k is k * rate / kSpectrumFrames Hz.
constexpr size_t kSpectrumFrames = 8192;
inline std::vector<double> PowerSpectrum(const std::vector<float>& x, long lFrom)
{
    constexpr size_t kN = kSpectrumFrames;
    std::vector<double> cosines(kN), sines(kN), windowed(kN, 0.0);
    for (size_t n = 0; n < kN; ++n)
    {
        cosines[n] = std::cos(2.0 * std::numbers::pi * double(n) / double(kN));
        sines[n] = std::sin(2.0 * std::numbers::pi * double(n) / double(kN));
        const long lAt = lFrom + long(n);
        windowed[n] = lAt >= 0 && lAt < long(x.size()) ? (0.5 - 0.5 * cosines[n]) * double(x[size_t(lAt)]) : 0.0;
    }
    std::vector<double> power(kN / 2);
    for (size_t k = 0; k < kN / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        size_t uPhase = 0;
        for (size_t n = 0; n < kN; ++n)
        {
            re += windowed[n] * cosines[uPhase];
            im -= windowed[n] * sines[uPhase];
            uPhase = (uPhase + k) % kN;
        }
        power[k] = re * re + im * im;
    }
    return power;
}

inline double BinHz(size_t k, double dRate)
{
    return double(k) * dRate / double(kSpectrumFrames);
}

// The spectrum's energy between two frequencies.
inline double BandEnergy(const std::vector<double>& power, double dFromHz, double dToHz, double dRate)
{
    double dBand = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
        if (BinHz(k, dRate) >= dFromHz && BinHz(k, dRate) < dToHz)
            dBand += power[k];
    return dBand;
}

// The frequency of the strongest partial above 40 Hz, between bins by a parabola.
inline double StrongestHz(const std::vector<double>& power, double dRate)
{
    size_t uBest = 1;
    for (size_t k = 1; k + 1 < power.size(); ++k)
        if (BinHz(k, dRate) > 40.0 && power[k] > power[uBest])
            uBest = k;
    const double a = std::log(power[uBest - 1] + 1e-30), b = std::log(power[uBest] + 1e-30),
                 c = std::log(power[uBest + 1] + 1e-30);
    const double dDenominator = a - 2.0 * b + c;
    const double dShift = dDenominator != 0.0 ? 0.5 * (a - c) / dDenominator : 0.0;
    return BinHz(uBest, dRate) + dShift * dRate / double(kSpectrumFrames);
}

// The amplitude of the partial at dHz in the frames from lFrom up to lTo: one bin of a DFT
// under a Hann window there, scaled so that a sine of amplitude a that fills the span gives a.
inline double ToneAmplitude(const std::vector<float>& x, long lFrom, long lTo, double dHz, double dRate)
{
    lFrom = std::max(lFrom, 0L);
    lTo = std::min(lTo, long(x.size()));
    if (lTo - lFrom < 2)
        return 0.0;
    const double dCount = double(lTo - lFrom);
    double re = 0.0, im = 0.0;
    for (long i = lFrom; i < lTo; ++i)
    {
        const double dPlace = double(i - lFrom);
        const double dWindow = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * dPlace / dCount);
        const double dPhase = 2.0 * std::numbers::pi * dHz * dPlace / dRate;
        re += dWindow * double(x[size_t(i)]) * std::cos(dPhase);
        im -= dWindow * double(x[size_t(i)]) * std::sin(dPhase);
    }
    return 4.0 * std::sqrt(re * re + im * im) / dCount;
}

// The noise beside a steady tone, as quantising its samples leaves it: the root mean square of
// everything the spectrum of the first kSpectrumFrames frames holds besides the tone and what
// its window leaks beside it. Quantising to a step of 2 / 2^bits leaves a step over the root
// of 12.
inline double NoiseBesideTheTone(const std::vector<float>& x)
{
    const std::vector<double> power = PowerSpectrum(x, 0);
    size_t uTone = 1;
    for (size_t k = 1; k < power.size(); ++k)
        if (power[k] > power[uTone])
            uTone = k;
    double dAll = 0.0, dNoise = 0.0;
    for (size_t k = 3; k < power.size(); ++k)
    {
        dAll += power[k];
        if (k + 30 < uTone || k > uTone + 30)
            dNoise += power[k];
    }
    const double dRms = std::sqrt(Energy(x, 0, long(kSpectrumFrames)) / double(kSpectrumFrames));
    return std::sqrt(dNoise / dAll) * dRms;
}

// The largest difference between two sounds, frame by frame (a missing frame counts whole).
inline float LargestDifference(const Stereo& a, const Stereo& b)
{
    float fLargest = a.left.size() == b.left.size() ? 0.0f : 1.0f;
    for (size_t i = 0; i < std::min(a.left.size(), b.left.size()); ++i)
        fLargest = std::max({fLargest, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
    return fLargest;
}
} // namespace E2E
