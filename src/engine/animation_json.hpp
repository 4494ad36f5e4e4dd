// Animation controllers as JSON (the document described in engine/animation.hpp), for the loader
// and for tests that write controllers inline.
#pragma once
#include <memory>
#include <string>

#include "engine/animation.hpp"
#include "engine/registry_json.hpp"

namespace eng {

// Nullptr and a message naming the state, track or event and the field on bad data.
std::shared_ptr<AnimController> AnimControllerFromJson(const Json& j, std::string& err);
Json AnimControllerToJson(const AnimController& c);

}  // namespace eng
