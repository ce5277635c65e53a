#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace TestSupport
{
// n samples of uniform noise in [-1, 1), the same for the same seed.
template <typename T>
std::vector<T> Noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> dist(T(-1), T(1));
    std::vector<T> v(n);
    for (T& x : v)
        x = dist(rng);
    return v;
}
} // namespace TestSupport
