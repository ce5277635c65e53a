/*
 * Builds ten drum sounds by running small per-sample voices through one common chain. Each voice
 * function creates its own oscillators, noise and filters, hands Render a lambda that calls them,
 * then passes the buffer to Shape and last to Normalise. The generators keep phase or history
 * between calls, so a lambda must step each of them once per sample, in time order. Because no
 * state is shared between voices, changing one leaves the others' samples as they were.
 */
#include "DrumSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace FactoryKit
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// xorshift64*: white noise in [-1, 1) that is the same on every build.
class Noise
{
public:
    // The seed must not be zero: shifts and XORs keep a zero state at zero, and Next would then
    // return -1 for ever.
    explicit Noise(uint64_t uSeed) : m_uState(uSeed) {}
    double Next()
    {
        m_uState ^= m_uState >> 12;
        m_uState ^= m_uState << 25;
        m_uState ^= m_uState >> 27;
        const uint64_t u = m_uState * 0x2545F4914F6CDD1DULL;
        // Dropping 11 bits leaves 53, as many as a double holds exactly. Dividing by 2^52 gives 0
        // up to but not including 2, and subtracting 1 centres that on zero.
        return static_cast<double>(u >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

private:
    uint64_t m_uState;
};

// RBJ biquad in direct form I.
class Biquad
{
public:
    static Biquad BandPass(double fFrequency, double fQ) { return Make(fFrequency, fQ, 0); }
    static Biquad HighPass(double fFrequency, double fQ) { return Make(fFrequency, fQ, 1); }
    static Biquad LowPass(double fFrequency, double fQ) { return Make(fFrequency, fQ, 2); }

    // Advances the filter by one sample. The delays start at zero and carry over between calls, so
    // one object can serve only one signal.
    double Process(double x)
    {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        // The older delays are filled first; the other way round, both would end up holding the
        // newest value.
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    // Turns frequency and Q into coefficients. fQ must be above zero, and fFrequency must lie
    // between zero and half the sample rate, or alpha is no longer positive and the filter loses
    // its stability.
    static Biquad Make(double fFrequency, double fQ, int iKind)
    {
        const double w = kTwoPi * fFrequency / kSampleRate;
        const double alpha = std::sin(w) / (2.0 * fQ);
        const double c = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        if (iKind == 0)
        {
            b0 = alpha;
            b2 = -alpha;
        }
        else if (iKind == 1)
        {
            b0 = (1 + c) / 2;
            b1 = -(1 + c);
            b2 = (1 + c) / 2;
        }
        else
        {
            b0 = (1 - c) / 2;
            b1 = 1 - c;
            b2 = (1 - c) / 2;
        }
        // Dividing by a0 here lets Process do without a division. For the band-pass it also makes
        // the gain at the centre frequency 1.
        const double a0 = 1 + alpha;
        Biquad q;
        q.m_b0 = b0 / a0;
        q.m_b1 = b1 / a0;
        q.m_b2 = b2 / a0;
        q.m_a1 = -2 * c / a0;
        q.m_a2 = (1 - alpha) / a0;
        return q;
    }

    double m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// fTime is the time to fall to 1/e, not to silence: the result is 1 at t = 0, about 0.37 at fTime
// and about 0.001 at 6.9 times fTime.
double Decay(double t, double fTime)
{
    return std::exp(-t / fTime);
}

// A short fade-in against clicks at the very start, and a fade-out over the last 5 ms.
void Shape(std::vector<float>& samples, double fAttack)
{
    const size_t uAttack = static_cast<size_t>(fAttack * kSampleRate);
    const size_t uRelease = std::min<size_t>(samples.size(), static_cast<size_t>(0.005 * kSampleRate));
    // With 0.0005 s, uAttack is 22: sample 0 becomes zero and sample 21 is scaled by 21/22. An
    // attack shorter than one sample gives 0, which skips the loop and its division.
    for (size_t i = 0; i < uAttack && i < samples.size(); ++i)
        samples[i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(uAttack));
    // Counts back from the end, so the very last sample becomes zero. This matters where a voice
    // is cut while still sounding: the kick's body is at about 0.15 when its 0.5 s end.
    for (size_t i = 0; i < uRelease; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(uRelease));
}

// Runs after Shape, so that the peak is measured on the faded samples. It also means that a
// voice's overall gain has no effect on its final level, only the balance between its parts.
void Normalise(std::vector<float>& samples, double fPeak)
{
    float fMax = 0.0f;
    for (float f : samples)
        fMax = std::max(fMax, std::fabs(f));
    // A silent or empty buffer is left as it is, which avoids dividing by zero.
    if (fMax > 0.0f)
        for (float& f : samples)
            f = static_cast<float>(f * fPeak / fMax);
}

std::vector<float> Render(double fSeconds, const std::function<double(double t)>& voice)
{
    std::vector<float> samples(static_cast<size_t>(fSeconds * kSampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(voice(static_cast<double>(i) / kSampleRate));
    return samples;
}

// A sine whose frequency glides from fStart to fEnd with the time constant fGlide.
class Sweep
{
public:
    Sweep(double fEnd, double fStart, double fGlide) : m_fEnd(fEnd), m_fStart(fStart), m_fGlide(fGlide) {}
    double Next(double t)
    {
        const double f = m_fEnd + (m_fStart - m_fEnd) * Decay(t, m_fGlide);
        // The phase is summed step by step because the frequency moves; sin(2 * pi * f * t) with a
        // changing f would bend the pitch wrongly. The step is always one sample long, whatever t
        // is: t only sets the glide.
        m_fPhase += kTwoPi * f / kSampleRate;
        return std::sin(m_fPhase);
    }

private:
    double m_fEnd, m_fStart, m_fGlide;
    double m_fPhase = 0.0;
};

// Six detuned square waves: the metal of hats, cymbals and bells.
class Metal
{
public:
    explicit Metal(double fBase)
    {
        const double kRatios[6] = {1.0, 1.4831, 1.8005, 2.5464, 2.6315, 3.8968};
        for (int i = 0; i < 6; ++i)
            m_fFrequencies[i] = fBase * kRatios[i];
    }
    double Next()
    {
        double fSum = 0.0;
        for (int i = 0; i < 6; ++i)
        {
            // Phases count cycles from 0 to 1, and the first half of a cycle is high. The
            // staggered starting phases keep the six waves from all switching together at the
            // first sample.
            m_fPhases[i] = std::fmod(m_fPhases[i] + m_fFrequencies[i] / kSampleRate, 1.0);
            fSum += m_fPhases[i] < 0.5 ? 1.0 : -1.0;
        }
        return fSum / 6.0;
    }

private:
    double m_fFrequencies[6] = {};
    double m_fPhases[6] = {0.0, 0.13, 0.37, 0.51, 0.71, 0.89};
};

std::vector<float> Kick()
{
    Sweep body(48.0, 150.0, 0.03);
    Noise noise(1);
    Biquad click = Biquad::BandPass(3200.0, 0.9);
    auto samples = Render(0.5, [&](double t) {
        const double x = body.Next(t) * Decay(t, 0.26) + 0.35 * click.Process(noise.Next()) * Decay(t, 0.004);
        // Soft clipping lifts quiet parts more than loud ones: 0.1 becomes about 0.18, while 1
        // becomes about 0.95. This thickens the tail.
        return std::tanh(1.8 * x);
    });
    Shape(samples, 0.0005);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Snare()
{
    Sweep low(180.0, 240.0, 0.02);
    Sweep high(330.0, 380.0, 0.02);
    Noise noise(2);
    Biquad hiss = Biquad::HighPass(1800.0, 0.7);
    Biquad air = Biquad::LowPass(9000.0, 0.7);
    auto samples = Render(0.32, [&](double t) {
        const double tone = (0.6 * low.Next(t) + 0.35 * high.Next(t)) * Decay(t, 0.055);
        // The noise outlasts the drum tone: at 0.11 s it is still at 0.37 of its start, the tone
        // at 0.14.
        const double snares = air.Process(hiss.Process(noise.Next())) * Decay(t, 0.11);
        return 0.8 * tone + 1.1 * snares;
    });
    Shape(samples, 0.0005);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Clap()
{
    Noise noise(3);
    Biquad band = Biquad::BandPass(1150.0, 1.4);
    Biquad band2 = Biquad::BandPass(2200.0, 1.2);
    auto samples = Render(0.4, [&](double t) {
        // Three quick hands, then the room.
        double env = 0.0;
        // Taking the maximum instead of the sum keeps the envelope at 1 or below where bursts
        // overlap. The first hand has dropped to about 0.14 when the second restarts it at 11 ms.
        for (double start : {0.0, 0.011, 0.023})
            if (t >= start)
                env = std::max(env, Decay(t - start, 0.0055));
        if (t >= 0.032)
            env = std::max(env, 0.8 * Decay(t - 0.032, 0.085));
        const double n = noise.Next();
        return env * (band.Process(n) + 0.5 * band2.Process(n));
    });
    Shape(samples, 0.0003);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Hat(double fSeconds, double fDecay, uint64_t uSeed)
{
    Metal metal(410.0);
    Noise noise(uSeed);
    Biquad high = Biquad::HighPass(7200.0, 0.8);
    Biquad high2 = Biquad::HighPass(6000.0, 0.7);
    auto samples = Render(fSeconds, [&](double t) {
        const double x = 0.75 * metal.Next() + 0.45 * noise.Next();
        // Two high-passes in series cut the lows more steeply than one. The metal's fundamentals,
        // at 410 to about 1600 Hz, lie well below both cutoffs, so mostly their harmonics and the
        // noise remain.
        return high2.Process(high.Process(x)) * Decay(t, fDecay);
    });
    Shape(samples, 0.0002);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Tom(double fPitch, double fSeconds, uint64_t uSeed)
{
    Sweep body(fPitch, fPitch * 1.45, 0.05);
    Noise noise(uSeed);
    Biquad skin = Biquad::BandPass(fPitch * 5.0, 1.2);
    auto samples = Render(fSeconds, [&](double t) {
        // The body's decay follows the length, so a tom of any duration ends at about 0.07 of its
        // starting level. The strike noise keeps a fixed 20 ms.
        return body.Next(t) * Decay(t, fSeconds * 0.38) + 0.25 * skin.Process(noise.Next()) * Decay(t, 0.02);
    });
    Shape(samples, 0.0005);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Rim()
{
    Sweep knock(1750.0, 1900.0, 0.004);
    Sweep body(480.0, 520.0, 0.004);
    Noise noise(7);
    Biquad click = Biquad::HighPass(3000.0, 0.7);
    auto samples = Render(0.08, [&](double t) {
        return (0.7 * knock.Next(t) + 0.5 * body.Next(t)) * Decay(t, 0.009) +
               0.4 * click.Process(noise.Next()) * Decay(t, 0.002);
    });
    Shape(samples, 0.0002);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Cowbell()
{
    double fPhaseA = 0.0;
    double fPhaseB = 0.0;
    Biquad band = Biquad::BandPass(800.0, 1.8);
    auto samples = Render(0.4, [&](double t) {
        fPhaseA = std::fmod(fPhaseA + 545.0 / kSampleRate, 1.0);
        fPhaseB = std::fmod(fPhaseB + 815.0 / kSampleRate, 1.0);
        const double x = (fPhaseA < 0.5 ? 1.0 : -1.0) + (fPhaseB < 0.5 ? 1.0 : -1.0);
        // A fast and a slow decay that add up to 1 at the start: a hard strike, then a quieter
        // ring. By 50 ms almost only the slow part is left, at about 0.29.
        const double env = 0.55 * Decay(t, 0.012) + 0.45 * Decay(t, 0.11);
        return band.Process(x) * env;
    });
    Shape(samples, 0.0003);
    Normalise(samples, 0.89);
    return samples;
}

std::vector<float> Crash()
{
    Metal metal(520.0);
    Noise noise(9);
    Biquad high = Biquad::HighPass(4200.0, 0.7);
    Biquad shimmer = Biquad::BandPass(9000.0, 0.6);
    auto samples = Render(1.8, [&](double t) {
        const double x = 0.5 * metal.Next() + 0.8 * noise.Next();
        // Both filters take the same input side by side, so the band-pass adds brightness around 9
        // kHz on top of the high-passed signal.
        const double y = high.Process(x) + 0.4 * shimmer.Process(x);
        return y * (0.4 * Decay(t, 0.05) + 0.6 * Decay(t, 0.55));
    });
    Shape(samples, 0.0004);
    Normalise(samples, 0.89);
    return samples;
}
} // namespace

// The names serve as keys: factorykit.cpp writes each sound to a file of that name and finds it
// again through the equal pszSound in Voices(), so a rename has to be made in both places. The
// order here does not set the kit's channel order, which comes from Voices().
std::vector<Sound> SynthesiseKit()
{
    return {
        {"Kick", Kick()},
        {"Snare", Snare()},
        {"Clap", Clap()},
        {"Closed Hat", Hat(0.12, 0.022, 4)},
        {"Open Hat", Hat(0.7, 0.24, 5)},
        {"Low Tom", Tom(92.0, 0.55, 6)},
        {"High Tom", Tom(150.0, 0.45, 8)},
        {"Rim", Rim()},
        {"Cowbell", Cowbell()},
        {"Crash", Crash()},
    };
}
} // namespace FactoryKit
