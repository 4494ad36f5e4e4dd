/*
 * Runs the sewing game from the first touch to handing the item back to the ward. The row
 * registered for "SewingWound" calls StartGame, the needle's press and release events switch
 * holdingMouseDown, and OnFrame then pulls the needle towards the finger and turns its trigger
 * area on or off. NeedleScript turns the order of contacts into a stitch, finds the game through a
 * slot kept per world and calls Stitch, which counts in threadsPatched. When that count equals the
 * number of threads, the closing sequence runs. OnCreate must come before StartGame, since it
 * records the rest position the needle is put back to.
 */
#include "treatment_games/wound_sewing.hpp"

#include <array>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/trigger.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/tool_util.hpp"
#include "tools/ward_link.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

namespace {

// Kept in the world's slot storage, so each world has its own live game and the needle needs no
// reference to it in the scene.
struct SewingSlot {
    eng::Ref<NeedleControls> live;
};

constexpr float kNeedleReach = 2;  // world units: a needle further from the finger cannot sew
// Indexed by the number of threads sewn so far, so the order is the order of play. The spelling
// has to match the animator's states, and Check repeats the same names.
constexpr std::array<const char*, 3> kWoundStitches = {"FirstStich", "SecondStich", "ThirdStich"};

eng::Animator* AnimatorOf(eng::Object* o) { return o ? o->Get<eng::Animator>() : nullptr; }

}  // namespace

NeedleControls* NeedleControls::needleControls(const eng::World& world) {
    SewingSlot* s = world.FindSlot<SewingSlot>();
    return s ? s->live.get() : nullptr;
}

// Taken when the screen first shows rather than before the first frame: the ward starts the game
// in the same frame as it shows the screen, before any first-frame hook has run.
void NeedleControls::OnCreate() {
    // A press left over from an earlier showing must not make the needle follow the finger at
    // once.
    holdingMouseDown = false;
    if (needle) {
        needleStartPosition = needle->position();
        needleRest_ = needle->localPosition();
    }
    world().Slot<SewingSlot>().live = this;
}

void NeedleControls::OnDestroy() {
    // The slot is cleared only while it still points here. If another NeedleControls has taken it
    // since, that one stays reachable.
    if (SewingSlot* s = world().FindSlot<SewingSlot>(); s && s->live.get() == this) s->live = nullptr;
}

void NeedleControls::StartGame() { StartSequence("StartGameCooutine", StartGameCooutine()); }

// Brings the screen back to its unsewn state so that the same objects can be played again. The
// needle goes back at once, while the count and the animations are reset 0.2 seconds later.
eng::Sequence NeedleControls::StartGameCooutine() {
    holdingMouseDown = false;
    if (needle) needle->SetLocalPosition(needleRest_);
    co_await eng::Wait(0.2f);
    threadsPatched = 0;
    for (auto& t : threads)
        if (eng::Animator* a = AnimatorOf(t.get())) a->Play("Empty");
    if (eng::Animator* a = AnimatorOf(woundAnimationHolder.get())) a->Play("Empty", 0, 0);
}

void NeedleControls::OnFrame() {
    if (!holdingMouseDown || !needle) return;
    // The finger is projected into the world so that it can be compared with the needle's world
    // position.
    eng::Vec3 finger = world().ScreenToWorld(world().input().position(), 10);
    // The step is scaled by the frame time and capped at 1, so a long frame lands on the finger
    // instead of shooting past it. At speed 12 and 60 frames a second it is 12 / 60 = 0.2, a fifth
    // of the remaining way. The next line keeps a negative speed from pushing the needle away.
    float t = std::min(needleMovementSpeed * world().deltaTime(), 1.0f);
    if (t < 0) t = 0;
    needle->SetPosition(eng::Lerp(needle->position(), finger, t));
    eng::Vec3 at = needle->position();
    // Measured after the move and in x and y only. With the finger still, 3 units away and a step
    // of 0.2, the needle ends 2.4 away and its area is off; a frame later it is 1.92 away and the
    // area is on.
    const bool near = std::hypot(at.x - finger.x, at.y - finger.y) <= kNeedleReach;
    tools::EnableArea(needle.get(), near);
}

void NeedleControls::Stitch(eng::Object& thread) {
    eng::Image* sewn = tools::ImageOf(thread.child(1));
    if (sewn && sewn->enabled()) return;  // a sewn thread gives no second point
    // The count before this stitch picks the wound's state: 0 plays "FirstStich", 2 plays
    // "ThirdStich". A fourth thread would leave the wound's animation alone but still count below.
    if (size_t(threadsPatched) < kWoundStitches.size())
        if (eng::Animator* a = AnimatorOf(woundAnimationHolder.get())) a->Play(kWoundStitches[size_t(threadsPatched)], 0, 0);
    tools::Cue(world(), &tools::SM::PlayWoundPatchedSound);
    tools::PlayState(&thread, "Stiched");
    ++threadsPatched;
    // Tested after the increment, so the last thread itself ends the game.
    if (threadsPatched == int(threads.size())) GameCompleted();
}

void NeedleControls::GameCompleted() { StartSequence("GameCompletedCoroutine", GameCompletedCoroutine()); }

