// Registration of the ward's component types and of its item-starter rows.
#pragma once

namespace ward {
void RegisterWardTypes();
}  // namespace ward
