// The seeded random source: integer ranges exclude the upper bound, float ranges stay within both.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/random.hpp"

namespace {

// Fixed seeds make the draws the same on every run. One generator serves all rows, so reordering
// them changes the values drawn.
TEST(EngineRandom, IntRangeHitsEveryValueAndNeverTheUpperBound) {
    struct Row {
        int a, b;
    } rows[] = {{0, 2}, {0, 7}, {-3, 3}, {5, 6}, {-10, -4}, {1000, 1013}};
    eng::Random rng(42);
    for (auto [a, b] : rows) {
        SCOPED_TRACE(std::to_string(a) + ".." + std::to_string(b));
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = rng.Range(a, b);
            ASSERT_GE(v, a);
            ASSERT_LT(v, b);
            seen.insert(v);
        }
        // The values were already checked to lie in the range, so b - a distinct ones means none
        // was missed; 2000 draws are ample for the widest row, 13 values.
        EXPECT_EQ(seen.size(), size_t(b - a)) << "every value in [a, b) comes up";
    }
    // An empty or reversed range gives back the first argument.
    EXPECT_EQ(rng.Range(4, 4), 4);
    EXPECT_EQ(rng.Range(4, 1), 4);
    // The widest range does not overflow.
    for (int i = 0; i < 100; ++i) EXPECT_LT(rng.Range(INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(EngineRandom, FloatRangeStaysWithinBothBoundsAndCentresOnTheMiddle) {
    struct Row {
        float a, b;
    } rows[] = {{0, 1}, {-2.5f, 4}, {10, 10.001f}, {3, -1}};  // the last one swapped
    eng::Random rng(7);
    for (auto [a, b] : rows) {
        SCOPED_TRACE(std::to_string(a) + ".." + std::to_string(b));
        float lo = std::min(a, b), hi = std::max(a, b);
        // A double is needed: near 200000, the total for the row around 10, a float moves in steps
        // of 1/64, wider than that row's whole range of 0.001.
        double sum = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            float v = rng.Range(a, b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            sum += v;
        }
        // Two percent of the width is about ten standard errors of the mean for 20000 even draws.
        EXPECT_NEAR(sum / n, (double(lo) + hi) / 2, (hi - lo) * 0.02);
    }
    for (int i = 0; i < 1000; ++i) {
        float v = rng.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(EngineRandom, SameSeedSameSequence) {
    auto draw = [](uint64_t seed) {
        eng::Random r(seed);
        std::vector<float> out;
        // Alternates float and integer draws, so both kinds must advance the state in a repeatable
        // way.
        for (int i = 0; i < 50; ++i) out.push_back(i % 2 ? float(r.Range(0, 1000)) : r.Range(-1.0f, 1.0f));
        return out;
    };
    EXPECT_EQ(draw(1), draw(1));
    EXPECT_EQ(draw(0), draw(0));
    EXPECT_NE(draw(1), draw(2));
    eng::Random r(9);
    auto first = r.Next();
    r.Seed(9);
    EXPECT_EQ(r.Next(), first) << "reseeding starts the sequence again";
}

}  // namespace
