// The app core on the real scenes: launch state, splash timing, pop-ups and the back key, the sound
// switches and music, and the rate prompt.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "core/global_variables.hpp"
#include "core/grown_ups_gate.hpp"
#include "core/menu.hpp"
#include "core/scene_flow.hpp"
#include "engine/audio_source.hpp"
#include "engine/ui.hpp"
#include "game_rig.hpp"
#include "core/rate.hpp"
#include "platform/headless_device.hpp"
#include "platform/store.hpp"
#include "sound/sound_manager.hpp"

using coretest::GameRig;
using core::GlobalVariables;

namespace {

// Scene paths for Find and Get. Children are reached by appending to them, and a path that matches
// nothing in the current scene is reported by Find as a test failure.
const char* kSettings = "Canvas/PopUps/PopUpSettings";
const char* kRate = "Canvas/PopUps/PopUpRate";
const char* kMessage = "Canvas/PopUps/PopUpMessage";
const char* kGate = "Canvas/PopUps/PopUpGrownUps";

// Looks the manager up in whatever scene is current, so fetch it again after a restart or a scene
// change and do not keep the old pointer.
core::MenuManager* Manager(GameRig& rig) { return rig.Get<core::MenuManager>("Canvas"); }

// Launches again as the fifth launch of a cycle, so the main menu opens with the rate prompt.
void LaunchWithRatePrompt(GameRig& rig) {
    // The splash adds one to the stored count, so 4 becomes the 5 at which the main menu shows the
    // prompt. It must be stored before Restart, because the new splash reads it.
    rig.store().SetInt("appStartedNumber", 4);
    rig.Restart();
    rig.ToMainMenu();
}

// Opens the settings pop-up and presses one of its switches.
void PressSwitch(GameRig& rig, const std::string& button) {
    // The pop-up is left open afterwards. A test that wants a second press through this helper has
    // to close it or restart first, as the sound switch test does.
    rig.Click("Canvas/MainMenu/SettingsButton");
    rig.Seconds(0.5f);
    rig.Click(std::string(kSettings) + "/AnimationHolder/Body/" + button);
}

// A missing image counts as off, but Get has already recorded a failure by then, so a wrong path
// cannot pass for a switched-off image.
bool ImageOn(GameRig& rig, const std::string& target) {
    auto* img = rig.Get<eng::Image>(target);
    return img && img->enabled();
}

// The number goes in twice: 3 gives .../StarsHolder/StarBG3/Star3. StarBG is what gets clicked,
// while the Star below it is the image that lights. The tests use 1 to 5.
std::string StarPath(int i) {
    return std::string(kRate) + "/AnimationHolder/Body/ContentHolder/StarsHolder/StarBG" + std::to_string(i) +
           "/Star" + std::to_string(i);
}

int Count(GameRig& rig, const std::string& cue) { return int(rig.game().cues().Count(cue)); }

}  // namespace

TEST(AppGameState, FirstLaunchCreatesEveryKeyWithItsDefault) {
    GameRig rig;
    rig.Frames(1);
    plat::Store& s = rig.store();
    EXPECT_EQ(s.GetInt("StarsNumber"), 0);
    // A stored 0 and an absent key could read alike through GetInt, so Has is what proves that the
    // launch created the key.
    EXPECT_TRUE(s.Has("StarsNumber"));
    // Hospital 1 is left out because it is unlocked without a marker; 2 to 8 each have an
    // animation number and a marker text.
    for (int h = 2; h <= 8; ++h) {
        EXPECT_TRUE(s.Has(core::UnlockAnimationKey(h))) << h;
        EXPECT_EQ(s.GetInt(core::UnlockAnimationKey(h)), 0);
        EXPECT_EQ(s.GetString(core::UnlockMarkerKey(h)), "0");
    }
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, 0);
    EXPECT_EQ(core::Game(rig.world()).selectedHospital, 1);
    EXPECT_EQ(core::Game(rig.world()).lastPlayedGame, 1000);
    EXPECT_EQ(core::Game(rig.world()).applicationID, "com.quorvel.tillomed");
    EXPECT_EQ(GlobalVariables::Requirement(2), 5);
    EXPECT_EQ(GlobalVariables::Requirement(8), 140);
    EXPECT_EQ(s.GetInt("SoundOn"), 1);
    EXPECT_EQ(s.GetInt("MusicOn"), 1);
}

