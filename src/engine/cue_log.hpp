// The sound cues a run has asked for, by method name, for scripted checks and tests. It stays the
// same size however long the game runs: a count and a last place per cue name (a fixed set) and a
// short ring of the latest cues for messages.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class CueLog {
public:
    static constexpr size_t kRecent = 64;

    void push_back(std::string_view cue) {
        ++total_;
        auto it = names_.find(cue);
        if (it == names_.end()) it = names_.emplace(std::string(cue), Seen{}).first;
        it->second.count++;
        it->second.last = total_;
        Slot& s = ring_[size_t(total_ % kRecent)];
        s.name.assign(cue);
        s.number = total_;
    }
    // Cues so far; a cue's number is its place in that count, from 1.
    uint64_t total() const { return total_; }
    bool empty() const { return total_ == 0; }
    uint64_t Count(std::string_view cue) const {
        auto it = names_.find(cue);
        return it == names_.end() ? 0 : it->second.count;
    }
    // True when the cue was asked for after the first `after` cues.
    bool PlayedSince(std::string_view cue, uint64_t after) const {
        auto it = names_.find(cue);
        return it != names_.end() && it->second.last > after;
    }
    // The earliest of the cues after the first `after` that the ring still holds, oldest first.
    std::vector<std::string> Since(uint64_t after, size_t most) const {
        std::vector<std::string> out;
        uint64_t from = std::max(after, total_ > kRecent ? total_ - kRecent : 0) + 1;
        for (uint64_t n = from; n <= total_ && out.size() < most; ++n) out.push_back(ring_[size_t(n % kRecent)].name);
        return out;
    }

private:
    struct Seen {
        uint64_t count = 0, last = 0;
    };
    struct Slot {
        std::string name;
        uint64_t number = 0;
    };
    std::map<std::string, Seen, std::less<>> names_;
    std::array<Slot, kRecent> ring_{};
    uint64_t total_ = 0;
};

}  // namespace eng
