// Pointer and back-key state as components read it during a frame. Mouse and touch are one pointer;
// only the first finger counts. Positions are screen pixels, origin bottom-left, y up.
#pragma once
#include "engine/math.hpp"

namespace eng {

class Input {
public:
    bool held() const { return held_; }
    bool pressedThisFrame() const { return pressed_; }
    bool releasedThisFrame() const { return released_; }
    bool backPressed() const { return back_; }
    Vec2 position() const { return pos_; }

    // Fed by the world from device events at the start of each frame.
    void BeginFrame() { pressed_ = released_ = back_ = false; }
    void Down(Vec2 p) { held_ = true; pressed_ = true; pos_ = p; }
    void Move(Vec2 p) { pos_ = p; }
    void Up(Vec2 p) { held_ = false; released_ = true; pos_ = p; }
    void Back() { back_ = true; }

private:
    bool held_ = false, pressed_ = false, released_ = false, back_ = false;
    Vec2 pos_;
};

}  // namespace eng
