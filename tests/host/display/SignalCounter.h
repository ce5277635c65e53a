#pragma once

#include "object/Object.h"

#include <string>
#include <vector>

namespace DisplayTest
{
// Counts the signals connected to it, in the order they arrive.
class SignalCounter : public Object
{
    TAMBORO_OBJECT(DisplayTest::SignalCounter, Object, SLOTS((slotCount), (slotRate, (float, fRate))))

public:
    SignalCounter() : Object("SignalCounter") {}

    // Connects a signal without arguments of pSender to slotCount.
    bool Listen(Object* pSender, const char* szSignal) { return Connect(pSender, szSignal, this, "1slotCount()"); }

    void slotCount()
    {
        ++count;
        events.push_back("count");
    }
    void slotRate(float fRate)
    {
        rates.push_back(fRate);
        events.push_back("rate");
    }

    int count = 0;
    std::vector<float> rates;
    std::vector<std::string> events;
};
} // namespace DisplayTest
