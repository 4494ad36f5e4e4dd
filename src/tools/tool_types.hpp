// Registration of the treatment tools' component types and of their item-starter rows.
#pragma once

namespace tools {
void RegisterToolTypes();
}  // namespace tools
