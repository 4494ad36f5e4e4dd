#include "map/map_types.hpp"

#include "map/hospital_select_manager.hpp"
#include "map/rate.hpp"
#include "map/scroll_rect_snap_controller.hpp"

namespace map {

void RegisterMapTypes() {
    RegisterRateTypes();
    RegisterHospitalSelectTypes();
    RegisterScrollSnapTypes();
}

void ResetMapState() {
    Rate::ResetShared();
    HospitalSelectManager::ResetShared();
}

}  // namespace map
