// The real arcade scenes, headless: a game opened directly (no sound player) or reached from the
// main menu, with helpers that press, drag and release world pieces as a finger would.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../core/game_rig.hpp"
#include "arcade/timer.hpp"
#include "core/menu.hpp"
#include "engine/animation.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"

namespace arcadetest {

class ArcadeRig : public coretest::GameRig {
public:
    using GameRig::GameRig;

    arcade::Timer& timer() {
        arcade::Timer* t = arcade::Timer::instance(world());
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // Past the frozen start: the game takes input.
    void PastStart() { Seconds(2.1f); }

    eng::PointerEvent At(eng::Vec3 worldPoint) {
        eng::PointerEvent ev;
        ev.position = world().WorldToScreen(worldPoint);
        return ev;
    }
    template <class C>
    C* Piece(const std::string& target) { return Get<C>(target); }

    // Presses a world piece where it is, moves it to a world point and lets it go, stepping frames
    // so that trigger contacts begin before the release.
    template <class C>
    void Drop(C& piece, eng::Vec3 to) {
        piece.OnPointerPress(At(piece.object().position()));
        piece.OnPointerDrag(At(to));
        Frames(2);
        piece.OnPointerRelease(At(to));
    }

    core::MenuManager& menus() { return *Get<core::MenuManager>("Canvas"); }
    bool shown(const std::string& target) {
        eng::Object* o = Find(target);
        return o && o->activeInHierarchy();
    }
    long count(const std::string& cue) { return long(game().cues().Count(cue)); }
};

}  // namespace arcadetest
