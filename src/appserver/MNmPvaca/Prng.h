#pragma once

#include <cstdint>
#include <span>

namespace appserver {

// A small deterministic generator (splitmix64): the same seed gives the same
// sequence on every platform and compiler, which std::rand and the standard
// distributions do not promise.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // In [0, bound) for bound >= 1; the modulo bias is below 2^-32 for the
    // small bounds demo data uses.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

    // Uniform in [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }

    // True with probability `p` (0 to 1).
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

    template <typename T>
    const T& pick(std::span<const T> items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t m_state;
};

}  // namespace appserver