TEST(AppGameState, LaterLaunchKeepsStoredValuesAndMarkersMustMatchTheirHospital) {
    GameRig rig;
    plat::Store& s = rig.store();
    // The rig's constructor has already launched once and stored the defaults. These values
    // overwrite them, and Restart has to read them back instead of creating defaults again.
    s.SetInt("StarsNumber", 42);
    s.SetString(core::UnlockMarkerKey(2), core::UnlockMarker(2));
    s.SetString(core::UnlockMarkerKey(3), core::UnlockMarker(4));  // another hospital's marker
    s.SetInt(core::UnlockAnimationKey(2), 7);
    rig.Restart();
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, 42);
    EXPECT_EQ(s.GetInt(core::UnlockAnimationKey(2)), 7);
    EXPECT_TRUE(core::IsHospitalUnlocked(s, 1));
    EXPECT_TRUE(core::IsHospitalUnlocked(s, 2));
    EXPECT_FALSE(core::IsHospitalUnlocked(s, 3));
    // Hospital 4's marker is in the store, but under hospital 3's key, where it unlocks neither of
    // them.
    EXPECT_FALSE(core::IsHospitalUnlocked(s, 4));
    // The seven markers are distinct and none is "0".
    for (int a = 2; a <= 8; ++a) {
        EXPECT_NE(core::UnlockMarker(a), "0");
        // b starts above a, so each of the 21 pairs is compared once and no marker with itself.
        for (int b = a + 1; b <= 8; ++b) EXPECT_NE(core::UnlockMarker(a), core::UnlockMarker(b));
    }
}

TEST(AppGameState, UnlocksFollowTheRequirements) {
    GameRig rig;
    plat::Store& s = rig.store();
    // 24 stars cover the requirements of hospitals 2 and 3 but fall short of hospital 4's, hence h
    // <= 3.
    core::StoreUnlocksFor(s, 24);
    for (int h = 2; h <= 8; ++h) EXPECT_EQ(core::IsHospitalUnlocked(s, h), h <= 3) << h;
    s.SetString(core::UnlockMarkerKey(5), "damaged");
    // 140 is exactly Requirement(8), so this also checks that reaching a requirement is enough.
    // Hospital 5 stays locked because the text under its key is not its marker.
    core::StoreUnlocksFor(s, 140);
    for (int h = 2; h <= 8; ++h) EXPECT_EQ(core::IsHospitalUnlocked(s, h), h != 5) << h;
    EXPECT_EQ(s.GetString(core::UnlockMarkerKey(5)), "damaged") << "a key holding something else is never overwritten";
}

TEST(AppGameState, GoingToTheBackgroundSavesWhatTheGameWrote) {
    GameRig rig;
    rig.ToMainMenu();
    auto* mem = dynamic_cast<plat::MemoryStore*>(&rig.store());
    ASSERT_TRUE(mem);
    // Starting up may already have saved, so only the difference counts. The injected event is
    // handled in the next step, and one pause must cause exactly one save.
    int before = mem->saves();
    rig.world().device()->Inject({plat::DeviceEvent::Kind::Pause});
    rig.Frames(1);
    EXPECT_EQ(mem->saves(), before + 1);
}

TEST(AppGameState, DisableLogSilencesEveryLaterLine) {
    GameRig rig;
    rig.ToMainMenu();
    auto* gv = core::Game(rig.world()).globalVariables.get();
    ASSERT_TRUE(gv);
    gv->DisableLog("");
    // Capture has been on since the rig was built, so earlier lines must go first or they could
    // fail the check below. Warnings and errors are still allowed; rfind with position 0 tests for
    // a prefix.
    rig.game().log().ClearCaptured();
    rig.Click("Canvas/MainMenu/SettingsButton");  // would log pop-up and menu lines
    rig.Seconds(0.5f);
    for (auto& l : rig.game().log().captured())
        EXPECT_TRUE(l.rfind("warning:", 0) == 0 || l.rfind("error:", 0) == 0) << l;
}

