// Registration of the hospital map's component types.
#pragma once

namespace map {
void RegisterMapTypes();
}  // namespace map
