// Plays ward visits the way a child does, through script lines (press, drag, hold, tap) on the
// real game, headless and in-process: a table with one row per mission tells how to treat it, and
// the player reads from the game which mission the patient at the reception has, goes to a given
// hospital, and leaves the ward and comes back for a new pair of patients.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/script.hpp"
#include "core/global_variables.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/store.hpp"
#include "engine/animation.hpp"
#include "treatment_games/crane_controls.hpp"
#include "treatment_games/crane_game.hpp"
#include "treatment_games/ear_bacteria.hpp"
#include "treatment_games/ear_bacteria_game.hpp"
#include "treatment_games/magic_potion.hpp"
#include "treatment_games/teeth.hpp"
#include "treatment_games/mouth_bacteria.hpp"
#include "treatment_games/mouth_bacteria_game.hpp"
#include "ward/level_manager.hpp"
#include "ward/patient.hpp"

namespace missionplay {

// The patient at the reception: its mission, and for mission 9 the mission whose items it has.
struct Visit {
    int mission = -1;
    int items = -1;
};

class Player {
public:
    explicit Player(int seed = 1) {
        app::Options o;
        o.headless = true;
        o.seed = seed;
        game_ = std::make_unique<app::Game>(o);
        game_->log().SetQuiet(true);
        EXPECT_TRUE(game_->OpenDevice());
        EXPECT_TRUE(game_->Launch());
        runner_ = std::make_unique<app::ScriptRunner>(*game_, out_, err_);
    }

    eng::World& world() { return game_->world(); }
    app::Game& game() { return *game_; }
    bool failed() const { return failed_; }
    std::string where;  // what is being played, for failure messages

    // Runs one script line; a failing line fails the test with what the script saw.
    bool Do(const std::string& line) {
        if (failed_) return false;
        err_.str("");
        int rc = runner_->Execute(line, ++lineNo_);
        if (rc == 0) return true;
        failed_ = true;
        ADD_FAILURE() << where << ": \"" << line << "\": " << err_.str();
        return false;
    }
    void Do(std::initializer_list<std::string> lines) {
        for (auto& l : lines) Do(l);
    }

    // Every hospital open with its unlock already shown, then a fresh launch to the hospital map.
    void OpenEveryHospital() {
        Do("setstore StarsNumber int 140");
        for (int h = 2; h <= 8; ++h) {
            Do("setstore OtkljucanaBolnica" + std::to_string(h) + " string hospital-" + std::to_string(h) + "-open");
            Do("setstore World" + std::to_string(h) + "UnlockAnimationPlayed int 7");
        }
        Do({"restart", "wait 1.2", "tap PlayButton", "wait 2.6", "expect scene HospitalSelect"});
    }

    int stars() { return game_->store().GetInt("StarsNumber"); }
    int hospital() { return core::Game(world()).selectedHospital; }

    // From the map or the ward's reception to the ward of hospital h.
    void EnterHospital(int h) {
        if (world().currentSceneName() == "Ward") Do({"tap BackButton", "wait 2.6"});
        Do("expect scene HospitalSelect");
        int at = hospital() < 1 ? 1 : hospital();
        for (; at < h; ++at) Do({"tap ForwardButton", "wait 0.6"});
        for (; at > h; --at) Do({"tap BackwardButton", "wait 0.6"});
        Do({"press Carousel", "release", "wait 2.6", "expect scene Ward",
            "expect active Canvas/PatientMenu/ReceptionBackgrounds" + std::to_string(h)});
    }
    // Out to the map and back into the same hospital: two new patients.
    void NewPatients() {
        Do({"tap BackButton", "wait 2.6", "press Carousel", "release", "wait 2.6", "expect scene Ward"});
    }

    // The mission of the patient at the reception, read from its items (each mission's first item
    // is its own) and, for mission 9, from its ailment picture.
    Visit Reception() {
        Visit v;
        ward::LevelManager* lm = ward::Level(world()).levelManager.get();
        ward::Patient* p = lm ? lm->CurrentPatient() : nullptr;
        if (!p || p->characterMissionItems.empty() || !p->characterMissionItems[0]) return v;
        static const char* firsts[] = {"ThermometerItem", "PincetteItem", "EarLamp", "MouthMiniGame", "ClampItem",
                                       "ShawingItem", "UltraSound", "Rendgen", "TeethGame"};
        const std::string& first = p->characterMissionItems[0]->name();
        for (int m = 0; m < 9; ++m)
            if (first == firsts[m]) v.items = m;
        const eng::Image* bubble = p->injuryImage ? p->injuryImage->Get<eng::Image>() : nullptr;
        const bool mixed = bubble && lm->injuryImages.size() == 10 && bubble->sprite == lm->injuryImages[9];
        v.mission = mixed ? 9 : v.items;
        return v;
    }

