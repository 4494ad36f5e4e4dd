/*
 * Spawns, ages and moves particles for one emitter. Play resets the clock and the fractional
 * count, then fires the burst; from then on OnAnimate first ages and moves the live particles,
 * then turns elapsed time into new ones. Emit is the one place that adds to particles_, so the cap
 * is kept there. Stop ends emission only, and live particles still need OnAnimate to expire.
 */
#include "engine/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace eng {

void ParticleEmitter::OnEnable() {
    if (playOnAwake) Play();
}

// Unlike Stop, this drops the live particles too; without playOnAwake, enabling again leaves the
// emitter idle until Play.
void ParticleEmitter::OnDisable() {
    emitting_ = false;
    particles_.clear();
}

void ParticleEmitter::Play() {
    emitting_ = true;
    elapsed_ = 0;
    accumulator_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleEmitter::Stop() {
    emitting_ = false;
    accumulator_ = 0;
}

// Particles beyond the room under the cap are dropped, not queued. If maxParticles falls below the
// live count, room is negative and the loop adds nothing. The negated test also refuses a NaN
// lifetime.
void ParticleEmitter::Emit(int count) {
    if (count <= 0 || !(lifetime > 0)) return;
    int room = std::clamp(maxParticles, 0, kParticleLimit) - int(particles_.size());
    count = std::min(count, room);
    Random& rnd = world().effectsRandom();
    for (int i = 0; i < count; ++i) {
        Particle p;
        // Direction 90 with spread 30 gives 75 to 105. Each particle takes two draws, or four with
        // a radius, so reordering them changes what a seed produces.
        float angle = direction + rnd.Range(-spread * 0.5f, spread * 0.5f);
        float speed = rnd.Range(speedMin, speedMax);
        p.vel = Rotate({speed, 0}, angle);
        // A draw of 0.25 gives half the radius, the circle that holds a quarter of the area.
        if (radius > 0) {
            // Uniform over the disc, not bunched at the centre.
            float r = radius * std::sqrt(rnd.Value());
            p.pos = Rotate({r, 0}, rnd.Range(0.0f, 360.0f));
        }
        p.life = lifetime;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleEmitter::OnAnimate(float dt) {
    if (!(dt > 0)) return;
    // One pass: age, drop the dead (the rest keep their order) and move the living.
    const Vec2 pull = gravity * dt;
    // kept never passes i, so a survivor only overwrites a slot already read.
    size_t kept = 0;
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        p.vel = p.vel + pull;
        p.pos = p.pos + p.vel * dt;
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);
    if (!emitting_) return;
    float emitTime = dt;
    elapsed_ += dt;
    if (!looping && elapsed_ >= duration) {
        // Only the part of the frame before the end counts: duration 1, elapsed 1.05 and dt 0.1
        // leave 0.05 seconds of emission.
        emitTime = std::max(0.0f, dt - (elapsed_ - duration));
        emitting_ = false;
    }
    if (rate > 0) accumulator_ += rate * emitTime;
    // The fraction carries over: at rate 10 and dt 0.25, 2.5 emits two and keeps 0.5. The cap
    // keeps the cast within int.
    int n = int(std::min(accumulator_, 1e6f));
    accumulator_ -= float(n);
    Emit(n);
    // A long frame may cross several loops: duration 1 and elapsed 2.5 fire two bursts and leave
    // 0.5. A zero duration would never finish.
    if (looping && duration > 0)
        while (elapsed_ >= duration) {
            elapsed_ -= duration;
            if (burst > 0) Emit(burst);
        }
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    // A zero life counts as fully aged, which avoids dividing by zero.
    float t = p.life > 0 ? p.age / p.life : 1;
    return std::max(0.0f, Lerp(sizeStart, sizeEnd, t));
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    Color c = p.color;
    if (fadeOut) c.a *= 1 - Clamp01(p.life > 0 ? p.age / p.life : 1);
    return c;
}

void RegisterParticleTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::Global()
        .Add<ParticleEmitter>("ParticleEmitter")
        .Field("rate", &ParticleEmitter::rate)
        .Field("burst", &ParticleEmitter::burst)
        .Field("lifetime", &ParticleEmitter::lifetime)
        .Field("speedMin", &ParticleEmitter::speedMin)
        .Field("speedMax", &ParticleEmitter::speedMax)
        .Field("direction", &ParticleEmitter::direction)
        .Field("spread", &ParticleEmitter::spread)
        .Field("radius", &ParticleEmitter::radius)
        .Field("sizeStart", &ParticleEmitter::sizeStart)
        .Field("sizeEnd", &ParticleEmitter::sizeEnd)
        .Field("startColor", &ParticleEmitter::startColor)
        .Field("fadeOut", &ParticleEmitter::fadeOut)
        .Field("gravity", &ParticleEmitter::gravity)
        .Field("sprite", &ParticleEmitter::sprite)
        .Field("looping", &ParticleEmitter::looping)
        .Field("duration", &ParticleEmitter::duration)
        .Field("playOnAwake", &ParticleEmitter::playOnAwake)
        .Field("maxParticles", &ParticleEmitter::maxParticles)
        .Field("sortingOrder", &ParticleEmitter::sortingOrder_)
        .Op("Play", &ParticleEmitter::Play)
        .Op("Stop", &ParticleEmitter::Stop)
        .Op("Clear", &ParticleEmitter::Clear)
        .Op("SetSortingOrder", &ParticleEmitter::SetSortingOrder);
}

}  // namespace eng
