// A seeded monkey: a small child's hands on the real game, headless and in-process. It taps what is
// on screen (buttons more often than not), presses, drags and lets go anywhere, holds, presses the
// back key, sends the app away and back, moves the device clock and relaunches the app, in every
// scene it can reach, and checks as it plays that
//   - nothing is logged as an error (the world logs every exception a component lets out),
//   - the stored star count never goes down,
//   - a visit in the treatment room always shows an item to treat or the high-five hand,
//   - every screen past the menu keeps an on-screen way back (a back or close button to tap).
// Each action is written as a script line to the trace file (flushed at once, so it survives a
// sanitizer abort); the same seed and number of actions plays the same game again. Now and then,
// from a quiet reception, a grown-up plays a whole visit properly by the every-mission rows: after
// whatever came before, that visit must end with its high five and its star.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/script.hpp"
#include "core/menu.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/store.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"
#include "../scenarios/mission_play.hpp"

namespace monkey {

struct Fault {
    int action;
    double gameTime;
    std::string what;
};

class Monkey {
public:
    explicit Monkey(unsigned seed, const std::string& tracePath = {})
        : seed_(seed), rng_(seed), player_(int(seed)), game_(&player_.game()) {
        game_->log().SetCapture(true);
        runner_ = std::make_unique<app::ScriptRunner>(*game_, out_, err_);
        if (!tracePath.empty()) trace_.open(tracePath);
        trace_ << "#! --seed " << seed << "\n";
        // Every hospital open, each unlock already shown, so the map leads everywhere.
        Do("setstore StarsNumber int 140");
        for (int h = 2; h <= 8; ++h) {
            Do("setstore OtkljucanaBolnica" + std::to_string(h) + " string hospital-" + std::to_string(h) + "-open");
            Do("setstore World" + std::to_string(h) + "UnlockAnimationPlayed int 7");
        }
        Do("restart");
        stars_ = game_->store().GetInt("StarsNumber");
    }

    app::Game& game() { return *game_; }
    eng::World& world() { return game_->world(); }
    const std::vector<Fault>& faults() const { return faults_; }
    const std::set<std::string>& scenesSeen() const { return scenes_; }
    const std::set<std::string>& itemsSeen() const { return items_; }
    int actions() const { return action_; }
    double gameSeconds() const { return gameSeconds_; }

    void Play(int actions) {
        for (int i = 0; i < actions && faults_.size() < 20; ++i) {
            ++action_;
            Act();
            Check();
        }
    }

private:
    // One script line, kept in the trace. A target that went away in the meantime is no fault.
    void Do(const std::string& line) {
        trace_ << line << "\n" << std::flush;
        err_.str("");
        const eng::World* before = &world();
        double t0 = world().time();
        int rc = runner_->Execute(line, action_);
        double t1 = world().time();
        gameSeconds_ += &world() == before && t1 >= t0 ? t1 - t0 : t1;  // a restart starts a new world
        if (rc == 2) AddFault("the monkey wrote a bad line \"" + line + "\": " + err_.str());
    }
    static std::string Q(const std::string& s) {
        std::string o = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') o += '\\';
            o += c;
        }
        return o + "\"";
    }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    std::string Secs(double s) { return app::Num(s); }