TEST(AppSplash, LoadsTheMainMenuOneStepAfterTheBarIsFull) {
    GameRig rig;
    auto* bar = rig.Get<eng::Image>("Canvas/ProgressBarBack/ProgressBar");
    ASSERT_TRUE(bar);
    // -1 means not seen yet. The loop ends as soon as the main scene shows up, and 200 frames
    // bound it if that never happens.
    double full = -1, loaded = -1;
    for (int i = 0; i < 200 && loaded < 0; ++i) {
        rig.Frames(1);
        // The scene is tested before the bar so that the bar, which belongs to the splash, is read
        // only while the splash is current.
        if (rig.world().currentSceneName() == "MainScene") {
            loaded = rig.world().time();
        } else if (full < 0 && bar->fillAmount >= 1.0f) {
            full = rig.world().time();
        }
    }
    ASSERT_GT(full, 0);
    ASSERT_GT(loaded, 0);
    // 20 additions 0.05 s apart have 19 waits between them, so the bar is full after 19 * 0.05 =
    // 0.95 s at the earliest. The tolerance absorbs rounding in the summed frame times.
    EXPECT_GE(full, 0.95 - 1e-3);
    EXPECT_GE(loaded - full, 0.05 - 1e-3);  // one more wait after the 20th addition
    // ToMainMenu waits 1.2 s for the main scene, so the tests that use it depend on this bound.
    EXPECT_LT(loaded, 1.2);
    EXPECT_EQ(rig.store().GetInt("appStartedNumber"), 1);
}

TEST(AppPopUps, BackClosesOnlyAFullyOpenedPopUp) {
    GameRig rig;
    rig.ToMainMenu();
    rig.Click("Canvas/MainMenu/SettingsButton");
    rig.Seconds(1.0f);
    // Opening takes more than 1 s, so this press comes too early. The wait that follows is longer
    // than the 1.2 s of a close, so a close started here would have finished by the check.
    rig.Back();
    rig.Seconds(1.5f);
    EXPECT_TRUE(rig.Find(kSettings)->activeSelf()) << "back 1 s after opening must do nothing";
    auto* mm = Manager(rig);
    EXPECT_TRUE(mm->popupFullyOpened);
    rig.Back();
    rig.Frames(2);
    EXPECT_TRUE(rig.Find(kSettings)->activeSelf()) << "closing takes 1.2 s";
    // With the two frames above, this passes the 1.2 s mark. The flags must fall along with the
    // object, or the manager would go on refusing other pop-ups.
    rig.Seconds(1.25f);
    EXPECT_FALSE(rig.Find(kSettings)->activeSelf());
    EXPECT_FALSE(mm->popupOpened);
    EXPECT_FALSE(mm->popupFullyOpened);
}

TEST(AppPopUps, OnlyTheMessagePopUpOpensOverAnother) {
    GameRig rig;
    rig.ToMainMenu();
    auto* mm = Manager(rig);
    mm->ShowPopUpMenu(rig.Find(kSettings));
    rig.Seconds(0.3f);
    // The dialog opens even though the settings pop-up is up, and becomes the current pop-up. The
    // rate pop-up further down takes the ordinary route and is refused because one is already
    // open.
    mm->ShowPopUpDialog("Hello", "A message");
    rig.Frames(1);
    EXPECT_TRUE(rig.Find(kMessage)->activeSelf());
    EXPECT_EQ(mm->currentPopUpMenu.get(), rig.Find(kMessage)->Get<core::Menu>());
    EXPECT_EQ(rig.Get<eng::Text>(std::string(kMessage) + "/AnimationHolder/Body/HeaderHolder/TextHeader")->text, "Hello");
    mm->ShowPopUpMenu(rig.Find(kRate));
    rig.Frames(1);
    EXPECT_FALSE(rig.Find(kRate)->activeSelf());
}

TEST(AppPopUps, ShowingTheCurrentScreenShowsItAgain) {
    GameRig rig;
    rig.ToMainMenu();
    auto* mm = Manager(rig);
    eng::Object* menu = rig.Find("Canvas/MainMenu");
    // The screen to hide and the screen to show are the same object here. A hide that came after
    // the show would leave an empty screen.
    mm->ShowMenu(menu);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_TRUE(menu->Get<core::Menu>()->IsOpen());
}

TEST(AppPopUps, RatePromptAtStartLeavesTheFlagsClear) {
    GameRig rig;
    LaunchWithRatePrompt(rig);
    auto* mm = Manager(rig);
    EXPECT_TRUE(rig.Find(kRate)->activeSelf());
    EXPECT_FALSE(mm->popupOpened);
    rig.Seconds(1.5f);
    // 1.5 s is enough for a pop-up opened in the usual way to count as fully open, yet the start
    // prompt sets neither flag. That is why the settings pop-up can open while it is up.
    EXPECT_FALSE(mm->popupFullyOpened);
    mm->ShowPopUpMenu(rig.Find(kSettings));
    rig.Frames(1);
    EXPECT_TRUE(rig.Find(kSettings)->activeSelf()) << "another pop-up is not refused";
}

