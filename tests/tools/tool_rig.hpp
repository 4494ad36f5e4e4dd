// A small world for the treatment tools: world-space objects (50 pixels a unit, screen centre at the
// origin), a sound player that records the cues it is asked for, a device that counts vibrations
// and has a settable density, and a stand-in ward that records what the tools report.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../engine/test_world.hpp"
#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/ui.hpp"
#include "sound/sound_manager.hpp"
#include "tools/drag_to_place.hpp"
#include "tools/holding_item.hpp"
#include "tools/item_drag.hpp"
#include "tools/pincette.hpp"
#include "tools/shawing.hpp"
#include "tools/thermometer.hpp"
#include "tools/ward_link.hpp"

namespace toolstest {

using eng::Object;
using eng::Vec2;
using eng::Vec3;
constexpr float kStep = 0.02f;  // one frame, one physics step

// Remembers which clips were started, so a sound played straight from a source can be seen.
class ClipLog : public coretest::SilentAudio {
public:
    std::vector<std::string> played;
    int Play(const std::string& clip, float v, bool l) override {
        played.push_back(clip);
        return coretest::SilentAudio::Play(clip, v, l);
    }
};

class ToolDevice : public coretest::FakeDevice {
public:
    int vibrations = 0;
    float density = 96;
    ClipLog clips;
    void Vibrate() override { ++vibrations; }
    float dpi() const override { return density; }
    plat::AudioOut& audio() override { return clips; }
};

// An animator whose every state is a still pose, so tests can read which state a tool played.
inline eng::AnimControllerPtr Poses(const std::vector<std::string>& states) {
    auto c = std::make_shared<eng::AnimController>();
    c->defaultState = states.front();
    for (auto& s : states) c->AddState(s, 0);
    return c;
}

struct StandInWard : tools::WardLink {
    Object* bar = nullptr;
    Object* barFill = nullptr;
    Object* sparkle = nullptr;
    Object* thermometer = nullptr;
    Object* patientObj = nullptr;
    std::map<tools::PatientPart, Object*> parts;
    bool popup = false;
    std::vector<float> fills;
    int finished = 0;
    Object* sewing = nullptr;

    Object* itemsProgressbar() override { return bar; }
    Object* sparcleParticle() override { return sparkle; }
    Object* thermometerProgressBar() override { return thermometer; }
    std::string fixedThornAndWoundSprite() override { return "FixedThornAndWound"; }
    bool popupOpened() override { return popup; }
    Object* patient() override { return patientObj; }
    Object* patientPart(tools::PatientPart p) override {
        auto it = parts.find(p);
        return it == parts.end() ? nullptr : it->second;
    }
    void SetWoundForSewing(Object* w) override { sewing = w; }
    void FillProgressBarForAmount(float a) override { fills.push_back(a); }
    void FinishedUsingItem() override { ++finished; }
};

struct ToolRig {
    ToolDevice device;
    plat::MemoryStore store;
    plat::ManualClock clock;
    plat::Log log;
    plat::LoggingAds ads{log};
    plat::RecordingUrlOpener url;
    eng::CueLog cues;
    eng::World world{Setup()};
    StandInWard ward;
    Object* patient = nullptr;

    ToolRig() {
        Object& snd = world.Create("SoundManager");
        snd.Add<sound::SoundManager>();
        ward.bar = &world.Create("ItemsProgressbar");
        ward.bar->Add<eng::Image>();
        ward.barFill = &world.Create("Fill", ward.bar);
        ward.barFill->Add<eng::Image>().fillAmount = 0;
        ward.sparkle = &world.Create("SparcleParticle");
        ward.sparkle->SetLocalPosition({0, 0, -5});
        auto& e = ward.sparkle->Add<eng::ParticleEmitter>();
        e.playOnAwake = false;
        e.looping = false;
        e.duration = 30;  // still emitting when a test looks, once played
        e.Stop();
        ward.thermometer = &world.Create("ThermometerProgressBar");
        ward.thermometer->Add<eng::Image>().fillAmount = 0;
        patient = &world.Create("Patient");
        ward.patientObj = patient;
        tools::SetWard(world, &ward);
    }

    // An object on the patient with a box trigger area (pointer presses go through it).
    Object& Part(const std::string& name, Vec3 pos, Vec2 size = {1, 1}, Object* parent = nullptr) {
        Object& o = world.Create(name, parent ? parent : patient);
        o.SetPosition(pos);
        auto& a = o.Add<eng::TriggerArea>();
        a.size = size;
        return o;
    }
    // An image that starts hidden, as the target highlights do.
    eng::Image& Highlight(Object& on) {
        auto& img = on.Add<eng::Image>();
        img.raycastTarget = false;
        img.SetEnabled(false);
        return img;
    }
    // A tool with its drag component; its rest position is where it stands.
    Object& Tool(const std::string& name, Vec3 pos, Vec2 size = {1, 1}) {
        Object& o = Part(name, pos, size);
        auto& d = o.Add<tools::ItemDragScritp>();
        d.startPosition = pos;
        d.draggingSpeed = 10;
        return o;
    }
    static tools::ItemDragScritp& Drag(Object& o) { return *o.Get<tools::ItemDragScritp>(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Frame(kStep);
    }
    void Seconds(float s) { Step(int(s / kStep + 0.5f)); }
    Vec2 ScreenOf(const Object& o) const { return world.WorldToScreen(o.position()); }
    void Down(Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerDown, p); }
    void Move(Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerMove, p); }
    void Up(Vec2 p) { device.Push(plat::DeviceEvent::Kind::PointerUp, p); }
    // A pointer lifted somewhere on the screen, as a finger leaving a tool does.
    void Tap(Vec2 p = {5, 5}) {
        Down(p);
        Step();
        Up(p);
        Step();
    }

    int CueCount(const std::string& cue) const { return int(cues.Count(cue)); }
    bool SparklePlayed() const { return ward.sparkle->Get<eng::ParticleEmitter>()->isEmitting(); }
    bool Logged(const std::string& line) const {
        auto& l = log.captured();
        return std::any_of(l.begin(), l.end(), [&](auto& s) { return s.find(line) != std::string::npos; });
    }

private:
    eng::Services Setup() {
        coretest::RegisterCoreTestTypes();
        log.SetCapture(true);
        log.SetQuiet(true);
        eng::Services s{&device, &store, &clock, &ads, &url, &log};
        s.cueLog = &cues;
        return s;
    }
};

inline std::string StateOf(Object& o) {
    auto* a = o.Get<eng::Animator>();
    return a ? a->CurrentState() : "";
}

}  // namespace toolstest