    // The world point at an object's centre, as the script runner aims at it.
    static eng::Vec3 Centre(const eng::Object& o) {
        if (o.hasRect()) {
            eng::Vec3 c[4];
            o.WorldCorners(c);
            return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0};
        }
        return o.position();
    }
    bool OnScreen(eng::Vec2 s) const {
        auto& w = game_->world();
        return s.x >= 0 && s.y >= 0 && s.x <= float(w.screenWidth()) && s.y <= float(w.screenHeight());
    }
    // Whether a tap at the object's centre lands on it (or on something inside it).
    bool TakesTapAtCentre(const eng::Object& o) const {
        auto& w = game_->world();
        eng::Vec2 s = w.WorldToScreen(Centre(o));
        if (!OnScreen(s)) return false;
        for (eng::Object* hit = w.HitTest(s); hit; hit = hit->parent())
            if (hit == &o) return true;
        return false;
    }

    // What a finger can land on: active objects that take the pointer at their centre, and of
    // those the buttons that can be clicked now.
    void Targets(std::vector<eng::Object*>& any, std::vector<eng::Object*>& buttons) const {
        any.clear();
        buttons.clear();
        for (eng::Object* o : game_->world().AllObjects()) {
            if (!o->activeInHierarchy()) continue;
            eng::Vec3 c = Centre(*o);
            bool hits = false;
            for (auto& comp : o->components())
                if (comp->enabled() && comp->HitsPointer({c.x, c.y})) hits = true;
            if (!hits) continue;
            any.push_back(o);
            if (auto* b = o->Get<eng::Button>(); b && b->IsClickable()) buttons.push_back(o);
        }
    }
    // A random target, preferring one that a tap at its centre really reaches.
    eng::Object* Choose(const std::vector<eng::Object*>& from) {
        if (from.empty()) return nullptr;
        eng::Object* first = from[size_t(Pick(int(from.size())))];
        for (int tries = 0; tries < 6; ++tries) {
            eng::Object* o = tries == 0 ? first : from[size_t(Pick(int(from.size())))];
            if (TakesTapAtCentre(*o)) return o;
        }
        return first;
    }

    std::string RandomPoint() {
        eng::Vec2 size = game_->world().canvasSize();
        return app::Num(Uniform(-size.x / 2, size.x / 2)) + " " + app::Num(Uniform(-size.y / 2, size.y / 2));
    }

    // The reception with nothing going on: a patient's play button can be tapped.
    bool ReceptionReady(ward::LevelManager* lm) {
        if (!lm->patientMenu || !lm->patientMenu->activeInHierarchy() || lm->patientChanging) return false;
        if (lm->menuManager && lm->menuManager->popupOpened) return false;
        if (lm->doctorMenu && lm->doctorMenu->activeInHierarchy()) return false;
        // A trip to the map under way turns the reception's back button off.
        eng::Object* back = world().Find("Canvas/PatientMenu/BackButton");
        if (auto* b = back ? back->Get<eng::Button>() : nullptr; !b || !b->IsClickable()) return false;
        eng::Object* play = lm->playPatientButton1.get();
        auto* b = play ? play->Get<eng::Button>() : nullptr;
        return b && b->IsClickable() && TakesTapAtCentre(*play);
    }

    ward::LevelManager* Ward() {
        if (world().currentSceneName() != "Ward") return nullptr;
        return ward::Level(world()).levelManager.get();
    }
    eng::Object* CurrentItem(ward::LevelManager* lm) {
        int i = lm->currentMissionItemIndex;
        if (i < 0 || i >= int(lm->missionItems.size())) return nullptr;
        return lm->missionItems[size_t(i)].get();
    }

    void Act() {
        if (world().quitRequested()) {
            // The game quit (the back key on the map): the child opens it again.
            Do("restart");
            return;
        }
        std::vector<eng::Object*> any, buttons;
        Targets(any, buttons);
        double r = Uniform(0, 100);
        ward::LevelManager* lm = Ward();
        eng::Object* item = lm ? CurrentItem(lm) : nullptr;
        // The ward is mostly played, not left: the ways out are tapped now and then only, and on
        // a treatment-game screen the fingers stay on the game.
        // The map leads into a hospital more often than back to the menu.
        if (world().currentSceneName() == "HospitalSelect" && Chance(0.4)) {
            std::vector<eng::Object*> doors;
            for (eng::Object* o : buttons)
                if (o->name() == "PlayButton" || o->name() == "ForwardButton" || o->name() == "BackwardButton")
                    doors.push_back(o);
            if (eng::Object* o = Choose(doors)) return Do("tap " + Q(o->path()));
        }
        if (lm && Chance(0.85)) {
            auto wayOut = [](eng::Object* o) { return IsWayBack(o->name()); };
            std::erase_if(any, wayOut);
            std::erase_if(buttons, wayOut);
            if (item && item->activeInHierarchy() && lm->doctorMenu && lm->doctorMenu->activeInHierarchy() &&
                ward::IsTreatmentGame(item->name())) {
                items_.insert(item->name());
                auto outside = [&](eng::Object* o) {
                    for (eng::Object* a = o; a; a = a->parent())
                        if (a == item) return false;
                    return true;
                };
                std::erase_if(any, outside);
                std::erase_if(buttons, outside);
            }
        }
        if (lm && !playerFailed_ && ReceptionReady(lm) && Chance(0.3)) {
            missionplay::Visit v = player_.Reception();
            if (v.items >= 0 && missionplay::Rows()[size_t(v.items)].play) {
                trace_ << "# a visit of mission " << v.mission << " played by its row\n" << std::flush;
                player_.where = "monkey seed " + std::to_string(seed_) + ", action " + std::to_string(action_) +
                                ", a visit of mission " + std::to_string(v.mission);
                const eng::World* before = &world();
                double t0 = world().time();
                player_.PlayVisit(missionplay::Rows()[size_t(v.items)].play);
                if (&world() == before) gameSeconds_ += world().time() - t0;
                items_.insert("mission " + std::to_string(v.mission));
                if (player_.failed()) {
                    playerFailed_ = true;
                    AddFault("a visit of mission " + std::to_string(v.mission) + " played properly did not end");
                }
                return;
            }
        }
        // In the treatment room, the tool on show gets dragged over the patient as a child would.
        if (lm && r < 45 && item && !ward::IsTreatmentGame(item->name())) {
            ward::Patient* p = lm->CurrentPatient();
            eng::Object* body = p ? p->object().Find("Body") : nullptr;
            if (item->activeInHierarchy() && body && !body->children().empty()) {
                items_.insert(item->name());
                eng::Ref<eng::Object> held(body);  // the patient may leave during the drag
                Do("press " + Q(item->path()));
                int n = 1 + Pick(4);
                for (int k = 0; k < n && held && !body->children().empty(); ++k) {
                    eng::Object* part = body->children()[size_t(Pick(int(body->children().size())))];
                    Do("moveto " + Q(part->path()) + " " + Secs(Uniform(0.05, 0.6)));
                    if (Chance(0.4)) Do("wait " + Secs(Uniform(0.2, 2.5)));
                }
                Do("release");
                return;
            }
        }
        if (r < 45) {
            if (eng::Object* o = Choose(buttons.empty() ? any : buttons)) return Do("tap " + Q(o->path()));
        } else if (r < 60) {
            if (eng::Object* o = Choose(any)) return Do("tap " + Q(o->path()));
        } else if (r < 78) {
            // A drag from something to somewhere: another target or any point, fast or slow.
            if (eng::Object* o = Choose(any)) {
                Do("press " + Q(o->path()));
                int n = 1 + Pick(3);
                for (int k = 0; k < n; ++k) {
                    // Each step may change the scene: what is on screen is looked up again.
                    Targets(any, buttons);
                    eng::Object* to = Chance(0.5) ? Choose(any) : nullptr;
                    if (to)
                        Do("moveto " + Q(to->path()) + " " + Secs(Uniform(0.02, 0.8)));
                    else
                        Do("move " + RandomPoint() + " " + Secs(Uniform(0.02, 0.8)));
                }
                if (Chance(0.3)) Do("wait " + Secs(Uniform(0.1, 3)));
                Do("release");
                return;
            }
        } else if (r < 81) {
            // Two fingers' worth: a press left held while the next tap comes.
            if (eng::Object* o = Choose(any)) {
                Do("press " + Q(o->path()));
                Targets(any, buttons);
                if (eng::Object* b = Choose(buttons.empty() ? any : buttons)) Do("tap " + Q(b->path()));
                return;
            }
        }
        if (r < 90) return Do("wait " + Secs(Uniform(0.05, Chance(0.1) ? 12 : 2.5)));
        if (r < 95) return Do("back");
        if (r < 97.5) {
            Do("pause");
            if (Chance(0.5)) Do("wait " + Secs(Uniform(0, 2)));
            if (Chance(0.5)) Do("clock +" + app::Num(std::floor(Uniform(1, Chance(0.3) ? 3 * 86400 : 9000))));
            if (Chance(0.9)) Do("resume");
            return;
        }
        if (r < 98.7) {
            if (Chance(0.8)) return Do("clock +" + app::Num(std::floor(Uniform(1, 4 * 3600))));
            // A clock set back, by hours or into last year.
            return Do(Chance(0.5) ? "clock 2025-12-31T23:59:30" : "clock 2026-01-01T06:00:00");
        }
        if (r < 99.4) return Do("resume");
        Do("restart");
    }

    void AddFault(const std::string& what) {
        faults_.push_back({action_, world().time(), what});
        trace_ << "# FAULT at action " << action_ << ": " << what << "\n" << std::flush;
        // A picture of the screen at each fault, when asked for.
        if (const char* dir = std::getenv("TILLOMED_MONKEY_SHOTS"))
            runner_->Screenshot(std::string(dir) + "/monkey_" + std::to_string(seed_) + "_" + std::to_string(action_) + ".png");
    }

    void Check() {
        auto& w = world();
        scenes_.insert(w.currentSceneName());
        // Errors in the log: a component's hook that threw, or anything else the game calls an error.
        auto& lines = game_->log().captured();
        for (; logSeen_ < lines.size(); ++logSeen_)
            if (lines[logSeen_].rfind("error:", 0) == 0) AddFault("logged: " + lines[logSeen_]);
        if (lines.size() > 20000) {
            game_->log().ClearCaptured();
            logSeen_ = 0;
        }
        int stars = game_->store().GetInt("StarsNumber");
        if (stars < stars_)
            AddFault("the stored stars went down from " + std::to_string(stars_) + " to " + std::to_string(stars));
        stars_ = std::max(stars_, stars);

        // A visit that cannot go on: the treatment room up, no pop-up, and neither an item to use
        // nor the high-five hand, for longer than any transition takes.
        bool stuck = false;
        if (ward::LevelManager* lm = Ward()) {
            // The treatment room stays active, closed and out of sight, behind the reception: it
            // is a visit only while it is the open menu.
            core::Menu* room = lm->doctorMenu ? lm->doctorMenu->Get<core::Menu>() : nullptr;
            bool visit = room && lm->doctorMenu->activeInHierarchy() && room->IsOpen();
            bool popup = lm->menuManager && lm->menuManager->popupOpened;
            eng::Object* item = CurrentItem(lm);
            ward::Patient* p = lm->CurrentPatient();
            bool hand = p && p->highfiveHand && p->highfiveHand->activeInHierarchy();
            stuck = visit && !popup && !hand && !(item && item->activeInHierarchy());
        }
        if (!stuck) {
            stuckSince_ = -1;
        } else if (stuckSince_ < 0) {
            stuckSince_ = w.time();
        } else if (w.time() - stuckSince_ > 12 && !stuckReported_) {
            ward::LevelManager* lm = Ward();
            eng::Object* item = CurrentItem(lm);
            AddFault("the visit is stuck: no item to use and no high five for " + app::Num(w.time() - stuckSince_) +
                     " s (item " + std::to_string(lm->currentMissionItemIndex) + " of " +
                     std::to_string(lm->missionItems.size()) + (item ? ", " + item->path() : std::string()) + ")");
            stuckReported_ = true;
        }
        if (!stuck) stuckReported_ = false;

        // A way back on screen: a clickable back, close or home button that a tap reaches.
        const std::string& scene = w.currentSceneName();
        bool needsWayBack = scene != "Splash" && scene != "LoadingScene" && scene != "MainScene";
        bool wayBack = !needsWayBack || HasWayBack();
        if (wayBack) {
            noWayBackSince_ = -1;
            noWayBackReported_ = false;
        } else if (noWayBackSince_ < 0) {
            noWayBackSince_ = w.time();
        } else if (w.time() - noWayBackSince_ > 12 && !noWayBackReported_) {
            AddFault("no on-screen way back in " + scene + " for " + app::Num(w.time() - noWayBackSince_) +
                     " s; buttons:" + ButtonList());
            noWayBackReported_ = true;
        }
    }

    static bool IsWayBack(const std::string& n) {
        if (n.find("Backward") != std::string::npos || n.find("Background") != std::string::npos) return false;
        for (const char* w : {"Back", "Close", "Home", "Exit", "Leave"})
            if (n.find(w) != std::string::npos) return true;
        return n.rfind("No", 0) == 0;
    }
    std::string CoveredBy(const eng::Object& o) const {
        auto& w = game_->world();
        eng::Object* hit = w.HitTest(w.WorldToScreen(Centre(o)));
        return hit ? hit->path() : "nothing";
    }
    std::string ButtonList() const {
        std::string s;
        for (eng::Object* o : game_->world().AllObjects()) {
            auto* b = o->Get<eng::Button>();
            if (!b || !o->activeInHierarchy()) continue;
            s += " " + o->path() + (b->IsClickable() ? "" : " (not clickable)") +
                 (TakesTapAtCentre(*o) ? "" : " (covered by " + CoveredBy(*o) + ")");
        }
        return s;
    }

    bool HasWayBack() const {
        for (eng::Object* o : game_->world().AllObjects()) {
            if (!o->activeInHierarchy()) continue;
            auto* b = o->Get<eng::Button>();
            if (!b || !b->IsClickable()) continue;
            if (IsWayBack(o->name()) && TakesTapAtCentre(*o)) return true;
        }
        return false;
    }

    unsigned seed_;
    std::mt19937_64 rng_;
    // Plays whole visits by the every-mission rows, so that the monkey reaches every item.
    missionplay::Player player_;
    app::Game* game_;
    std::ostringstream out_, err_;
    std::unique_ptr<app::ScriptRunner> runner_;
    std::ofstream trace_;
    std::vector<Fault> faults_;
    std::set<std::string> scenes_, items_;
    size_t logSeen_ = 0;
    int action_ = 0;
    int stars_ = 0;
    double gameSeconds_ = 0;
    double stuckSince_ = -1, noWayBackSince_ = -1;
    bool stuckReported_ = false, noWayBackReported_ = false, playerFailed_ = false;
};

// What a run found, for the failure message.
inline std::string Report(const Monkey& m) {
    std::ostringstream s;
    for (auto& f : m.faults()) s << "  action " << f.action << " (game time " << app::Num(f.gameTime) << " s): " << f.what << "\n";
    return s.str();
}

}  // namespace monkey
