// Registration and per-launch reset of the hospital map's component types.
#pragma once

namespace map {
void RegisterMapTypes();
// Shared fields back to a fresh launch's values.
void ResetMapState();
}  // namespace map
