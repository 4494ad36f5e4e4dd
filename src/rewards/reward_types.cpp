/*
 * Registers the countdown reward's component types and the daily-visit panel's component types
 * together.
 */
#include "rewards/reward_types.hpp"

#include "rewards/daily_rewards.hpp"
#include "rewards/time_reward.hpp"

namespace rewards {

void RegisterRewardTypes() {
    RegisterTimeRewardTypes();
    RegisterDailyRewardTypes();
}

}  // namespace rewards
