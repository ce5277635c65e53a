#pragma once

#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"
#include "Util/checked_uint.h"
#include "object/MetaObject.h"
#include "object/Object.h"

#include <cstdint>
#include <vector>

namespace EditorTest
{
// Calls a slot through the meta object, as a connection would; false when the class has no
// such slot or the arguments are too few.
inline bool InvokeSlotNamed(Object* pObject, const char* szSignature, const Object::Arguments& args = {})
{
    const checked_uint index = pObject->GetMetaObject()->FindSlot(szSignature, true);
    return index.IsValid() && pObject->InvokeSlot(index.Value(), args);
}

// Records the play-head and selection signals of the editor's windows, in arrival order.
class Recorder : public Object
{
    TAMBORO_OBJECT(EditorTest::Recorder, Object,
                   SLOTS((slotPlayHead, (Travik::SampleIndex, position)),
                         (slotSelection, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
                         (slotCount), (slotType, (uint, uType))))

public:
    Recorder() : Object("Recorder") {}

    // Connects the sender's sigUserSetPlayHead and sigUserSetSelection (those it has).
    void ListenToGestures(Object* pSender)
    {
        const ConnectProbe probe; // a sender may lack either signal
        Connect(pSender, "2sigUserSetPlayHead(Travik::SampleIndex)", this, "1slotPlayHead(Travik::SampleIndex)");
        Connect(pSender, "2sigUserSetSelection(const Travik::SampleRange&,const float_range&)", this,
                "1slotSelection(const Travik::SampleRange&,const float_range&)");
    }

    struct Event
    {
        char kind; // 'p' play head, 's' selection
        Travik::SampleIndex position = 0;
        Travik::SampleRange samples;
        float_range band;
    };

    void slotPlayHead(Travik::SampleIndex position) { events.push_back(Event{'p', position, {}, {}}); }
    void slotSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
    {
        events.push_back(Event{'s', 0, rangeSamples, rangeHz});
    }
    void slotCount() { ++count; }
    void slotType(uint uType) { types.push_back(uType); }

    std::vector<Travik::SampleIndex> PlayHeads() const
    {
        std::vector<Travik::SampleIndex> out;
        for (const Event& e : events)
            if (e.kind == 'p')
                out.push_back(e.position);
        return out;
    }
    std::vector<Travik::SampleRange> Selections() const
    {
        std::vector<Travik::SampleRange> out;
        for (const Event& e : events)
            if (e.kind == 's')
                out.push_back(e.samples);
        return out;
    }
    std::vector<float_range> Bands() const
    {
        std::vector<float_range> out;
        for (const Event& e : events)
            if (e.kind == 's')
                out.push_back(e.band);
        return out;
    }
    std::vector<Event> events;
    int count = 0;
    std::vector<uint32_t> types;
};
} // namespace EditorTest

#include <ostream>

namespace Travik
{
inline void PrintTo(const SampleRange& range, std::ostream* pOut)
{
    *pOut << "{" << range.first << ", " << range.last << "}";
}
} // namespace Travik
