// Cost of emitting a signal against calling the same slots directly, measured in the
// same run: one uint signal connected to 1, 4 and 16 receivers' slots, and a signal that
// has no connection.
//
// Counters: emit_ns (per emission), direct_ns (the same slots called through a virtual
// function, per round) and emit_over_direct.

#include "object/Object.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The two signals take the same argument, so one can stay unconnected while the other has a
// connection on the same sender.
class Sender : public Object
{
    TAMBORO_OBJECT(Sender, Object, SIGNALS((sigValue, (uint, uValue)), (sigUnused, (uint, uValue))))

public:
    Sender() : Object("Sender") {}
};

class Receiver : public Object
{
    TAMBORO_OBJECT(Receiver, Object, SLOTS((slotValue, (uint, uValue))))

public:
    Receiver() : Object("Receiver") {}
    // Runs the same slot body as an emission does, so the two timings differ only in how the call
    // gets there.
    virtual void Direct(uint uValue) { slotValue(uValue); }
    void slotValue(uint uValue) { m_uSum += uValue; }

    // The direct rounds alone add 0 + 1 + ... + 19999 = 199,990,000 per iteration, so a 32-bit sum
    // would wrap in the 22nd.
    uint64_t m_uSum = 0;
};

// Reads the clock once before and once after all rounds, which spreads its cost over them; nRounds
// must not be 0.
template <class F>
double NanosecondsPer(uint32_t nRounds, F&& f)
{
    const auto t0 = Clock::now();
    for (uint32_t i = 0; i < nRounds; ++i)
        f(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / nRounds;
}

void EmitAgainstDirect(benchmark::State& state)
{
    const int nReceivers = int(state.range(0));
    Sender sender;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < nReceivers; ++i)
    {
        receivers.push_back(std::make_unique<Receiver>());
        Object::Connect(&sender, "2sigValue(uint)", receivers.back().get(), "1slotValue(uint)");
    }
    // Plain pointers gathered beforehand keep the unique_ptr access out of the timed loop.
    std::vector<Receiver*> targets;
    for (auto& p : receivers)
        targets.push_back(p.get());

    const uint32_t nRounds = 20000;
    double fEmit = 0, fDirect = 0;
    for (auto _ : state)
    {
        fEmit += NanosecondsPer(nRounds, [&](uint32_t i) { sender.sigValue(i); });
        fDirect += NanosecondsPer(nRounds, [&](uint32_t i) {
            for (Receiver* p : targets)
            {
                // Hides the pointer's origin from the optimiser, so that the virtual call is not
                // resolved at compile time.
                benchmark::DoNotOptimize(p);
                p->Direct(i);
            }
        });
    }
    const double n = double(state.iterations());
    // fEmit adds up one per-round mean per iteration: 50, 52 and 54 ns give 156 / 3 = 52. The
    // ratio below needs no division, as both sums cover the same iterations.
    state.counters["emit_ns"] = fEmit / n;
    state.counters["direct_ns"] = fDirect / n;
    state.counters["emit_over_direct"] = fEmit / fDirect;
    // front() needs at least one receiver, which the registered arguments guarantee.
    benchmark::DoNotOptimize(receivers.front()->m_uSum);
}
BENCHMARK(EmitAgainstDirect)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void EmitUnconnected(benchmark::State& state)
{
    Sender sender;
    Receiver receiver;
    // Connects the signal that is not emitted here, so the sender does have a connection, just
    // none on sigUnused.
    Object::Connect(&sender, "2sigValue(uint)", &receiver, "1slotValue(uint)");
    const uint32_t nRounds = 20000;
    double fEmit = 0, fDirect = 0;
    for (auto _ : state)
    {
        fEmit += NanosecondsPer(nRounds, [&](uint32_t i) { sender.sigUnused(i); });
        fDirect += NanosecondsPer(nRounds, [&](uint32_t i) {
            Receiver* p = &receiver;
            benchmark::DoNotOptimize(p);
            p->Direct(i);
        });
    }
    const double n = double(state.iterations());
    state.counters["emit_ns"] = fEmit / n;
    state.counters["direct_ns"] = fDirect / n;
    state.counters["emit_over_direct"] = fEmit / fDirect;
}
BENCHMARK(EmitUnconnected)->Unit(benchmark::kMicrosecond);
} // namespace
