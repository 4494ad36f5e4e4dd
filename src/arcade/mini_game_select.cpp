/*
 * Small scene components that load a game by name, turn the back key into button clicks, keep the
 * music going and copy the score into the game-over text.
 */
#include "arcade/mini_game_select.hpp"

#include "arcade/arcade_util.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "platform/log.hpp"

namespace arcade {

void PlayMiniGame::ActivateMiniGame(const std::string& sceneName) {
    if (!world().LoadScene(sceneName)) world().log().Error("PlayMiniGame: no scene \"" + sceneName + "\"");
}

void ArcadeBackKey::OnFrame() {
    if (!world().input().backPressed()) return;
    if (!PopUpOpen(world())) {
        if (eng::Button* b = backButton.get()) b->Click();
    } else if (PopUpFullyOpen(world())) {
        // A pop-up that is still opening gets no click, and neither does a resume button that is
        // not clickable at the moment.
        if (eng::Button* r = resumeButton.get(); r && r->IsClickable()) r->Click();
    }
}

std::vector<std::string> ArcadeBackKey::Check() const {
    if (!backButton) return {"field \"backButton\": not set"};
    return {};
}

void ArcadeMusic::OnStart() {
    // Played straight on the source, as the sound player's scene rule does: with music switched off
    // the track runs muted.
    SM* sm = SM::Instance(world());
    eng::AudioSource* music = sm ? sm->gameplayMusic.get() : nullptr;
    // Music already running is left alone, so it does not restart from the beginning.
    if (music && !music->IsPlaying()) music->Play();
}

void GameOverScore::OnEnable() {
    auto* own = object().Get<eng::Text>();
    // The text is copied once per enabling; later score changes do not reach it.
    if (own && scoreText) own->SetText(scoreText->text);
}

std::vector<std::string> GameOverScore::Check() const {
    std::vector<std::string> out;
    if (!object().Get<eng::Text>()) out.push_back("needs a Text on its own object");
    if (!scoreText) out.push_back("field \"scoreText\": not set");
    return out;
}

}  // namespace arcade
