// Particle emitters: small sprites (or soft round dots) thrown out from the object's position, moving
// under a constant gravity, growing or shrinking and fading over their lifetime. Particles live in the
// emitter's local space, so the same emitter works in the world (world units) and on a canvas
// (canvas units), and follows its object. Simulated in OnAnimate (frame phase 5) with the world's
// seeded Random.
#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace eng {

class ParticleEmitter : public Component {
public:
    float rate = 10;         // particles per second while emitting
    int burst = 0;           // particles at once on Play (and at the start of every loop)
    float lifetime = 1;      // seconds
    float speedMin = 1;      // local units per second, picked at random in [min, max]
    float speedMax = 2;
    float direction = 90;    // degrees, counter-clockwise from +x; 90 is up
    float spread = 30;       // full width of the cone of directions, degrees; 360 all round
    float radius = 0;        // particles start at random within this distance of the centre
    float sizeStart = 0.2f;  // local units, across
    float sizeEnd = 0.0f;
    Color startColor;
    bool fadeOut = true;     // alpha falls to zero over the lifetime
    Vec2 gravity{0, 0};      // local units per second squared
    std::string sprite;      // empty: a soft round dot
    bool looping = true;
    float duration = 1;      // seconds of emission per loop (or in all, when not looping)
    bool playOnAwake = true;
    int maxParticles = 500;  // live at once; never more than kParticleLimit whatever a scene says
    static constexpr int kParticleLimit = 10000;

    struct Particle {
        Vec2 pos;
        Vec2 vel;
        float age = 0;
        float life = 1;
        Color color;
    };

    void OnEnable() override;
    void OnDisable() override;
    void OnAnimate(float dt) override;
    int sortingOrder() const override { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // Starts emitting from the beginning (emits the burst at once). Live particles are kept.
    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes every live particle.
    void Clear() { particles_.clear(); }
    // True while emitting or while particles remain.
    bool IsPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Size and colour of a particle now.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

private:
    friend void RegisterParticleTypes();
    void Emit(int count);
    int sortingOrder_ = 0;
    bool emitting_ = false;
    float elapsed_ = 0;
    float accumulator_ = 0;
    std::vector<Particle> particles_;
};

void RegisterParticleTypes();

}  // namespace eng
