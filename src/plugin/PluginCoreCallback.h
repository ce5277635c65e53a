#pragma once

#include "plugin/PluginCoreRecords.h"

// The core's one export. Every host reaches the product only through it: operation 0
// describes the product, 1 creates an instance, 6 destroys it, and every other operation
// is forwarded to the instance under one of its two locks.
//
// Checks, in this order, each giving its code: version not 1013 (1); operation above 25
// (3); for operations 2 to 25 a null instance (4); a null record for 7 to 13 and 21 to 25
// (5); a lock index the operation does not allow (2): 2 to 5, 7 to 13, 24 and 25 take 0 or
// 1; 14 to 16 only 0; 21 to 23 only 1; 17 to 20 any. Operations 0, 1 and 6 take no lock;
// every other one holds the lock named (index 1 the UI lock, any other the processing
// lock) while it works. Exceptions are not caught; the lock is released as they pass.
// A sample rate outside 1 kHz to 768 kHz (or no number) in operation 1 or 11 is refused
// with 6: operation 1 then makes no instance (and stores null), operation 11 leaves the
// instance at its format, still usable.
// Any thread may call it.
extern "C" __attribute__((visibility("default"))) int32_t
PluginCoreCallback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, PluginCore* pInstance, void* pRecord);
