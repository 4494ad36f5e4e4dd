// The ways in and out of the arcade: the select screen's game buttons, the back key that does what
// the scene's on-screen back button does, and the game-over pop-up's copy of the score.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace eng {
class Text;
class Button;
}

namespace arcade {

class PlayMiniGame : public eng::Component {
public:
    // Loads the named scene at once (no loading screen).
    void ActivateMiniGame(const std::string& sceneName);
};

// The device back key with no pop-up open clicks backButton, so the key and the button always lead
// to the same place (a game to the select screen, the select screen to the main menu). With a
// pop-up open the menu manager closes it; when that pop-up is the pause pop-up the key also clicks
// its resume button, since a game closed out of its pause would otherwise stay frozen for good.
class ArcadeBackKey : public eng::Component {
public:
    eng::Ref<eng::Button> backButton;
    eng::Ref<eng::Button> resumeButton;  // on the pause pop-up; none on the select screen
    void OnFrame() override;
    std::vector<std::string> Check() const;
};

// The sound player starts the gameplay music on the select screen and stops it on every other
// scene; a game scene carries this to keep that music going while the child plays.
class ArcadeMusic : public eng::Component {
public:
    void OnStart() override;
};

// Shows the game's score on the game-over pop-up: copies the score label when the pop-up opens.
class GameOverScore : public eng::Component {
public:
    eng::Ref<eng::Text> scoreText;
    void OnEnable() override;
    std::vector<std::string> Check() const;
};

}  // namespace arcade
