/*
 * Pairs text names with C++ component types in the process-wide registry, so that code holding
 * only strings can reach them. An Add call starts the entry for one type, and the calls chained to
 * it attach members: Field a data member, Op a method, Check a method that reports setup problems.
 * No component is created or touched here, since what is passed are pointers to members, to be
 * applied to an instance later. Lookups by these names can work only after this function has run.
 */
#include "arcade/arcade_types.hpp"

#include "arcade/match_it.hpp"
#include "arcade/memory_game.hpp"
#include "arcade/mini_game_select.hpp"
#include "arcade/split_it.hpp"
#include "arcade/timer.hpp"
#include "arcade/whack_a_mole.hpp"
#include "engine/animation.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"

namespace arcade {

// Renaming a C++ member without editing its entry stops the build, because the member pointer no
// longer resolves. Changing a string still compiles, so everything that uses the old name has to
// be changed along with it.
void RegisterArcadeTypes() {
    auto& r = eng::Registry::Global();
    // seconds is live state as well as setup: MatchItManager::SetLevel adds its level bonus
    // straight to it through Timer::instance, without passing through this entry. The timer's
    // gamePaused flag is not registered; the match-it code sets it directly.
    r.Add<Timer>("Timer")
        .Field("minutes", &Timer::minutes)
        .Field("seconds", &Timer::seconds)
        .Field("gameOverPanel", &Timer::gameOverPanel)
        .Op("AddTime", &Timer::AddTime)
        .Check(&Timer::Check);
    r.Add<PlayMiniGame>("PlayMiniGame").Op("ActivateMiniGame", &PlayMiniGame::ActivateMiniGame);
    r.Add<ArcadeBackKey>("ArcadeBackKey")
        .Field("backButton", &ArcadeBackKey::backButton)
        .Field("resumeButton", &ArcadeBackKey::resumeButton).Check(&ArcadeBackKey::Check);
    r.Add<ArcadeMusic>("ArcadeMusic");
    r.Add<GameOverScore>("GameOverScore").Field("scoreText", &GameOverScore::scoreText).Check(&GameOverScore::Check);

    // StartGame, PauseGame and UnpauseGame are registered under the same three strings for all
    // four game managers, so an operation name identifies a method only together with its type
    // name.
    r.Add<MemoryGameManager>("MemoryGameManager")
        .Field("cards", &MemoryGameManager::cards)
        .Field("cardBacks", &MemoryGameManager::cardBacks)
        .Field("listOfAllSprites", &MemoryGameManager::listOfAllSprites)
        .Field("distanceBetweenCards", &MemoryGameManager::distanceBetweenCards)
        .Field("timeForLevelCompleted", &MemoryGameManager::timeForLevelCompleted)
        .Field("pointsText", &MemoryGameManager::pointsText)
        .Field("pointsForPair", &MemoryGameManager::pointsForPair)
        .Field("pointsForCompletedLevel", &MemoryGameManager::pointsForCompletedLevel)
        .Field("startingTime", &MemoryGameManager::startingTime)
        .Field("menuManager", &MemoryGameManager::menuManager)
        .Field("gameOverPopupPanel", &MemoryGameManager::gameOverPopupPanel)
        .Field("pausePopupPanel", &MemoryGameManager::pausePopupPanel)
        .Op("StartGame", &MemoryGameManager::StartGame)
        .Op("PauseGame", &MemoryGameManager::PauseGame)
        .Op("UnpauseGame", &MemoryGameManager::UnpauseGame)
        .Op("SetAppropriateLevel", &MemoryGameManager::SetAppropriateLevel)
        .Op("FinishedGame", &MemoryGameManager::FinishedGame)
        .Check(&MemoryGameManager::Check);
    // A card offers operations but no fields, so this entry gives no way to preset its state by
    // name.
    r.Add<CardScript>("CardScript")
        .Op("TurnToImage", &CardScript::TurnToImage)
        .Op("TurnToBack", &CardScript::TurnToBack)
        .Op("Paired", &CardScript::Paired)
        .Check(&CardScript::Check);

    r.Add<WhackAMoleManager>("WhackAMoleManager")
        .Field("scoreText", &WhackAMoleManager::scoreText)
        .Field("startingTime", &WhackAMoleManager::startingTime)
        .Field("timeForClockSmashed", &WhackAMoleManager::timeForClockSmashed)
        .Field("moleWhackedTimeAdd", &WhackAMoleManager::moleWhackedTimeAdd)
        .Field("pointsForGoodMoleWhacked", &WhackAMoleManager::pointsForGoodMoleWhacked)
        .Field("wrongMoleWhackedDecreaseTime", &WhackAMoleManager::wrongMoleWhackedDecreaseTime)
        .Field("pointsDecreasedForWrongMoleWhacked", &WhackAMoleManager::pointsDecreasedForWrongMoleWhacked)
        .Field("allMoles", &WhackAMoleManager::allMoles)
        .Field("pausePopupPanel", &WhackAMoleManager::pausePopupPanel)
        .Op("StartGame", &WhackAMoleManager::StartGame)
        .Op("PauseGame", &WhackAMoleManager::PauseGame)
        .Op("UnpauseGame", &WhackAMoleManager::UnpauseGame)
        .Check(&WhackAMoleManager::Check);
    r.Add<MoleScript>("MoleScript")
        .Field("goodSprite", &MoleScript::goodSprite)
        .Field("badSprite", &MoleScript::badSprite)
        .Field("timeSprite", &MoleScript::timeSprite)
        .Op("ActivateMole", &MoleScript::ActivateMole)
        .Op("PauseMole", &MoleScript::PauseMole)
        .Op("UnpauseMole", &MoleScript::UnpauseMole)
        .Check(&MoleScript::Check);

    r.Add<SplitItGameManager>("SplitItGameManager")
        .Field("scoreText", &SplitItGameManager::scoreText)
        .Field("startingTime", &SplitItGameManager::startingTime)
        .Field("timeForLevelCompleted", &SplitItGameManager::timeForLevelCompleted)
        .Field("pointsForLevelCompleted", &SplitItGameManager::pointsForLevelCompleted)
        .Field("pointsForMatchedObjects", &SplitItGameManager::pointsForMatchedObjects)
        .Field("pointsLostForBadMatchedObjects", &SplitItGameManager::pointsLostForBadMatchedObjects)
        .Field("allItemSprites", &SplitItGameManager::allItemSprites)
        .Field("offeredObjects", &SplitItGameManager::offeredObjects)
        .Field("missionObjects", &SplitItGameManager::missionObjects)
        .Field("offeredObjectsReturningSpeed", &SplitItGameManager::offeredObjectsReturningSpeed)
        .Field("pausePopupPanel", &SplitItGameManager::pausePopupPanel)
        .Op("StartGame", &SplitItGameManager::StartGame)
        .Op("SetLevel", &SplitItGameManager::SetLevel)
        .Op("CheckIfLevelIsFinished", &SplitItGameManager::CheckIfLevelIsFinished)
        .Op("AddPointsForMatchedPair", &SplitItGameManager::AddPointsForMatchedPair)
        .Op("PauseGame", &SplitItGameManager::PauseGame)
        .Op("UnpauseGame", &SplitItGameManager::UnpauseGame)
        .Check(&SplitItGameManager::Check);
    r.Add<SplitItGameItem>("SplitItGameItem")
        .Field("missionItem", &SplitItGameItem::missionItem)
        .Check(&SplitItGameItem::Check);

    // Run state such as offeredItems, resultSprites, offeredSprites and the two last-element
    // references is left out, because creating and dealing a level fills it. allItemSprites is
    // registered yet also changes during play: SetLevel takes the current targets out of it and
    // puts them back at the next level. MatchItManager::Check quotes many of these names in its
    // messages, and match_it.cpp schedules and cancels the start with the same "StartGame" string,
    // so a rename has to cover those too.
    r.Add<MatchItManager>("MatchItManager")
        .Field("scoreText", &MatchItManager::scoreText)
        .Field("startingTime", &MatchItManager::startingTime)
        .Field("itemsMovingSpeed", &MatchItManager::itemsMovingSpeed)
        .Field("timeForLevelCompleted", &MatchItManager::timeForLevelCompleted)
        .Field("pointsForLevelCompleted", &MatchItManager::pointsForLevelCompleted)
        .Field("allItemSprites", &MatchItManager::allItemSprites)
        .Field("missionObjects", &MatchItManager::missionObjects)
        .Field("item", &MatchItManager::item)
        .Field("offeredItemsListLength", &MatchItManager::offeredItemsListLength)
        .Field("distanceBetweenItemsInTracks", &MatchItManager::distanceBetweenItemsInTracks)
        .Field("leftColliderUp", &MatchItManager::leftColliderUp)
        .Field("rightColliderUp", &MatchItManager::rightColliderUp)
        .Field("leftColliderDown", &MatchItManager::leftColliderDown)
        .Field("rightColliderDown", &MatchItManager::rightColliderDown)
        .Field("pausePopupPanel", &MatchItManager::pausePopupPanel)
        .Op("StartGame", &MatchItManager::StartGame)
        .Op("SetLevel", &MatchItManager::SetLevel)
        .Op("RandomizeOfferedSpritesAndDivideToUpperAndLowerTracks",
            &MatchItManager::RandomizeOfferedSpritesAndDivideToUpperAndLowerTracks)
        .Op("PauseGame", &MatchItManager::PauseGame)
        .Op("UnpauseGame", &MatchItManager::UnpauseGame)
        .Check(&MatchItManager::Check);
    // Matters for a picture the manager did not make: on those it instantiates from its template,
    // the first deal overwrites goLeft with false for the upper track and true for the lower. The
    // dragging and overlap members are left out because they are run state, reset at every deal.
    r.Add<MatchiItItem>("MatchiItItem").Field("goLeft", &MatchiItItem::goLeft);
    // There is no field for matched, because SetLevel clears it on the targets at the start of a
    // level and a successful drop sets it.
    r.Add<MatchItMissionItem>("MatchItMissionItem");
}

}  // namespace arcade