TEST(AppBackKey, QuitsOnTheMapAndOpensTheBackPopUpInTheWard) {
    GameRig rig;
    rig.ToMainMenu();
    rig.Click("Canvas/MainMenu/PlayButton");
    rig.Seconds(2.6f);
    ASSERT_EQ(rig.world().currentSceneNumber(), core::kHospitalMapNumber);
    rig.Click("Hospital1//PlayButton");
    rig.Seconds(2.6f);
    ASSERT_EQ(rig.world().currentSceneNumber(), core::kWardNumber);
    auto* mm = Manager(rig);
    // The ward's back pop-up is the third entry of this list, so the size has to be known before
    // indexing, and a change in the list's order would break the test here.
    ASSERT_GT(mm->disabledObjects.size(), 2u);
    eng::Object* backPopUp = mm->disabledObjects[2].get();
    ASSERT_TRUE(backPopUp);
    EXPECT_FALSE(backPopUp->activeSelf());
    rig.Back();
    rig.Frames(1);
    EXPECT_TRUE(backPopUp->activeSelf());
    EXPECT_FALSE(rig.world().quitRequested());

    rig.Click("BackButton");
    rig.Seconds(2.6f);
    ASSERT_EQ(rig.world().currentSceneNumber(), core::kHospitalMapNumber);
    // The same key that opened a pop-up in the ward asks to quit on the map. The request is read
    // from the world, and the test itself carries on.
    rig.Back();
    rig.Frames(1);
    EXPECT_TRUE(rig.world().quitRequested());
}

TEST(AppSound, SwitchesReadFromTheStoreFallBackToOnWhenDamaged) {
    struct Case {
        const char* name;
        std::function<void(plat::Store&)> setup;
        int sound, music;
    };
    // A SoundOn that is absent or not an integer sets both switches to 1, even when MusicOn holds
    // a good 0 ("sound as text"). A bad MusicOn resets only the music: with SoundOn 0 and no
    // MusicOn the result is 0, 1.
    const Case cases[] = {
        {"absent", [](plat::Store&) {}, 1, 1},
        {"both stored", [](plat::Store& s) { s.SetInt("SoundOn", 0); s.SetInt("MusicOn", 1); }, 0, 1},
        {"music off", [](plat::Store& s) { s.SetInt("SoundOn", 1); s.SetInt("MusicOn", 0); }, 1, 0},
        {"sound as text", [](plat::Store& s) { s.SetString("SoundOn", "0"); s.SetInt("MusicOn", 0); }, 1, 1},
        {"music missing", [](plat::Store& s) { s.SetInt("SoundOn", 0); }, 0, 1},
        {"music as float", [](plat::Store& s) { s.SetInt("SoundOn", 1); s.SetFloat("MusicOn", 0.0f); }, 1, 1},
    };
    for (const auto& c : cases) {
        GameRig rig;
        // The rig's first launch has written both keys. Without clearing them the "absent" and
        // "music missing" cases would test stored values instead.
        rig.store().DeleteAll();
        c.setup(rig.store());
        rig.Restart();
        rig.Frames(1);
        EXPECT_EQ(sound::Sound(rig.world()).soundOn, c.sound) << c.name;
        EXPECT_EQ(sound::Sound(rig.world()).musicOn, c.music) << c.name;
    }
}

