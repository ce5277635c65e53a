/*
 * Steps a generator whose whole state is its last result; from seed 1, Next gives 2745024 >> 16 =
 * 41.
 */
#include "UI/Random.h"

#include <ctime>

namespace UI
{
Random::Random(const checked_uint& uSeed)
    : m_iState(uSeed.IsValid() ? int32_t(uSeed.Value()) : int32_t(std::time(nullptr)))
    , m_fScale(1.0f / 32767.0f)
{
}

int32_t Random::Next() noexcept
{
    const uint32_t u = uint32_t(m_iState) * 214013u + 2531011u;
    m_iState = int32_t((u >> 16) & 0x7FFF);
    return m_iState;
}
} // namespace UI
