// Voices timed by the game's clock alone, for an output that tells the game nothing back (no device
// at all, or the page's WebAudio): each plays for its clip's length from its start, a looping one
// until it is stopped.
#pragma once
#include <climits>
#include <cmath>
#include <map>
#include <string>

namespace plat {

class VoiceClock {
public:
    struct Voice {
        std::string clip;
        double start = 0;
        double length = 0;
        float volume = 1;
        bool loop = false;
    };

    // A new voice's number: never 0 (no voice), wrapping past the top of int.
    int Start(std::string clip, double length, float volume, bool loop) {
        const int id = next_;
        next_ = next_ == INT_MAX ? 1 : next_ + 1;
        voices_[id] = Voice{std::move(clip), now_, length, volume, loop};
        return id;
    }
    Voice* Find(int id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : &it->second;
    }
    const Voice* Find(int id) const { return const_cast<VoiceClock*>(this)->Find(id); }
    bool Stop(int id) { return voices_.erase(id) > 0; }
    void StopAll() { voices_.clear(); }
    bool IsPlaying(int id) const {
        const Voice* v = Find(id);
        return v && (v->loop || now_ - v->start < v->length);
    }
    // Voices that came to their end are forgotten; a step that is not a finite forward one changes
    // nothing.
    void Advance(double seconds) {
        if (!std::isfinite(seconds) || seconds <= 0) return;
        now_ += seconds;
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (!it->second.loop && now_ - it->second.start >= it->second.length)
                it = voices_.erase(it);
            else
                ++it;
        }
    }
    double now() const { return now_; }

private:
    std::map<int, Voice> voices_;
    double now_ = 0;
    int next_ = 1;
};

}  // namespace plat