TEST(AppSound, SwitchedOffCuesStillPlayMutedAndSwitchingOnClicksOnce) {
    GameRig rig;
    rig.ToMainMenu();
    auto* sm = sound::SoundManager::Instance(rig.world());
    ASSERT_TRUE(sm);
    PressSwitch(rig, "SoundButton");
    EXPECT_EQ(sound::Sound(rig.world()).soundOn, 0);
    EXPECT_EQ(rig.store().GetInt("SoundOn"), 0);
    EXPECT_TRUE(ImageOn(rig, "SoundOnOff"));
    // PressSwitch clicks the settings button too, but that adds nothing to this cue, so the count
    // is that of the switch alone.
    auto clicks = [&] { return int(rig.game().cues().Count("Play_ButtonClick")); };
    EXPECT_EQ(clicks(), 0) << "switching off plays nothing";
    // Switched off means muted, not skipped: the source still runs, only silently.
    sm->PlayBandageSound();
    EXPECT_TRUE(sm->bandage->mute);
    EXPECT_TRUE(sm->bandage->IsPlaying());
    sm->StopBandageSound();

    // The switch survives a launch and is applied when a screen with the switches starts.
    rig.Restart();
    rig.ToMainMenu();
    // The pointer from before the restart belongs to the earlier launch, so the player is fetched
    // again.
    sm = sound::SoundManager::Instance(rig.world());
    ASSERT_TRUE(sm);
    EXPECT_EQ(sound::Sound(rig.world()).soundOn, 0);
    EXPECT_TRUE(sm->bandage->mute);
    EXPECT_TRUE(ImageOn(rig, "SoundOnOff"));
    PressSwitch(rig, "SoundButton");
    EXPECT_FALSE(sm->bandage->mute);
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(ImageOn(rig, "SoundOnOff"));
}

TEST(AppSound, MusicFollowsTheSceneAndTheMusicSwitch) {
    GameRig rig;
    rig.ToMainMenu();
    auto* sm = sound::SoundManager::Instance(rig.world());
    ASSERT_TRUE(sm);
    EXPECT_TRUE(sm->menuMusic->IsPlaying()) << "the menu music starts with the splash";
    PressSwitch(rig, "MusicButton");
    EXPECT_EQ(sound::Sound(rig.world()).musicOn, 0);
    EXPECT_TRUE(sm->menuMusic->mute);

    // Scene 4 starts the gameplay music, muted while music is off; switching on unmutes it in place.
    rig.Get<core::NavigationButtons>("Canvas/MainMenu/PlayButton")->GoBackToMiniGameSelect();
    rig.Frames(2);
    ASSERT_EQ(rig.world().currentSceneNumber(), 4);
    EXPECT_FALSE(sm->menuMusic->IsPlaying());
    EXPECT_TRUE(sm->gameplayMusic->IsPlaying());
    EXPECT_TRUE(sm->gameplayMusic->mute);
    sm->Stop_GameplayMusic();  // does nothing while music is off
    rig.Frames(3);
    // The source sits at 0.5 here; a fade that had started would have lowered it within the three
    // frames.
    EXPECT_FLOAT_EQ(sm->gameplayMusic->volume, 0.5f);
    sm->TurnOnMusic();
    // Stop_GameplayMusic ignores calls while musicOn is 0, so the flag is set before the fade
    // below is asked for.
    sound::Sound(rig.world()).musicOn = 1;
    EXPECT_FALSE(sm->gameplayMusic->mute);
    EXPECT_TRUE(sm->gameplayMusic->IsPlaying());

    // The fade takes volume / step frames, then stops and restores the volume.
    sm->gameplayMusic->SetVolume(1.0f);
    sm->Stop_GameplayMusic();
    rig.Frames(150);
    EXPECT_TRUE(sm->gameplayMusic->IsPlaying());
    EXPECT_LT(sm->gameplayMusic->volume, 0.5f);
    rig.Frames(60);
    EXPECT_FALSE(sm->gameplayMusic->IsPlaying());
    EXPECT_FLOAT_EQ(sm->gameplayMusic->volume, 1.0f);
}

// The main menu, the map and the ward each play their own tune through the menu-music source,
// which keeps playing from one screen to the next.
TEST(AppSound, EachScreenOfTheMainFlowHasItsOwnTune) {
    GameRig rig;
    rig.ToMainMenu();
    auto* sm = sound::SoundManager::Instance(rig.world());
    ASSERT_TRUE(sm);
    // A stopped source may still carry its clip name, so the tune counts only while it plays;
    // otherwise the comparison fails with a readable "(silent)".
    auto tune = [&] { return sm->menuMusic->IsPlaying() ? sm->menuMusic->clip : std::string("(silent)"); };
    EXPECT_EQ(tune(), "menu_music");
    // sm is not fetched again after the scene changes below: the same player and source carry on
    // from screen to screen, with a new clip.
    rig.Click("Canvas/MainMenu/PlayButton");
    rig.Seconds(2.6f);
    ASSERT_EQ(rig.world().currentSceneNumber(), 2);
    EXPECT_EQ(tune(), "map_music");
    rig.Click("Canvas/MapMenu/Carousel/Worlds/Hospital1/PlayButton");
    rig.Seconds(3.0f);
    ASSERT_EQ(rig.world().currentSceneNumber(), 3);
    EXPECT_EQ(tune(), "ward_music");
    rig.Click("Canvas/PatientMenu/BackButton");
    rig.Seconds(3.0f);
    ASSERT_EQ(rig.world().currentSceneNumber(), 2);
    EXPECT_EQ(tune(), "map_music");
}

