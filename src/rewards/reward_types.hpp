// The countdown reward and the daily-visit panel.
#pragma once

namespace rewards {

void RegisterRewardTypes();

}  // namespace rewards
