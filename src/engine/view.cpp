/*
 * Adds the view components to the global registry by name, and lays canvases out on creation.
 */
#include "engine/view.hpp"

#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace eng {

// Otherwise a canvas made mid-frame could wait until the next frame's layout.
void Canvas::OnCreate() { world().LayoutCanvases(); }

void RegisterViewTypes() {
    auto& r = Registry::Global();
    r.Add<Camera>("Camera").Field("halfHeight", &Camera::halfHeight).Field("background", &Camera::background);
    r.Add<Canvas>("Canvas").Field("sortOrder", &Canvas::sortOrder).Field("planeDistance", &Canvas::planeDistance);
    r.Add<PointerRaycaster>("PointerRaycaster");
}

}  // namespace eng
