/*
 * Registers the map controller and the card carousel with the engine's registry.
 */
#include "map/map_types.hpp"

#include "map/hospital_select_manager.hpp"
#include "map/scroll_rect_snap_controller.hpp"

namespace map {

void RegisterMapTypes() {
    RegisterHospitalSelectTypes();
    RegisterScrollSnapTypes();
}

}  // namespace map