eng::Sequence NeedleControls::GameCompletedCoroutine() {
    games::PlayGameSuccess(*this, successParticle.get());
    co_await eng::Wait(1.5f);
    // The transition starts first and the wound is changed 0.45 seconds into it, so the picture
    // does not switch in plain view.
    tools::WardLink* ward = tools::Ward(world());
    if (ward) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    // The ward is looked up again because it may have gone during the wait, which would leave the
    // earlier pointer stale.
    if (!(ward = tools::Ward(world()))) co_return;
    if (eng::Object* wound = ward->woundForSewing()) {
        // Child 0 of the ward's wound is the open look and child 1 carries the image of the sewn
        // one, so one is hidden as the other is shown.
        if (eng::Object* open = wound->child(0)) open->SetActive(false);
        tools::ShowImage(tools::ImageOf(wound->child(1)), true);
    }
    world().log().Debug("Game finished!");
    games::HandBackToWard(ward);
}

// Gathers every problem it finds instead of stopping at the first. A missing object ends only the
// checks that would have to read it.
std::vector<std::string> NeedleControls::Check() const {
    std::vector<std::string> out;
    // An Animator without a controller is reported like a missing one, since there are no states
    // to look through.
    auto states = [&](eng::Object* o, const std::string& what, std::initializer_list<const char*> names) {
        eng::Animator* a = AnimatorOf(o);
        if (!a || !a->controller) {
            out.push_back(what + " needs an Animator");
            return;
        }
        for (const char* n : names)
            if (!a->controller->Find(n)) out.push_back(what + ": its Animator has no state \"" + n + "\"");
    };
    if (!needle) out.push_back("field \"needle\": not set");
    else {
        if (!needle->Get<NeedleScript>()) out.push_back("field \"needle\": the needle needs a NeedleScript");
        auto* area = needle->Get<eng::TriggerArea>();
        if (!area || area->shape != eng::AreaShape::Box)
            out.push_back("field \"needle\": the needle needs a box-shaped TriggerArea");
    }
    if (threads.empty()) out.push_back("field \"threads\": no threads to sew");
    for (size_t i = 0; i < threads.size(); ++i) {
        eng::Object* t = threads[i].get();
        std::string what = "field \"threads\"[" + std::to_string(i) + "]";
        if (!t) {
            out.push_back(what + ": not set");
            continue;
        }
        states(t, what, {"Empty", "Stiched"});
        if (!tools::ImageOf(t->child(1))) out.push_back(what + ": child 1 needs the Image that shows the stitch sewn");
        for (const char* end : {"Collider1", "Collider2"}) {
            eng::Object* e = t->Find(end);
            if (!e || !e->Get<eng::TriggerArea>())
                out.push_back(what + ": needs a child \"" + end + "\" with a TriggerArea");
        }
    }
    if (!woundAnimationHolder) out.push_back("field \"woundAnimationHolder\": not set");
    else states(woundAnimationHolder.get(), "field \"woundAnimationHolder\"", {"Empty", "FirstStich", "SecondStich", "ThirdStich"});
    return out;
}

// ---- the needle

void NeedleScript::OnPointerPress(const eng::PointerEvent&) { pressed.Invoke(&world().log()); }
void NeedleScript::OnPointerRelease(const eng::PointerEvent&) { released.Invoke(&world().log()); }

// A stitch needs "Collider1" remembered when "Collider2" is touched. OnContactEnd forgets the
// name, so the needle must reach the second end before a contact ends. Starting at "Collider2"
// remembers that name, and touching "Collider1" afterwards does nothing until a contact ends.
void NeedleScript::OnContactBegin(eng::Object& other) {
    const std::string& n = other.name();
    if (n != "Collider1" && n != "Collider2") return;
    if (lastColliderName.empty()) {
        lastColliderName = n;
        return;
    }
    if (n == "Collider2" && lastColliderName == "Collider1") {
        // The collider is a direct child of its thread, so its parent is what Stitch expects.
        if (eng::Object* thread = other.parent())
            if (NeedleControls* game = NeedleControls::needleControls(world())) game->Stitch(*thread);
        lastColliderName.clear();
    }
}

void RegisterWoundSewingTypes() {
    auto& r = eng::Registry::Global();
    r.Add<NeedleControls>("NeedleControls")
        .Field("needleMovementSpeed", &NeedleControls::needleMovementSpeed)
        .Field("threads", &NeedleControls::threads)
        .Field("needle", &NeedleControls::needle)
        .Field("woundAnimationHolder", &NeedleControls::woundAnimationHolder)
        .Field("successParticle", &NeedleControls::successParticle)
        .Op("StartGame", &NeedleControls::StartGame)
        .Op("MouseDown", &NeedleControls::MouseDown)
        .Op("MouseUp", &NeedleControls::MouseUp)
        .Op("AddPoint", &NeedleControls::AddPoint)
        .Op("GameCompleted", &NeedleControls::GameCompleted)
        .Check(&NeedleControls::Check);
    r.Add<NeedleScript>("NeedleScript").Field("pressed", &NeedleScript::pressed).Field("released", &NeedleScript::released);

    tools::ItemStarter row;
    row.screen = true;
    // Looks up the same child name as the check below; the two must change together, or an item
    // could pass the check and then not start.
    row.start = [](eng::Object& item, tools::WardLink&) {
        eng::Object* c = item.Find("NeedleControler");
        if (auto* game = c ? c->Get<NeedleControls>() : nullptr) game->StartGame();
    };
    row.check = [](const eng::Object& item) -> std::vector<std::string> {
        const eng::Object* c = item.Find("NeedleControler");
        if (c && c->Get<NeedleControls>()) return {};
        return {"needs a child \"NeedleControler\" with a NeedleControls"};
    };
    tools::RegisterItemStarter("SewingWound", row);
}

}  // namespace games