TEST(AppRate, ThreeStarsLightThreeAndCloseWithoutAnAddress) {
    GameRig rig;
    LaunchWithRatePrompt(rig);
    auto* rate = rig.Get<core::Rate>(kRate);
    ASSERT_TRUE(rate);
    // Both presses fall in the same frame, before any step. The first one settles the answer, so
    // stars 4 and 5 must stay dark and no address may be opened.
    rate->RateClicked(3);
    rate->RateClicked(5);  // a second press changes nothing
    rig.Frames(1);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(ImageOn(rig, StarPath(i)), i <= 3) << i;
    EXPECT_EQ(rig.store().GetInt("alreadyRated"), 1);
    EXPECT_EQ(core::Game(rig.world()).alreadyRated, 1);
    // The prompt waits 0.5 s after the press before it starts to close, and 1.3 s covers the 1.2 s
    // of the close.
    rig.Seconds(0.5f + 1.3f);
    EXPECT_FALSE(rig.Find(kRate)->activeSelf());
    EXPECT_TRUE(rig.game().recordedUrls()->opened.empty());
}

TEST(AppRate, FiveStarsOpenTheStorePageOnceAndDecliningAlsoAnswers) {
    {
        GameRig rig;
        LaunchWithRatePrompt(rig);
        auto* rate = rig.Get<core::Rate>(kRate);
        ASSERT_TRUE(rate);
        rate->RateClicked(5);
        // Just past the 0.5 s pause after the press, when the gate has taken over.
        rig.Seconds(0.6f);
        auto& opened = rig.game().recordedUrls()->opened;
        EXPECT_TRUE(opened.empty()) << "the store page waits behind the grown-ups' gate";
        auto* gate = rig.Get<core::GrownUpsGate>(kGate);
        ASSERT_TRUE(gate && gate->asking());
        for (int d : gate->question()) gate->PressKey(d);
        rig.Seconds(0.5f);
        EXPECT_TRUE(rig.Find(kRate)->activeSelf()) << "the prompt waited for the gate";
        rig.Seconds(1.3f);
        EXPECT_FALSE(rig.Find(kRate)->activeSelf());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_NE(opened[0].find("com.quorvel.tillomed"), std::string::npos);
        EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    }
    {
        GameRig rig;
        LaunchWithRatePrompt(rig);
        // Declining is stored at once, so no step is needed. A rig of its own keeps it apart from
        // the five-star answer above.
        rig.Get<core::Rate>(kRate)->NoThanks();
        EXPECT_EQ(rig.store().GetInt("alreadyRated"), 1);
    }
}

TEST(AppGameState, ANumberStoredAsTheOtherNumericTypeKeepsItsValue) {
    GameRig rig;
    plat::Store& s = rig.store();
    s.SetFloat("StarsNumber", 12.7f);  // a foreign or repaired store
    // Markers are texts, so a number under a marker key means locked, whether it is 5 or 0.
    s.SetInt(core::UnlockMarkerKey(2), 5);
    s.SetInt(core::UnlockMarkerKey(3), 0);
    rig.Restart();
    EXPECT_EQ(core::Game(rig.world()).numberOfStars, 12) << "a float star count is rounded down, never lost";
    EXPECT_FALSE(core::IsHospitalUnlocked(s, 2));
    // 12 stars reach hospitals 2 and 3 but not 4. Unlike the text "damaged" in the requirements
    // test, a value of the wrong type may be replaced by the marker.
    core::StoreUnlocksFor(s, core::Game(rig.world()).numberOfStars);
    // An unlock key of the wrong type counts as locked, so the unlock rule rewrites it.
    EXPECT_TRUE(core::IsHospitalUnlocked(s, 2));
    EXPECT_TRUE(core::IsHospitalUnlocked(s, 3));
    EXPECT_FALSE(core::IsHospitalUnlocked(s, 4));
}

