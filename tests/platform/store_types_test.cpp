// Reading a key as the other numeric type: a store written by another build or repaired by hand must
// not turn a count into nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/store.hpp"

TEST(StoreTypes, ANumberReadsAsTheOtherNumericTypeByValue) {
    struct Case {
        plat::StoreValue stored;
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        {12.0f, 12, 12.0f},
        {12.7f, 12, 12.7f},  // rounded down
        {-0.5f, -1, -0.5f},
        {3e9f, INT_MAX, 3e9f},
        {-3e9f, INT_MIN, -3e9f},
        {INFINITY, INT_MAX, INFINITY},
        {NAN, -9, NAN},  // not a number: the default
        {7, 7, 7.0f},
        {INT_MAX, INT_MAX, 2147483648.0f},
        {std::string("5"), -9, -9.0f},  // text is not a number
    };
    for (const Case& c : cases) {
        plat::MemoryStore s;
        s.Write("k", c.stored);
        SCOPED_TRACE(plat::StoreValueText(c.stored));
        EXPECT_EQ(s.GetInt("k", -9), c.asInt);
        const float f = s.GetFloat("k", -9.0f);
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(f));
        else
            EXPECT_EQ(f, c.asFloat);
    }
}
