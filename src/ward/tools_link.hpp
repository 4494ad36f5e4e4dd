// The live ward's side of the ward link: what the tools, panels and treatment games see of it.
#pragma once
#include <memory>

namespace tools {
class WardLink;
}

namespace ward {

class LevelManager;

// A link that answers for this ward while it lives (and for nothing once it is gone).
std::unique_ptr<tools::WardLink> MakeWardLink(LevelManager& ward);

}  // namespace ward
