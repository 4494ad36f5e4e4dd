/*
 * Runs the ward's three registration functions in one call, patient types first.
 */
#include "ward/ward_types.hpp"

#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

void RegisterWardTypes() {
    RegisterPatientTypes();
    RegisterLevelManagerType();
    RegisterWardItemStarters();
}

}  // namespace ward
