// The X-ray scanner: a window slid over the patient by the finger. The bones picture inside the
// window moves the other way, so it stays still on the screen and the window seems to reveal the
// skeleton underneath. When the window reaches the fracture the scanner signals the find, and a
// second later hands its item back.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace tools {

class Rendgen : public eng::Component {
public:
    eng::Ref<eng::Object> bonesImage;  // the bones picture inside the window; carries the fracture
    bool holdingRendgen = false;
    eng::Vec3 mouseOffset;
    bool brokenBoneFound = false;
    eng::Vec2 rendgenStartPosition;
    eng::Vec2 bonesStartPosition;
    eng::Vec2 bonesStartPositionOffset;

    void OnCreate() override;
    void OnFrame() override;
    void OnPointerPress(const eng::PointerEvent&) override;
    void OnPointerRelease(const eng::PointerEvent&) override;
    void OnContactBegin(eng::Object& other) override;

    // Back where it was when created, ready to search again.
    void SetStartPosition();
    void MoveRendgen();
    void WaitForFinishedUsingItem();

    std::vector<std::string> Check() const;

private:
    eng::Sequence WaitForFinishedUsingItemCoroutine();
};

void RegisterRendgenTypes();

}  // namespace tools
