// The one seeded source of randomness. Integer ranges exclude the upper bound; float ranges include
// both bounds. The generator and the mappings are our own so a seed gives the same game everywhere.
#pragma once
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t Next();
    // [a, b); a when b <= a.
    int Range(int a, int b);
    // [a, b], both bounds reachable; swapped bounds are accepted.
    float Range(float a, float b);
    // [0, 1]
    float Value();

private:
    uint64_t s_[2];
};

}  // namespace eng
