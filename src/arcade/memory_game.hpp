// The memory game: boards of face-down cards in pairs against the clock. Turning two equal cards
// finds a pair; a finished board deals the next, larger one and adds time. MemoryGameManager deals
// and scores; CardScript turns one card.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Animator;
class SpriteRenderer;
class Text;
class World;
}

namespace arcade {

class CardScript;

class MemoryGameManager : public eng::Component {
public:
    // What the whole game shares, one per world.
    struct Shared {
        std::vector<eng::Ref<CardScript>> clickedCards;  // face up and not yet judged
        int hits = 0;          // pairs found on the board on the table
        int pairs = 0;         // pairs found in this game
        int levelsPassed = 0;  // boards completed
        bool gamePaused = true;
        int currentLevel = 1;  // the board the next deal builds, 1..10
        eng::Ref<MemoryGameManager> memoryGameManager;
    };
    static Shared& shared(eng::World& world);
    static MemoryGameManager* instance(eng::World& world);

    struct Board {
        int pairs, columns, rows;
    };
    // Board k (1..10) of the game.
    static Board BoardFor(int k);

    std::vector<eng::Ref<CardScript>> cards;
    std::vector<std::string> cardBacks;
    std::vector<std::string> listOfAllSprites;
    std::vector<std::string> selectedSprites;
    std::vector<int> randomizedIndices;
    std::string backImage;
    float distanceBetweenCards = 1.4f;
    float timeForLevelCompleted = 0;
    eng::Ref<eng::Text> pointsText;
    int pointsForPair = 0;
    int pointsForCompletedLevel = 0;
    float startingTime = 0;
    eng::Ref<eng::Object> menuManager;
    eng::Ref<eng::Object> gameOverPopupPanel;
    eng::Ref<eng::Object> pausePopupPanel;

    void OnCreate() override;
    void OnFrame() override;
    void OnPause() override;

    void StartGame();
    void PauseGame();
    void UnpauseGame(float delay);
    void SetAppropriateLevel();
    void FinishedGame();
    void SelectSpritesForGame();
    void RandomizeIndices();
    void SetSpritesAndIndicesToCards();
    void TurnAllCardsToBack();

    int score() const;
    // Pairs of the board on the table (0 before the first deal).
    int pairsOnTable() const { return pairsOnTable_; }
    // Judges the two turned cards (started by the second one).
    void StartCheck();

    std::vector<std::string> Check() const;

private:
    eng::Sequence Deal();
    eng::Sequence CheckCards(eng::Ref<CardScript> a, eng::Ref<CardScript> b);
    eng::Sequence Unpause(float delay);
    void ShowScore();
    int pairsOnTable_ = 0;
    int checks_ = 0;
};

class CardScript : public eng::Component {
public:
    std::string image;   // this card's face
    bool done = false;   // its pair has been found
    bool turned = false; // face up
    int index = 0;       // image index; equal indices match

    void OnStart() override;
    void OnPointerPress(const eng::PointerEvent&) override;

    // Called by the card's animation events.
    void TurnToImage();
    void TurnToBack();
    void Paired();

    void ShowSprite(const std::string& sprite);
    void PlayState(const std::string& state);
    std::string shownSprite() const;

    std::vector<std::string> Check() const;

private:
    eng::Ref<eng::Animator> animator_;
};

}  // namespace arcade
