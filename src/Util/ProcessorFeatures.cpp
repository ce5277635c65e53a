#include "Util/ProcessorFeatures.h"

namespace Util
{
namespace
{
bool Supports(bool (*pfnAsk)())
{
    __builtin_cpu_init();
    return pfnAsk();
}
} // namespace

bool HasAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool bAvx = Supports([] { return __builtin_cpu_supports("avx") != 0; });
    return bAvx;
#else
    return false;
#endif
}

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool bAvx2 = Supports([] { return __builtin_cpu_supports("avx2") != 0; });
    return bAvx2;
#else
    return false;
#endif
}

bool HasAvx512()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool bAvx512 = Supports([] { return __builtin_cpu_supports("avx512f") != 0; });
    return bAvx512;
#else
    return false;
#endif
}
} // namespace Util
