// The tappable part of a mouth bacterium: squashed once, while the game still counts.
#pragma once
#include "engine/component.hpp"

namespace games {

class Bacteria : public eng::Component {
public:
    bool alreadySquashed = false;

    void OnCreate() override { alreadySquashed = false; }
    void OnPointerPress(const eng::PointerEvent&) override { BacteriaClicked(); }
    void BacteriaClicked();
};

}  // namespace games
