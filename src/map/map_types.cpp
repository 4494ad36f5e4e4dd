#include "map/map_types.hpp"

#include "map/rate.hpp"

namespace map {

void RegisterMapTypes() { RegisterRateTypes(); }

void ResetMapState() { Rate::ResetShared(); }

}  // namespace map
