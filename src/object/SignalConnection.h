#pragma once

#include <cstdint>

class Object;

// One connection of a sender's signal to a receiver's slot ('1') or signal ('2').
struct SignalConnection
{
    // Null once the connection was removed while its list was being emitted; the list
    // drops it when the emission ends. Readers skip such entries.
    Object* pReceiver;
    // The connected method's text in the receiving class's table, without prefix.
    const char* szSignature;
    // '1' for a slot of the receiver, '2' for a signal of the receiver, re-emitted.
    char cKind;
    // The global index of that slot or signal in the receiver's class.
    uint32_t uMethod;
};
