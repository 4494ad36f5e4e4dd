/*
 * Looks the menu manager up afresh on every call instead of keeping a pointer, so a missing canvas
 * or manager just means no pop-up, and formats floats for display.
 */
#include "arcade/arcade_util.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/menu.hpp"
#include "engine/world.hpp"

namespace arcade {

namespace {
core::MenuManager* CanvasMenus(eng::World& world) {
    eng::Object* canvas = world.Find("Canvas");
    return canvas ? canvas->Get<core::MenuManager>() : nullptr;
}
}  // namespace

void ShowPopUp(eng::World& world, eng::Object* popup) {
    if (core::MenuManager* mm = CanvasMenus(world)) mm->ShowPopUpMenu(popup);
}

bool PopUpOpen(eng::World& world) {
    core::MenuManager* mm = CanvasMenus(world);
    return mm && mm->popupOpened;
}

bool PopUpFullyOpen(eng::World& world) {
    core::MenuManager* mm = CanvasMenus(world);
    return mm && mm->popupOpened && mm->popupFullyOpened;
}

std::string FloatText(float v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    char buf[32];
    // Tries one to nine significant digits and stops at the first text that reads back as the same
    // float, so 0.1f gives "0.1". Nine digits are enough for any finite float.
    for (int prec = 1; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace arcade
