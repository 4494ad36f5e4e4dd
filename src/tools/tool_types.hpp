// Registration and per-launch reset of the treatment tools' component types.
#pragma once

namespace tools {
void RegisterToolTypes();
// Shared fields back to a fresh launch's values.
void ResetToolState();
}  // namespace tools
