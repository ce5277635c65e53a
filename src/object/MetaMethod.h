#pragma once

#include "object/MetaMethodInfo.h"

// One entry of a class's constant signal or slot table.
//
// The signature is the method's name, "(", its parameter types joined by "," and ")",
// in the normal form that Object::NormalizeSignature gives and without a kind prefix:
// "sigProxy(void*,uint)", "slotProxy(const String&)", "sig()".
struct MetaMethod
{
    const char* szSignature;
    const MetaMethodInfo* pInfo;
};