TEST(AppPopUps, ASecondCloseOfAClosingPopUpDoesNothing) {
    const std::string closeButton = std::string(kSettings) + "/AnimationHolder/Body/CloseButton";
    struct Case {
        const char* name;
        std::function<void(GameRig&)> close;
    };
    const Case cases[] = {
        {"the back key twice", [](GameRig& rig) { rig.Back(); }},
        {"the close button twice", [&](GameRig& rig) { rig.Click(closeButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRig rig;
        rig.ToMainMenu();
        const int departs = Count(rig, "PlayPopupDepartSound");
        rig.Click("Canvas/MainMenu/SettingsButton");
        rig.Seconds(1.3f);
        c.close(rig);
        rig.Seconds(0.2f);
        // This second close comes 0.2 s into the first, which takes 1.2 s. After the next wait 1.3
        // s have passed: the first hide is done, while a second one would be due at 1.4 s.
        c.close(rig);
        rig.Seconds(1.1f);
        EXPECT_FALSE(rig.Find(kSettings)->activeSelf());
        EXPECT_EQ(Count(rig, "PlayPopupDepartSound"), departs + 1);
        // Opened again at once: a second hide, had it started, would take it away now.
        rig.Click("Canvas/MainMenu/SettingsButton");
        // This runs to 1.7 s after the first close, past the 1.4 s at which a second hide would
        // switch the pop-up off again.
        rig.Seconds(0.4f);
        EXPECT_TRUE(rig.Find(kSettings)->activeSelf());
        EXPECT_TRUE(Manager(rig)->popupOpened);
    }
}

TEST(AppPopUps, AHideClearsOnlyItsOwnPopUpsState) {
    GameRig rig;
    LaunchWithRatePrompt(rig);
    auto* mm = Manager(rig);
    rig.Click("Canvas/MainMenu/SettingsButton");  // allowed: the prompt leaves the flags clear
    rig.Seconds(0.3f);
    // Two pop-ups are open now, with the settings as the current one. Closing the prompt must not
    // touch the flags or currentPopUpMenu, which describe the settings pop-up.
    rig.Click(std::string(kRate) + "/AnimationHolder/Body/ContentHolder/NoThanksButton");
    rig.Seconds(1.3f);
    EXPECT_FALSE(rig.Find(kRate)->activeSelf());
    ASSERT_TRUE(rig.Find(kSettings)->activeSelf());
    EXPECT_TRUE(mm->popupOpened);
    EXPECT_TRUE(mm->popupFullyOpened);
    EXPECT_EQ(mm->currentPopUpMenu.get(), rig.Find(kSettings)->Get<core::Menu>());
    // The back key needs the flags and the current pop-up, so it would do nothing here if the
    // prompt's hide had cleared them.
    rig.Back();
    rig.Seconds(1.3f);
    EXPECT_FALSE(rig.Find(kSettings)->activeSelf()) << "the back key still closes the open pop-up";
}

TEST(AppSound, StoredSwitchesApplyBeforeAnySourcePlays) {
    struct Case {
        int sound, music;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
        SCOPED_TRACE("sound " + std::to_string(c.sound) + ", music " + std::to_string(c.music));
        GameRig rig;
        rig.store().SetInt("SoundOn", c.sound);
        rig.store().SetInt("MusicOn", c.music);
        rig.Restart();  // no frame yet: the splash has only just woken
        auto* sm = sound::SoundManager::Instance(rig.world());
        ASSERT_TRUE(sm);
        ASSERT_TRUE(sm->menuMusic->IsPlaying()) << "the menu music starts with the splash";
        auto* dev = dynamic_cast<plat::HeadlessDevice*>(rig.world().device());
        ASSERT_TRUE(dev);
        // Asks the device how loud the running voice is, so a mute that reached the source but not
        // its voice would show even though the flag is right.
        auto volume = dev->silentAudio().VoiceVolume(sm->menuMusic->voice());
        ASSERT_TRUE(volume);
        EXPECT_EQ(*volume == 0.0f, c.music == 0) << *volume;
        EXPECT_EQ(sm->buttonClick->mute, c.sound == 0);
        EXPECT_EQ(sm->gameplayMusic->mute, c.music == 0);
    }
}

TEST(AppRate, AnAnsweredPromptTakesNoFurtherInput) {
    const std::string body = std::string(kRate) + "/AnimationHolder/Body/ContentHolder/";
    const std::string noThanks = body + "NoThanksButton", five = body + "StarsHolder/StarBG5",
                      three = body + "StarsHolder/StarBG3";
    struct Case {
        const char* name;
        std::string first, second;
        // Number of stars left lit, counted from the first: 0 when the prompt was declined before
        // a star was pressed.
        int lit;
    };
    const Case cases[] = {
        {"declined, then five stars", noThanks, five, 0},
        {"three stars, then declined", three, noThanks, 3},
        {"declined twice", noThanks, noThanks, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRig rig;
        LaunchWithRatePrompt(rig);
        const int departs = Count(rig, "PlayPopupDepartSound");
        rig.Click(c.first);
        rig.Frames(2);
        rig.Click(c.second);
        // Covers the 0.5 s pause and the 1.2 s close, with time left for anything the second press
        // might have started.
        rig.Seconds(2.5f);
        EXPECT_TRUE(rig.game().recordedUrls()->opened.empty());
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(ImageOn(rig, StarPath(i)), i <= c.lit) << i;
        EXPECT_FALSE(rig.Find(kRate)->activeSelf());
        EXPECT_EQ(Count(rig, "PlayPopupDepartSound"), departs + 1) << "closed once";
        EXPECT_EQ(rig.store().GetInt("alreadyRated"), 1);
    }
}

TEST(AppRate, TheLaunchCounterStartsAgainFromAnyValuePastFive) {
    // A sixth launch paused or quit on the splash leaves 6 behind; a damaged store anything.
    for (int stored : {5, 6, 41, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(stored);
        GameRig rig;
        rig.store().SetInt("appStartedNumber", stored);
        rig.Restart();
        rig.Frames(1);
        // 5 becomes 6, but adding one to INT_MAX would overflow, so the count has to stay above
        // five there instead of turning negative.
        EXPECT_GE(rig.store().GetInt("appStartedNumber"), 6) << "the splash counts on, never round";
        rig.ToMainMenu();
        // Past five the main menu sets the count to 0 and shows no prompt, so the next splash
        // stores 1 and a new cycle begins.
        EXPECT_EQ(rig.store().GetInt("appStartedNumber"), 0);
        EXPECT_FALSE(rig.Find(kRate)->activeSelf());
        rig.Restart();
        rig.Frames(1);
        EXPECT_EQ(rig.store().GetInt("appStartedNumber"), 1);
    }
}

TEST(AppRate, ClosingThePromptAnyWayCountsAsNoThanks) {
    struct Case {
        const char* name;
        std::function<void(GameRig&)> close;
    };
    const Case cases[] = {
        {"its close button", [](GameRig& rig) { rig.Click(std::string(kRate) + "/AnimationHolder/Body/CloseButton"); }},
        {"the back key once fully open",
         [](GameRig& rig) {
             // The prompt leaves popupFullyOpened clear, so that flag cannot tell when back is
             // allowed. The prompt still needs its opening time first: 1 s is too short, 1.3 s is
             // enough.
             rig.Seconds(1.0f);
             rig.Back();
             rig.Seconds(0.3f);
             EXPECT_TRUE(rig.Find(kRate)->activeSelf()) << "not yet fully open: back does nothing";
             EXPECT_EQ(rig.store().GetInt("alreadyRated"), 0);
             rig.Back();
         }},
        {"five stars, then the back key on the gate",
         [](GameRig& rig) {
             // Five stars bring up the gate before the store page. Back gives the gate up, and the
             // prompt must then close too, with no address opened.
             rig.Click(std::string(kRate) + "/AnimationHolder/Body/ContentHolder/StarsHolder/StarBG5");
             rig.Seconds(1.3f);
             rig.Back();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRig rig;
        LaunchWithRatePrompt(rig);
        auto* mm = Manager(rig);
        c.close(rig);
        EXPECT_FALSE(mm->popupOpened) << "the flags the prompt leaves clear stay clear";
        rig.Seconds(1.3f);
        EXPECT_FALSE(rig.Find(kRate)->activeSelf());
        EXPECT_FALSE(rig.Find(kGate)->activeSelf());
        EXPECT_EQ(rig.store().GetInt("alreadyRated"), 1);
        EXPECT_TRUE(rig.game().recordedUrls()->opened.empty());
        EXPECT_FALSE(mm->popupOpened);
        // The count is put back to 4, so the launch number would call for the prompt again; the
        // stored alreadyRated is what keeps it away.
        LaunchWithRatePrompt(rig);
        EXPECT_FALSE(rig.Find(kRate)->activeSelf()) << "answered: never shown again";
    }
}
