/*
 * Turns a seed into a repeatable stream: Seed fills the two state words, Next advances them, and
 * the ranges and Value all draw through Next, so every extra draw shifts the results that follow.
 */
#include "engine/random.hpp"

namespace eng {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

// SplitMix advances seed by reference, so the words differ and cannot both be zero, a state the
// generator would never leave.
void Random::Seed(uint64_t seed) {
    s_[0] = SplitMix(seed);
    s_[1] = SplitMix(seed);
}

// xorshift128+
uint32_t Random::Next() {
    uint64_t s1 = s_[0];
    const uint64_t s0 = s_[1];
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return uint32_t((s_[1] + s0) >> 32);
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Widened to 64 bits so the full int range cannot overflow. For span 10 the limit is
    // 4294967290, and the six draws above it are retried.
    const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    // Rejection keeps every value equally likely.
    const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t r;
    do {
        r = Next();
    } while (r >= limit);
    return int(int64_t(a) + int64_t(r % span));
}

float Random::Value() {
    // 24 bits over [0, 2^24 - 1] mapped so both 0 and 1 are reachable.
    return float(Next() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float a, float b) {
    float t = Value();
    float v = a + (b - a) * t;
    // Guard against rounding past the bounds.
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace eng
