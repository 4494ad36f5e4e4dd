#include "ward/ward_types.hpp"

#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace ward {

void RegisterWardTypes() {
    RegisterPatientTypes();
    RegisterLevelManagerType();
}

void ResetWardState() {
    LevelManager::levelManager = nullptr;
    LevelManager::plastersPasted = 0;
}

}  // namespace ward
