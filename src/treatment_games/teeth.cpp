/*
 * Takes three random teeth through drilling, filling and polishing, with the phase table deciding
 * what each tool does. Contact with a tool adds to the tooth's counter in the live TeethManager; a
 * full counter renames the tooth, and that name makes it ready for the next tool and closed to the
 * current one. When all three counters are full, the tool hides itself and brings out the next, or
 * completes the game after the last. Tools find their row by their object's name and the manager
 * through a per-world slot, so names in the scenes are part of the logic.
 */
#include "treatment_games/teeth.hpp"

#include <array>

#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"
#include "tools/item_drag.hpp"
#include "tools/tool_util.hpp"
#include "treatment_games/tap_game_end.hpp"

namespace games {

using tools::Cue;
using tools::SM;

namespace {

// Holds the running game of a world. OnStart fills it and OnDestroy empties it, so
// TeethManager::Live gives null outside that span and tools then ignore contacts.
struct TeethSlot {
    eng::Ref<TeethManager> live;
};

// Stage names: a tooth's object is named after what it needs next.
constexpr const char* kCavity = "Cavity";
constexpr const char* kHole = "TeethHole";
constexpr const char* kFilled = "FixedTooth";
constexpr const char* kClean = "CleanTooth";

// The picture names of the three tooth kinds, per stage; the scenes' sprites carry them.
constexpr std::array<const char*, 3> kCavityNames = {"MiniGames1_9", "MiniGames1_10", "MiniGames1_12"};
// A position means the same kind in all three arrays. A tooth showing MiniGames1_10 is kind 1, so
// drilling gives it MiniGames1_16 and filling gives it MiniGames1_19.
constexpr std::array<const char*, 3> kHoleNames = {"MiniGames1_15", "MiniGames1_16", "MiniGames1_17"};
constexpr std::array<const char*, 3> kFilledNames = {"MiniGames1_18", "MiniGames1_19", "MiniGames1_20"};

enum class Effect { Particles, Paste };
enum class Next { FixMaterial, Polisher, Done };

// One row per tool: what it works on, what it makes of it, how it sounds and shows.
struct Phase {
    const char* tool;
    bool needsStart;                        // works only once the teeth are picked
    const char* from;
    const char* to;
    const std::array<const char*, 3>* kindsFrom;  // sprite names by kind before, or null
    std::vector<std::string> TeethManager::*spritesTo;  // the sprites by kind after, or null
    void (SM::*play)();
    void (SM::*stop)();
    Effect effect;
    Next next;
};

// The rows form a chain: what one tool makes is what the next works on. Check also pairs them by
// position with drill, fixMaterial and polisher, so their order must not change. Only the drill
// has to wait for the start, since the other two tools are inactive until a phase before them is
// passed.
const std::array<Phase, 3>& Phases() {
    static const std::array<Phase, 3> rows = {{
        {"Drill", true, kCavity, kHole, &kCavityNames, &TeethManager::holeSprite, &SM::PlayTeethDrillSound,
         &SM::StopTeethDrillSound, Effect::Particles, Next::FixMaterial},
        {"FixMaterial", false, kHole, kFilled, &kHoleNames, &TeethManager::pasteSprite, &SM::PlayCremeSound,
         &SM::StopCremeSound, Effect::Paste, Next::Polisher},
        {"Polisher", false, kFilled, kClean, nullptr, nullptr, &SM::PlayTeethPolishSound, &SM::StopTeethPolishSound,
         Effect::Particles, Next::Done},
    }};
    return rows;
}

// Matches by the object's name, so a tool that is renamed has no phase and does nothing on
// contact.
const Phase* PhaseOf(const eng::Object& tool) {
    for (const Phase& p : Phases())
        if (tool.name() == p.tool) return &p;
    return nullptr;
}

// Sprites are named by path; the kind is told by the last part.
std::string SpriteName(const eng::Object& o) {
    auto* img = o.Get<eng::Image>();
    if (!img) return {};
    const std::string& s = img->sprite;
    // A name without a slash is kept whole: find_last_of then gives npos, and adding 1 wraps it to
    // 0.
    return s.substr(s.find_last_of('/') + 1);
}

// Gives -1 for an object without an image or with a picture of another stage. Callers must test
// for it before using the kind as an index.
int KindOf(const eng::Object& o, const std::array<const char*, 3>& names) {
    const std::string n = SpriteName(o);
    for (size_t k = 0; k < names.size(); ++k)
        if (n == names[k]) return int(k);
    return -1;
}

// The paste picture lies two levels down, under the holder that carries the Animator. Either level
// may be missing, which gives null.
eng::Image* PasteBlob(eng::Object& tool) {
    eng::Object* holder = tool.child(0);
    return holder ? tools::ImageOf(holder->child(0)) : nullptr;
}

void StartEffect(eng::Object& tool, Effect e) {
    if (e == Effect::Particles) {
        tools::PlayParticles(tool.child(0));
        return;
    }
    tools::ShowImage(PasteBlob(tool), true);
    if (auto* a = tool.child(0) ? tool.child(0)->Get<eng::Animator>() : nullptr) a->Play("TeethPasteIdle", 0, 0);
}

void StopEffect(eng::Object& tool, Effect e) {
    if (e == Effect::Particles) tools::StopParticles(tool.child(0));
    else tools::ShowImage(PasteBlob(tool), false);
}

}  // namespace

// ---- the game

TeethManager* TeethManager::Live(const eng::World& world) {
    auto* s = world.FindSlot<TeethSlot>();
    return s ? s->live.get() : nullptr;
}

// The slot is filled last, once the lists and counters are empty, so a tool never finds this game
// with leftovers in it.
void TeethManager::OnStart() {
    teethGameStarted = false;
    selectedTeeth.clear();
    indices.clear();
    missionCounters.assign(3, 0);
    world().Slot<TeethSlot>().live = this;
}

void TeethManager::OnDestroy() {
    if (auto* s = world().FindSlot<TeethSlot>(); s && s->live.get() == this) s->live = nullptr;
}

// The flag drops before the coroutine runs, so the drill cannot work on teeth of the previous
// choice while the new ones are being picked.
void TeethManager::StartTeethGame() {
    teethGameStarted = false;
    StartSequence("StartGameCoroutine", StartGameCoroutine());
}

// Makes every tooth a visible cavity first, then draws three and hides the others. The full reset
// matters because an earlier game leaves teeth inactive, renamed and, after polishing, with their
// image off.
eng::Sequence TeethManager::StartGameCoroutine() {
    co_await eng::Wait(0.02f);
    if (fixMaterial) fixMaterial->SetActive(false);
    if (polisher) polisher->SetActive(false);
    if (drill) drill->SetActive(true);
    selectedTeeth.clear();
    indices.clear();
    for (size_t i = 0; i < allCavities.size(); ++i) {
        eng::Object* c = allCavities[i].get();
        if (!c) continue;
        // Holds positions in allCavities, with empty references left out, so each draw below lands
        // on an existing tooth.
        indices.push_back(int(i));
        c->SetActive(true);
        c->SetName(kCavity);
        tools::ShowImage(c->Get<eng::Image>(), true);
    }
    missionCounters.assign(3, 0);
    // Draws without repeats by removing each drawn entry: from 0, 1, 2, 3 a draw of r = 1 takes
    // tooth 1 and leaves 0, 2, 3. With fewer than three teeth the loop ends early.
    for (int k = 0; k < 3 && !indices.empty(); ++k) {
        int r = world().random().Range(0, int(indices.size()));
        eng::Object* c = allCavities[size_t(indices[size_t(r)])].get();
        // A tooth filled in an earlier game gets its cavity back.
        if (int kind = KindOf(*c, kFilledNames); kind >= 0 && size_t(kind) < cavitySprite.size())
            c->Get<eng::Image>()->sprite = cavitySprite[size_t(kind)];
        // The position in this list is also the tooth's position in missionCounters, so the list
        // must keep its order during a game.
        selectedTeeth.push_back(c);
        indices.erase(indices.begin() + r);
    }
    for (auto& c : allCavities) {
        bool picked = false;
        for (auto& s : selectedTeeth) picked = picked || s.get() == c.get();
        if (c && !picked) c->SetActive(false);
    }
    // Set only after the choice is complete, as this is what lets the drill begin.
    teethGameStarted = true;
}

// A true answer uses itself up: the counters are back at 0, so asking again at once gives false.
// Ask only where the phase change is then carried out.
bool TeethManager::CheckIfAllTeethAreFixed() {
    for (float c : missionCounters)
        if (c < fixingToothTime) return false;
    missionCounters.assign(3, 0);
    return true;
}

// The running sequence itself serves as the guard, so a second call during the ending does not
// cheer or hand back twice.
void TeethManager::GameCompleted() {
    if (IsSequenceRunning("FinishedPlayingTeethGame")) return;
    StartSequence("FinishedPlayingTeethGame", FinishedPlayingTeethGame());
}

eng::Sequence TeethManager::FinishedPlayingTeethGame() {
    games::PlayGameSuccess(*this, celebrationParticle.get());
    co_await eng::Wait(1.5f);
    teethGameStarted = false;
    if (tools::WardLink* ward = tools::Ward(world())) ward->PlayTransition();
    co_await eng::Wait(0.45f);
    games::HandBackToWard(tools::Ward(world()));
}

std::vector<std::string> TeethManager::Check() const {
    std::vector<std::string> out;
    if (allCavities.size() < 3) out.push_back("field \"allCavities\": needs at least three teeth");
    auto sprites = [&](const std::vector<std::string>& v, const std::array<const char*, 3>& names, const char* field) {
        bool ok = v.size() == 3;
        // Compares the last part of each path in order, because the kind found from a picture is
        // used directly as the index into these lists.
        for (size_t k = 0; ok && k < 3; ++k) ok = v[k].substr(v[k].find_last_of('/') + 1) == names[k];
        if (!ok) out.push_back(std::string("field \"") + field + "\": three sprites named " + names[0] + ", " + names[1] + ", " + names[2]);
    };
    sprites(cavitySprite, kCavityNames, "cavitySprite");
    sprites(holeSprite, kHoleNames, "holeSprite");
    sprites(pasteSprite, kFilledNames, "pasteSprite");
    const eng::Ref<eng::Object>* toolRefs[] = {&drill, &fixMaterial, &polisher};
    for (size_t i = 0; i < 3; ++i) {
        const eng::Object* t = toolRefs[i]->get();
        if (!t || t->name() != Phases()[i].tool || !t->Get<TeethTool>() || !t->child(0))
            out.push_back(std::string("the tool \"") + Phases()[i].tool + "\" needs a TeethTool and its effect as first child");
    }
    return out;
}

// ---- a tool

bool TeethTool::CheckIfAllTeethAreFixed() {
    TeethManager* game = TeethManager::Live(world());
    return game && game->CheckIfAllTeethAreFixed();
}

// Called while the contact lasts, it fills the counter of the touched tooth. At the defaults of
// 0.02 per call and 1.5 to reach, a tooth takes about 75 calls. Contact may be broken off and
// resumed, since the counter keeps its value until the whole phase is passed.
void TeethTool::OnContactStay(eng::Object& x) {
    TeethManager* game = TeethManager::Live(world());
    const Phase* phase = PhaseOf(object());
    if (!game || !phase || (phase->needsStart && !game->teethGameStarted) || x.name() != phase->from) return;
    for (size_t k = 0; k < game->selectedTeeth.size() && k < game->missionCounters.size(); ++k) {
        if (game->selectedTeeth[k].get() != &x) continue;
        float& counter = game->missionCounters[k];
        // A full counter stays full while the other teeth catch up, which is how the test for all
        // three knows this one has passed.
        if (counter <= game->fixingToothTime) counter += fixingSpeed;
        if (counter < game->fixingToothTime) continue;
        // This tooth passes the phase.
        const int kind = phase->kindsFrom ? KindOf(x, *phase->kindsFrom) : -1;
        // The new name makes the next contact call return early, so a tooth passes a phase once
        // even if the tool stays on it.
        x.SetName(phase->to);
        // The tool may still be touching the finished tooth, so its sound and effect are ended
        // here without waiting for the contact to end.
        StopWorkingOn(x);
        if (phase->next == Next::Done) tools::ShowImage(x.Get<eng::Image>(), false);
        if (CheckIfAllTeethAreFixed()) {
            // The tool goes back to its starting x and y before it is hidden, so it is found there
            // when a later game shows it again.
            if (auto* d = object().Get<tools::ItemDragScritp>())
                object().SetPosition({d->startPosition.x, d->startPosition.y, 20});
            object().SetActive(false);
            if (phase->next == Next::FixMaterial && game->fixMaterial) game->fixMaterial->SetActive(true);
            if (phase->next == Next::Polisher && game->polisher) game->polisher->SetActive(true);
            if (phase->next == Next::Done) game->GameCompleted();
        }
        if (phase->spritesTo && kind >= 0 && size_t(kind) < (game->*phase->spritesTo).size())
            x.Get<eng::Image>()->sprite = (game->*phase->spritesTo)[size_t(kind)];
    }
}

// Adds the tooth to the ones being worked on and starts the sound and effect for the first only.
// Sliding from tooth A to B gives A, then A and B, then B: nothing restarts, and nothing stops
// until B is left.
void TeethTool::OnContactBegin(eng::Object& x) {
    TeethManager* game = TeethManager::Live(world());
    const Phase* phase = PhaseOf(object());
    if (!game || !phase || (phase->needsStart && !game->teethGameStarted) || x.name() != phase->from) return;
    // References to destroyed teeth are removed first; one left in the list would make the next
    // tooth look like a second one and keep the tool silent.
    std::erase_if(working_, [](const eng::Ref<eng::Object>& t) { return !t; });
    working_.push_back(&x);
    if (working_.size() > 1) return;
    Cue(world(), phase->play);
    StartEffect(object(), phase->effect);
}

void TeethTool::OnContactEnd(eng::Object& x) { StopWorkingOn(x); }

// Reached both when a tooth is finished and when contact ends, often for the same tooth. The
// second time the list is already empty, so the size taken beforehand keeps the stop cue from
// sounding again. The same test ignores objects that were never worked on.
void TeethTool::StopWorkingOn(eng::Object& tooth) {
    const Phase* phase = PhaseOf(object());
    size_t before = working_.size();
    std::erase_if(working_, [&](const eng::Ref<eng::Object>& t) { return !t || t.get() == &tooth; });
    if (!phase || before == 0 || !working_.empty()) return;
    Cue(world(), phase->stop);
    StopEffect(object(), phase->effect);
}

// ---- registration

void RegisterTeethTypes() {
    auto& r = eng::Registry::Global();
    r.Add<TeethManager>("TeethManager")
        .Field("allCavities", &TeethManager::allCavities)
        .Field("drill", &TeethManager::drill)
        .Field("fixMaterial", &TeethManager::fixMaterial)
        .Field("polisher", &TeethManager::polisher)
        .Field("fixingToothTime", &TeethManager::fixingToothTime)
        .Field("holeSprite", &TeethManager::holeSprite)
        .Field("pasteSprite", &TeethManager::pasteSprite)
        .Field("cavitySprite", &TeethManager::cavitySprite)
        .Field("celebrationParticle", &TeethManager::celebrationParticle)
        .Op("StartTeethGame", &TeethManager::StartTeethGame)
        .Op("GameCompleted", &TeethManager::GameCompleted)
        .Check(&TeethManager::Check);
    // The speed is set per tool, while the time to reach is shared by all phases in the manager,
    // so one tool can be made slower than the others.
    r.Add<TeethTool>("TeethTool").Field("fixingSpeed", &TeethTool::fixingSpeed);

    tools::ItemStarter row;
    row.screen = true;
    row.start = [](eng::Object& item, tools::WardLink&) {
        if (auto* game = item.Get<TeethManager>()) game->StartTeethGame();
    };
    // An item without the manager would do nothing when started, so the check reports it instead.
    row.check = [](const eng::Object& item) -> std::vector<std::string> {
        if (item.Get<TeethManager>()) return {};
        return {"needs a TeethManager"};
    };
    tools::RegisterItemStarter("TeethGame", row);
}

}  // namespace games