    // Starts the visit, plays the row, gives the high five and waits for the next patient.
    void PlayVisit(const std::function<void(Player&)>& row) {
        const int before = stars();
        Do({"tap PlayPatientButton1", "wait 1.5"});
        row(*this);
        Do({"expect active " + kPatient + "/Body/HighfiveHand",
            "tap " + kPatient + "/Body/HighfiveHand/HandWave/HighFiveButton", "wait 4"});
        if (!failed_) {
            EXPECT_EQ(stars(), before + 1) << where;
        }
    }

    static inline const std::string kPatient = "DoctorMenuPatientHolder//Patient";
    static inline const std::string kTools = kPatient + "/NotAnimatedObjectsHolder/";
    static inline const std::string kBody = kPatient + "/Body/";

private:
    std::unique_ptr<app::Game> game_;
    std::ostringstream out_, err_;
    std::unique_ptr<app::ScriptRunner> runner_;
    int lineNo_ = 0;
    bool failed_ = false;
};

// ---- the rows: how each mission's items are treated, by finger

inline void Thermometer(Player& p) {
    p.Do({"press " + p.kPatient + "/Body/Tools/ThermometerItem", "dragto " + p.kBody + "Mouth 0.6", "release"});
}
inline void Drop(Player& p, const std::string& tool, const std::string& place, float wait = 2.2f) {
    p.Do({"press " + p.kTools + tool, "dragto " + p.kBody + place + " 0.6", "release", "wait " + std::to_string(wait)});
}
// Holds a tool over each spot for a while, then lets go.
inline void Hold(Player& p, const std::string& tool, std::vector<std::string> spots, float each, float after = 3) {
    p.Do("press " + p.kTools + tool);
    for (auto& s : spots) p.Do({"dragto " + p.kBody + s + " 0.4", "wait " + std::to_string(each)});
    p.Do({"release", "wait " + std::to_string(after)});
}
// Carries things one by one from where they sit to the area they are put away in.
inline void Carry(Player& p, const std::string& tool, std::vector<std::string> things, const std::string& area,
                  float after = 3) {
    for (auto& t : things)
        p.Do({"press " + p.kTools + tool, "dragto " + p.kBody + t + " 0.4", "dragto " + p.kTools + area + " 0.4",
              "release", "wait 0.3"});
    p.Do("wait " + std::to_string(after));
}

inline void Mission0(Player& p) {
    Thermometer(p);
    p.Do("wait 0.5");
    Drop(p, "IceBag", "Forhead/IceBagPlace", 3.5f);
    Hold(p, "NoseDropsBottle", {"Nose"}, 3.2f, 3.5f);
    Drop(p, "Spoon", "SirupHolder/SpoonPlace", 3.5f);
}

inline void Mission1(Player& p) {
    Carry(p, "PincetteItem",
          {"PinceteThornsHolder/ThornSpot3/Thorn", "PinceteThornsHolder/ThornSpot1/Thorn",
           "PinceteThornsHolder/ThornSpot2/Thorn", "PinceteThornsHolder/ThornSpot4/Thorn"},
          "RemovedThorns");
    // The spray can take two ticks at once: spray while one is left.
    p.Do("press " + p.kTools + "TickRemovalBottle");
    for (int i = 0; i < 10 && p.world().Find(p.kBody + "TickRemoveHolder/Tick"); ++i)
        p.Do({"dragto " + p.kBody + "TickRemoveHolder/Tick 0.4", "wait 1"});
    p.Do({"release", "wait 3"});
    Hold(p, "Creme",
         {"PinceteThornsHolder/ThornSpot1/ThornWound", "PinceteThornsHolder/ThornSpot2/ThornWound",
          "PinceteThornsHolder/ThornSpot3/ThornWound", "PinceteThornsHolder/ThornSpot4/ThornWound", "CremeHolder/Rash"},
         1.2f);
    Hold(p, "CottonStickItem",
         {"CottonStickHolder/SmallSpot1/SmallWound", "CottonStickHolder/SmallSpot2/SmallWound",
          "CottonStickHolder/SmallSpot3/SmallWound", "CottonStickHolder/SmallSpot4/SmallWound"},
         1.2f);
}

// The magic potion: the potions on the recipe, looked up on the shelf, poured one by one.
inline void Potion(Player& p) {
    p.Do({"expect active MagicPotionGame", "wait 0.5"});
    auto* game = games::MagicPotionManager::Live(p.world());
    if (!game) return (void)p.Do("expect active MagicPotionManager");
    const std::vector<int> recipe = game->usedIndices;
    for (int kind : recipe) {
        std::string spot;
        for (int s = 1; s <= 8 && spot.empty(); ++s) {
            std::string path = "MagicPotionGame//Shelves/ShelfSpot" + std::to_string(s) + "/Potion";
            eng::Object* o = p.world().Find(path);
            if (auto* potion = o ? o->Get<games::PotionScript>() : nullptr; potion && potion->potionIndex == kind)
                spot = path;
        }
        p.Do({"press " + spot, "moveto MagicPotionGame//Cauldron 0.5", "release", "wait 2.5"});
    }
    p.Do({"wait 2.5", "expect inactive MagicPotionGame"});
}

inline void Mission4(Player& p) {
    Carry(p, "ClampItem", std::vector<std::string>(4, "RemoveCreaturesHolder/Creature"), "RemovedCreatures");
    Potion(p);
    Drop(p, "Vakcine", "VakcineHolder/VakcinePlace", 3.5f);
}

// One sewing game: each thread from below its first end up through its second. Between threads the
// needle goes back down to its pad, so it comes to each thread from below.
inline void Sew(Player& p) {
    p.Do({"expect active SewingWound", "wait 0.4"});
    for (int t = 1; t <= 3; ++t) {
        const std::string thread = "SewingWound//Threads/Thread" + std::to_string(t);
        p.Do({"press SewingWound//Needle", "moveto SewingWound//NeedlePad 0.3",
              "move " + std::to_string(-240 + 240 * (t - 1)) + " -800 0.3", "moveto " + thread + "/Collider1 0.3",
              "moveto " + thread + "/Collider2 0.4", "wait 0.2", "release",
              "expect active " + thread + "/Stitch"});
    }
    p.Do({"expect played PlayWoundPatchedSound", "wait 2.2", "expect inactive SewingWound"});
}

// A picture pressed in its strip and carried, finger on it, to a spot; let go there.
inline void FromStrip(Player& p, const std::string& picture, const std::string& to, float hold = 0.4f) {
    p.Do({"press " + picture, "moveto " + to + " 0.4", "wait " + std::to_string(hold), "release", "wait 0.2"});
}

inline void Mission5(Player& p) {
    Hold(p, "ShawingItem", {"ShawingHolder/ShavedPatch1/Wound", "ShawingHolder/ShavedPatch2/Wound"}, 1.5f);
    Hold(p, "AlcoholCoton", {"AlcoholCottonHolder/DirtyWound", "NeedleHolder/ShawingWound/OpenCut2"}, 1.5f);
    for (int i = 0; i < 2; ++i) {
        p.Do({"press " + p.kTools + "Needle", "dragto " + p.kBody + "NeedleHolder/ShawingWound 0.4", "release",
              "wait 1.5"});
        Sew(p);
    }
    // Two plasters on the two sewn wounds.
    FromStrip(p, "PlasterHearts", p.kBody + "NeedleHolder/ShawedWound/Stitches1");
    FromStrip(p, "PlasterStars", p.kBody + "NeedleHolder/ShawedWound/Stitches2");
    p.Do({"expect played PlayPlasterSound", "wait 1.5"});
}

inline void Food(Player& p) {
    for (const char* food : {"FoodFish", "FoodCarrot", "FoodBone", "FoodApple"})
        FromStrip(p, food, p.kBody + "Mouth", 0.5f);
    p.Do({"expect played PlayChewingSound", "wait 2.5"});
}

// The ear bacteria hunt: each bacterium still alive is tapped where it drifts to, until the win.
inline void EarHunt(Player& p) {
    p.Do({"expect active SeekAndDestroyBacterias", "wait 0.3"});
    auto* game = games::EarGame(p.world()).seekManager.get();
    if (!game) return (void)p.Do("expect active SeekAndDestroyBacteriaGameManager");
    for (int round = 0; round < 4 && games::EarGame(p.world()).points < game->maxPoints; ++round)
        for (auto& b : game->earBacterias)
            if (b && !b->Get<games::EarBacteria>()->alreadyDestroyed) p.Do({"tap " + b->path(), "wait 0.3"});
    p.Do({"wait 2.5", "expect inactive SeekAndDestroyBacterias"});
}

inline void Mission2(Player& p) {
    Hold(p, "EarLamp", {"Ear"}, 3.0f, 2.0f);
    EarHunt(p);
    Drop(p, "CottonPiece", "Ear", 2.2f);
}

// The mouth bacteria: a bacterium well up out of its jump is tapped, again and again, until the win.
inline void MouthGerms(Player& p) {
    p.Do({"expect active MouthMiniGame", "wait 1.2"});
    auto* game = games::MouthGame(p.world()).gameManager.get();
    if (!game) return (void)p.Do("expect active MouthBacteriaItemGameManager");
    for (int i = 0; i < 600 && games::MouthGame(p.world()).points < game->pointsForLevelComplete; ++i) {
        std::string target;
        for (eng::Object* b : game->rootObjectsForBacterias->children()) {
            eng::Object* body = b->child(0);
            eng::Object* tap = body ? body->child(0) : nullptr;
            auto* anim = body ? body->Get<eng::Animator>() : nullptr;
            if (tap && anim && !b->destroyed() && !tap->Get<games::Bacteria>()->alreadySquashed &&
                anim->CurrentState() == "MouthBacteriaJump" && anim->StateTime() > 0.4f && anim->StateTime() < 1.9f) {
                target = tap->path();
                break;
            }
        }
        p.Do(target.empty() ? std::string("frames 3") : "tap " + target);
    }
    p.Do({"wait 2.5", "expect inactive MouthMiniGame"});
}

inline void Mission3(Player& p) {
    MouthGerms(p);
    Hold(p, "MouthSpray", {"Mouth"}, 3.0f);
}

// The crane: a tap when the swinging claw points at one of the bacteria left, until all are caught.
inline void Crane(Player& p) {
    p.Do({"expect active CraneGame", "wait 1.2"});
    auto* game = games::CraneGame(p.world()).gameManager.get();
    if (!game) return (void)p.Do("expect active CraneGameManager");
    eng::Object& screen = game->object();
    auto angleTo = [&](eng::Vec3 at) {
        eng::Vec3 pivot = game->craneObject->position();
        return std::atan2(at.x - pivot.x, pivot.y - at.y) / eng::kDegToRad;
    };
    for (int i = 0; i < 3000 && games::CraneGame(p.world()).points < game->maxPoints; ++i) {
        auto* crane = game->craneObject->Get<games::CraneControlls>();
        const float claw = angleTo(game->craneCollider->position());
        bool aimed = false;
        for (eng::Object* b : screen.children())
            if (b->tag() == "Candy" && !b->destroyed() && std::fabs(angleTo(b->position()) - claw) < 2.0f) aimed = true;
        if (aimed && crane->canGrab) p.Do({"tap CraneGame", "wait 1.8"});
        else p.Do("frames 1");
    }
    p.Do({"wait 2.5", "expect inactive CraneGame"});
}

inline void Mission6(Player& p) {
    Hold(p, "UltraSound", {"StomackPlace"}, 3.5f, 2.5f);
    Crane(p);
    Food(p);
}

// The X-ray scanner slid down over the patient to the broken arm, the four bone pieces put on their
// slots, the bandage.
inline void Mission7(Player& p) {
    p.Do({"expect active DoctorMenu//Rendgen", "press DoctorMenu//Rendgen", "move 0 -300 0.5", "wait 0.3",
          "move -181 -656 0.6", "wait 0.1", "expect played PlayBrokenBoneFoundSound", "release", "wait 1.8",
          "expect active BonesPuzzleGame"});
    for (int b = 1; b <= 4; ++b)
        p.Do({"press BonesPuzzleGame//Puzzle/BoneParts" + std::to_string(b),
              "moveto BonesPuzzleGame//Puzzle/Slot" + std::to_string(b) + " 0.5", "wait 0.2", "release", "wait 0.6"});
    p.Do({"wait 2", "expect inactive BonesPuzzleGame"});
    Drop(p, "BandageItem", "BandagePlace", 4);
}

// The teeth: each of the three tools held in turn on each tooth the game picked.
inline void Mission8(Player& p) {
    p.Do({"expect active TeethGame", "wait 0.3"});
    auto* game = games::TeethManager::Live(p.world());
    if (!game) return (void)p.Do("expect active TeethManager");
    std::vector<std::string> teeth;
    for (auto& cavity : game->selectedTeeth)  // the picked teeth's cavity overlays
        if (cavity && cavity->parent()) teeth.push_back(cavity->parent()->name());
    for (const char* tool : {"Drill", "FixMaterial", "Polisher"}) {
        p.Do({"expect active TeethGame//Tools/" + std::string(tool), "press TeethGame//Tools/" + std::string(tool)});
        for (auto& t : teeth) p.Do({"dragto TeethGame//Mouth/" + t + " 0.4", "wait 1.7"});
        p.Do({"release", "wait 0.3"});
    }
    p.Do({"wait 2.2", "expect inactive TeethGame"});
}

// One row per mission 0..8 (mission 9 plays the row of the mission whose items it has); empty: the
// row cannot be played yet.
struct Row {
    int hospital;  // where the mission first appears
    std::function<void(Player&)> play;
};

inline const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {1, Mission0}, {1, Mission1}, {2, Mission2}, {3, Mission3}, {3, Mission4},
        {4, Mission5}, {5, Mission6}, {6, Mission7}, {7, Mission8},
    };
    return rows;
}

}  // namespace missionplay
