// Counts every operator new in the benchmark binary, so a benchmark can say how many allocations
// one frame makes (a steady frame should make none).
#pragma once
#include <cstdint>

namespace bench {
uint64_t Allocations();
}  // namespace bench
