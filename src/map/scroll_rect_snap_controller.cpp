/*
 * Lays the cards out, keeps one in focus and moves the content so that a card comes to rest in the
 * view. OnCreate fixes the sizes and fills snapPositions, on which the rest relies. After that
 * OnFrame works in a set order: read the pointer, update the focus or choose a target, scale the
 * cards, advance a glide, fade the arrows. Swipes and arrow presses share one glide, driven by
 * newLerpPosition and lerping, while buttonPressed keeps the pointer from taking over just after
 * an arrow press.
 */
#include "map/scroll_rect_snap_controller.hpp"

#include <algorithm>
#include <cmath>

#include "core/global_variables.hpp"
#include "engine/input.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "map/hospital_select_manager.hpp"
#include "platform/store.hpp"

namespace map {

namespace {

using Self = ScrollRectSnapController;

// Sets an object's laid-out size, whatever its anchors stretch.
void SetRectSize(eng::Object& o, eng::Vec2 size) {
    o.EnableRect();
    // Anchors may add to the size, so only the difference goes into sizeDelta: a rect laid out 800
    // wide with sizeDelta 0 gets -400 to become 400 wide.
    const eng::Vec2 grow = size - o.rectSize();
    eng::RectTransform& r = o.rect();
    r.sizeDelta = r.sizeDelta + grow;
}

eng::Vec2 Along(bool horizontal, float along, float across) {
    return horizontal ? eng::Vec2{along, across} : eng::Vec2{across, along};
}

}  // namespace

eng::ScrollView* Self::scrollView() const {
    eng::Object* p = object().parent();
    return p ? p->Get<eng::ScrollView>() : nullptr;
}

float Self::AxisPosition() const {
    eng::Vec3 p = object().localPosition();
    return horizontalList ? p.x : p.y;
}

// Snap positions are symmetric about 0, so negating entry i gives entry n - 1 - i, the one a
// column uses for card i. An unknown card gives 0.
float Self::CardPosition(int card) const {
    if (card < 0 || card >= int(snapPositions.size())) return 0;
    return horizontalList ? snapPositions[size_t(card)] : -snapPositions[size_t(card)];
}

void Self::OnCreate() {
    // The card in focus: the first hospital newly within reach (its unlock plays now), else the
    // selected one. One such hospital per opening; the next follows on the next opening.
    currentCharacter = 0;
    if (HospitalSelectManager* manager = Map(world()).hospitalSelectManager.get()) {
        plat::Store& store = world().store();
        for (int h = core::kFirstLockedHospital; h <= core::kLastHospital; ++h) {
            // A hospital counts as new while its animation flag is 0. The sequence sets that flag,
            // which lets the next hospital have its turn.
            if (store.GetInt(core::UnlockAnimationKey(h)) == 0 &&
                core::Game(world()).numberOfStars >= manager->StarsRequirement(h)) {
                currentCharacter = h;
                manager->PlayUnlockHospitalanimation(h);
                break;
            }
        }
    }
    if (currentCharacter == 0) currentCharacter = core::Game(world()).selectedHospital;
    lerping = false;
    buttonPressed = false;

    eng::GridLayout* grid = object().Get<eng::GridLayout>();
    if (grid) {
        // A size set on the grid wins over this component's own. Either way both end up equal,
        // which matters because snap positions are worked out from one and the grid holds the
        // other.
        if (grid->cellSize != eng::Vec2{0, 0}) {
            cellSizeX = grid->cellSize.x;
            cellSizeY = grid->cellSize.y;
        } else {
            grid->cellSize = {cellSizeX, cellSizeY};
        }
    }
    if (eng::Object* window = object().parent()) SetRectSize(*window, {cellSizeX, cellSizeY});
    scroll_ = scrollView();
    backwardFade_ = backwardButton ? backwardButton->Get<eng::GroupFade>() : nullptr;
    forwardFade_ = forwardButton ? forwardButton->Get<eng::GroupFade>() : nullptr;
    if (eng::ScrollView* sv = scroll_.get()) {
        sv->horizontal = horizontalList;
        sv->vertical = !horizontalList;
    }
    if (grid) {
        const float gridAlong = horizontalList ? grid->spacing.x : grid->spacing.y;
        if (grid->spacing == eng::Vec2{0, 0}) {
            grid->spacing = Along(horizontalList, spacing, 0);
        } else if (gridAlong != 0) {
            spacing = gridAlong;
        }
    }
    const float card = cardAlongAxis();
    currentCharCheckTemp = (card + spacing) * 0.5f;

    snapPositions.clear();
    listOfCharacters.clear();
    for (eng::Object* c : object().children()) listOfCharacters.emplace_back(c);
    const int n = cardCount();
    // The grid counts columns: a row holds every card, a column one.
    if (grid) grid->constraintCount = horizontalList ? std::max(n, 1) : 1;

    // With 3 cards of 400 and a spacing of 100 the content is 1400 long, the pitch is 500 and the
    // snap positions are 500, 0 and -500: at 500 the first card of a row is centred.
    const float contentAlong = card * float(n) + spacing * float(std::max(n - 1, 0));
    SetRectSize(object(), Along(horizontalList, contentAlong, horizontalList ? cellSizeY : cellSizeX));
    const float pitch = currentCharCheckTemp * 2;
    float snap = contentAlong * 0.5f - card * 0.5f;
    for (int i = 0; i < n; ++i, snap -= pitch) {
        snapPositions.push_back(snap);
        // Starting values only: card 0 gets the focused scale whichever card was picked above, and
        // OnFrame rescales around the real focus.
        SetCardScale(i, i == 0 ? focusedElementScale : unfocusedElementsScale);
    }
    if (grid) grid->Layout();

    if (n == 0) return;
    if (horizontalList) {
        // The hospital number picks its card; a number outside the list keeps to the nearest end.
        const int first = std::clamp(currentCharacter - 1, 0, n - 1);
        newLerpPosition = {snapPositions[size_t(first)], 0, 0};
    } else {
        // In a column the last snap position belongs to card 0, so the list opens at its first
        // card.
        newLerpPosition = {0, snapPositions.back(), 0};
    }
    object().SetLocalPosition(newLerpPosition);
}

void Self::OnFrame() {
    const eng::Input& in = world().input();
    // Ignored during the pause after an arrow press, or a pointer still held on the arrow would
    // replace the glide's target with the current position.
    if ((in.pressedThisFrame() || in.held()) && !buttonPressed) {
        holdingRect = true;
        SetCurrentCharacter();
        // Takes over from a glide: its target is where the content is now.
        newLerpPosition = object().localPosition();
    }
    if (in.releasedThisFrame()) holdingRect = false;

    // While a glide runs or the pointer is down, the focus only follows the content. Once free, a
    // slow scroll starts a glide; without a scroll view the speed counts as 0, so it starts at
    // once.
    if (!lerping && !holdingRect) {
        eng::ScrollView* sv = scroll_.get();
        const float v = sv ? (horizontalList ? sv->velocity.x : sv->velocity.y) : 0.0f;
        if (!std::isnan(v) && std::fabs(v) < kSnapSpeed) SetLerpPositionToClosestSnapPoint();
        else SetCurrentCharacter();
    } else {
        SetCurrentCharacter();
    }
    SetAppropriateScalesWhileNotLerping();

    if (lerping) {
        // At a speed of 0.2 a way of 500 shrinks to 400, 320, 256 and so on without quite reaching
        // 0, hence the jump to the target once less than 1 unit is left.
        eng::Vec3 p = eng::Lerp(object().localPosition(), newLerpPosition, lerpingSpeed);
        object().SetLocalPosition(p);
        SetAppropriateScalesWhileLerping();
        if (eng::Distance(p, newLerpPosition) < 1) {
            object().SetLocalPosition(newLerpPosition);
            if (eng::ScrollView* sv = scroll_.get()) sv->StopMovement();
            lerping = false;
            // ApplyScales touches only the focus and its neighbours, so cards further off may have
            // kept a scale from during the glide.
            for (int i = 0; i < cardCount(); ++i)
                if (i != currentCharacter) SetCardScale(i, unfocusedElementsScale);
        }
    }

    if (snapPositions.empty()) return;
    const float p = AxisPosition();
    const bool atLast = p <= snapPositions.back() + spacing * 0.5f;
    const bool atFirst = p >= snapPositions.front() - spacing * 0.5f;
    // The last snap position is the last card of a row but the first of a column, so the arrows
    // swap ends.
    SetFade((horizontalList ? forwardFade_ : backwardFade_).get(), !atLast);
    SetFade((horizontalList ? backwardFade_ : forwardFade_).get(), !atFirst);
}

// With snap positions 500, 0 and -500 and half a pitch of 250, index 0 covers 249 < p <= 750 and
// index 1 covers -251 < p <= 250. Where the two overlap, the lower index wins.
int Self::WindowAt(float p) const {
    const float h = currentCharCheckTemp;
    for (size_t i = 0; i < snapPositions.size(); ++i)
        if (snapPositions[i] - h - 1 < p && p <= snapPositions[i] + h) return int(i);
    return -1;
}

// Outside the windows, as when dragged past an end, the focus stays as it was. The first hit after
// creation also turns the hospital number into a card index.
void Self::SetCurrentCharacter() {
    const int i = WindowAt(AxisPosition());
    if (i >= 0) currentCharacter = CardOfSnap(i);
}

void Self::SetLerpPositionToClosestSnapPoint() {
    const int i = WindowAt(AxisPosition());
    if (i < 0) return;
    const float snap = snapPositions[size_t(i)];
    newLerpPosition = horizontalList ? eng::Vec3{snap, 0, 0} : eng::Vec3{0, snap, 0};
    lerping = true;
    currentCharacter = CardOfSnap(i);
}

void Self::SetCardScale(int card, float s) {
    if (card < 0 || card >= cardCount()) return;
    if (eng::Object* o = listOfCharacters[size_t(card)].get()) o->SetLocalScale({s, s, 1});
}

// The scale falls in a straight line with the distance from the centred position: with scales 1
// and 0.8 and a pitch of 500 it is 1 at 0, 0.9 at 250 and 0.8 at 500.
void Self::ApplyScales() {
    const int n = cardCount();
    if (n == 0 || currentCharCheckTemp <= 0) return;
    const float pitch = currentCharCheckTemp * 2;
    const float F = focusedElementScale, U = unfocusedElementsScale;
    const float p = AxisPosition();
    const int focus = std::clamp(currentCharacter, 0, n - 1);
    const int from = focus == n - 1 ? std::max(n - 2, 0) : std::max(focus - 1, 0);
    const int to = focus == 0 ? std::min(1, n - 1) : std::min(focus + 1, n - 1);
    for (int c = from; c <= to; ++c) {
        const float d = std::fabs(p - CardPosition(c));
        SetCardScale(c, std::max(U, std::fabs(d * (F - U) / pitch - F)));
    }
}

void Self::SetAppropriateScalesWhileNotLerping() {
    if (!lerping) ApplyScales();
}

void Self::SetAppropriateScalesWhileLerping() { ApplyScales(); }

// The target becomes the focus only for the moment: OnFrame reads the focus back from the position
// during the glide, so a later press counts from the card reached by then.
void Self::Press(int target, bool valid) {
    if (buttonPressed || !valid || target < 0 || target >= cardCount()) return;
    buttonPressed = true;
    currentCharacter = target;
    const eng::Vec3 cur = object().localPosition();
    const float at = CardPosition(target);
    newLerpPosition = horizontalList ? eng::Vec3{at, cur.y, 0} : eng::Vec3{cur.x, at, 0};
    lerping = true;
    StartSequence("ButtonPressed", ButtonPressed());
}

// A row moves by positionsMove and stops at card 0, so 3 back from card 1 goes to 0. A column
// ignores the argument and moves by one card.
void Self::BackwardButtonPressed(int positionsMove) {
    if (horizontalList) {
        const int t = currentCharacter - positionsMove;
        Press(t < 1 ? 0 : t, true);
    } else {
        Press(currentCharacter - 1, currentCharacter > 0);
    }
}

// With no cards last is -1, and Press turns such a target down.
void Self::ForwardButtonPressed(int positionsMove) {
    const int last = cardCount() - 1;
    if (horizontalList) {
        const int t = currentCharacter + positionsMove;
        Press(t < last ? t : last, true);
    } else {
        Press(currentCharacter + 1, currentCharacter < last);
    }
}

// Ends only the block on further input; the glide has its own end in OnFrame and may outlast this
// pause.
eng::Sequence Self::ButtonPressed() {
    co_await eng::Wait(kArrowPause);
    buttonPressed = false;
}

void Self::SetFade(eng::GroupFade* fade, bool active) {
    if (!fade) return;
    fade->SetAlpha(active ? 1.0f : 0.3f);
    fade->SetInteractable(active);
}

void Self::SetButtonActive(eng::Object* button) { SetFade(button ? button->Get<eng::GroupFade>() : nullptr, true); }

void Self::SetButtonInactive(eng::Object* button) { SetFade(button ? button->Get<eng::GroupFade>() : nullptr, false); }

std::vector<std::string> Self::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::GridLayout>()) out.push_back("the carousel needs a GridLayout on its own object");
    if (!scrollView()) out.push_back("the carousel's parent needs a ScrollView");
    if (object().childCount() == 0) out.push_back("the carousel has no cards");
    for (const auto* b : {&backwardButton, &forwardButton})
        if (!*b || !(*b)->Get<eng::GroupFade>())
            out.push_back(std::string(b == &backwardButton ? "backwardButton" : "forwardButton") +
                          ": not set, or without a GroupFade");
    return out;
}

// Only settings are listed as fields; running state such as snapPositions is built in OnCreate.
void RegisterScrollSnapTypes() {
    eng::Registry::Global()
        .Add<ScrollRectSnapController>("ScrollRectSnapController")
        .Field("cellSizeX", &Self::cellSizeX)
        .Field("cellSizeY", &Self::cellSizeY)
        .Field("spacing", &Self::spacing)
        .Field("lerpingSpeed", &Self::lerpingSpeed)
        .Field("focusedElementScale", &Self::focusedElementScale)
        .Field("unfocusedElementsScale", &Self::unfocusedElementsScale)
        .Field("horizontalList", &Self::horizontalList)
        .Field("backwardButton", &Self::backwardButton)
        .Field("forwardButton", &Self::forwardButton)
        .Op("BackwardButtonPressed", &Self::BackwardButtonPressed)
        .Op("ForwardButtonPressed", &Self::ForwardButtonPressed)
        .Op("SetButtonActive", &Self::SetButtonActive)
        .Op("SetButtonInactive", &Self::SetButtonInactive)
        .Check(&Self::Check);
}

}  // namespace map
