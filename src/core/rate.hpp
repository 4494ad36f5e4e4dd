// The rate prompt of the main menu: lights the chosen stars, sends four- and five-star ratings to
// the store page through the grown-ups' gate, remembers that the player answered, and closes itself.
// However it closes (its close button, the back key, the decline button), it counts as answered.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace core {

class Rate : public eng::Component {
public:
    std::string rateURL;

    void OnCreate() override;
    void OnStart() override;
    void RateClicked(int number);
    void NoThanks();
    void ShowRateMenu();
    void HideRateMenu(eng::Object* menu);

    std::vector<std::string> Check() const;

private:
    eng::Sequence ActivateStars(int number);
    void Answered();
    void CloseThisPopUp();
    eng::Object* Star(int i) const;
    bool rateClicked = false;
    bool gateDone_ = false;
};

void RegisterRateTypes();

}  // namespace core
