#include "ward/ward_types.hpp"

namespace ward {

void RegisterWardTypes() {}

void ResetWardState() {}

}  // namespace ward
