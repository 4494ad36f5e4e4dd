// Registration and per-launch reset of the ward's component types.
#pragma once

namespace ward {
void RegisterWardTypes();
// Shared fields back to a fresh launch's values.
void ResetWardState();
}  // namespace ward
