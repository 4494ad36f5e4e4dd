/*
 * Exercises particle emitters through the simulated world: the tests set an emitter's fields, call
 * Play, step fixed frames, then read back the live particles or the draw commands made from them.
 * Emitters are stopped on creation, so the fields must be set before Play, which spawns the burst
 * at once without waiting for a frame. Expected numbers follow from 60 frames a second and, on the
 * canvas, from two canvas units to a pixel. The drawing tests pass the same world to BuildDrawList
 * and check geometry, colour and sorting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/draw.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "test_world.hpp"

namespace {

using eng::Object;
using eng::ParticleEmitter;
using eng::Vec2;

struct Rig : coretest::TestWorld {
    // Runs again for each test, since each builds its own Rig, and comes before Emitter adds the
    // component.
    Rig() { eng::RegisterParticleTypes(); }
    // An emitter that does not start by itself, so a test sets it up first.
    ParticleEmitter& Emitter(Object* parent = nullptr) {
        Object& o = world.Create("Sparks", parent);
        auto& e = o.Add<ParticleEmitter>();
        e.Stop();
        return e;
    }
    void Frames(int n) { Step(n); }
};

TEST(Particles, BurstAtOnceThenGoneAfterTheirLifetime) {
    Rig r;
    auto& e = r.Emitter();
    e.rate = 0;
    e.burst = 12;
    e.looping = false;
    // With no looping and a duration of zero, emission is over once the burst is out, so what
    // remains of IsPlaying rests on the live particles alone.
    e.duration = 0;
    e.lifetime = 0.5f;
    EXPECT_FALSE(e.IsPlaying());
    e.Play();
    EXPECT_EQ(e.particles().size(), 12u);
    EXPECT_TRUE(e.IsPlaying());
    r.Frames(27);  // 0.45 s
    EXPECT_EQ(e.particles().size(), 12u);
    EXPECT_FALSE(e.isEmitting());
    EXPECT_TRUE(e.IsPlaying()) << "still playing while particles live";
    r.Frames(6);  // 0.55 s
    EXPECT_TRUE(e.particles().empty());
    EXPECT_FALSE(e.IsPlaying());
}

TEST(Particles, RateOverTheDurationAndBurstsEveryLoop) {
    Rig r;
    auto& once = r.Emitter();
    once.rate = 30;
    // Ten seconds outlasts the test, so no particle dies and the count equals the number emitted:
    // 30 a second for 0.5 s is 15, give or take one at the frame boundary. The 60 frames run a
    // full second to show that emission ended halfway.
    once.lifetime = 10;
    once.looping = false;
    once.duration = 0.5f;
    once.Play();
    r.Frames(60);
    EXPECT_NEAR(double(once.particles().size()), 15, 1);
    EXPECT_FALSE(once.isEmitting());

    auto& looped = r.Emitter();
    looped.rate = 0;
    looped.burst = 5;
    looped.lifetime = 10;
    looped.duration = 0.5f;
    looped.Play();
    r.Frames(45);  // bursts at 0, 0.5
    EXPECT_EQ(looped.particles().size(), 10u);
    looped.Stop();
    // This carries the clock from 0.75 s to 1.5 s, past the 1.0 s mark where a third burst would
    // have made 15.
    r.Frames(45);
    EXPECT_EQ(looped.particles().size(), 10u) << "stopping lets live particles be";
    EXPECT_TRUE(looped.IsPlaying());
    looped.Clear();
    EXPECT_FALSE(looped.IsPlaying());

    auto& capped = r.Emitter();
    capped.burst = 1000;
    capped.maxParticles = 50;
    capped.Play();
    // Play itself applies the cap: the burst of 1000 stops at 50 before a frame has run.
    EXPECT_EQ(capped.particles().size(), 50u);
    capped.object().SetActive(false);  // going inactive clears
    EXPECT_TRUE(capped.particles().empty());
}

TEST(Particles, DirectionsSpeedsAndGravity) {
    Rig r;
    auto& e = r.Emitter();
    e.rate = 0;
    e.burst = 200;
    e.lifetime = 5;
    e.direction = 90;
    // The spread is the full width of the cone, centred on the direction: 90 plus or minus 30
    // gives 60 to 120 degrees.
    e.spread = 60;
    e.speedMin = 1;
    e.speedMax = 3;
    e.Play();
    float lo = 1e9f, hi = -1e9f;
    for (auto& p : e.particles()) {
        float speed = p.vel.length();
        float angle = std::atan2(p.vel.y, p.vel.x) / eng::kDegToRad;
        EXPECT_GE(speed, 1 - 1e-4);
        EXPECT_LE(speed, 3 + 1e-4);
        EXPECT_GE(angle, 60 - 1e-3);
        EXPECT_LE(angle, 120 + 1e-3);
        lo = std::min(lo, angle), hi = std::max(hi, angle);
    }
    // With 200 samples over 60 degrees, an even spread all but surely puts some in the outer 5
    // degrees on both sides.
    EXPECT_LT(lo, 65);  // the whole cone is used
    EXPECT_GT(hi, 115);

    auto& thrown = r.Emitter();
    thrown.rate = 0;
    thrown.burst = 1;
    thrown.lifetime = 5;
    thrown.direction = 0;
    thrown.spread = 0;
    // Equal bounds and no spread take the randomness out, so the path can be worked out: after 0.5
    // s, x is 2 * 0.5 = 1, y is -10 * 0.25 / 2 = -1.25 and the vertical speed is -5.
    thrown.speedMin = thrown.speedMax = 2;
    thrown.gravity = {0, -10};
    thrown.Play();
    r.Frames(30);
    ASSERT_EQ(thrown.particles().size(), 1u);
    const auto& p = thrown.particles()[0];
    EXPECT_NEAR(p.pos.x, 1.0, 1e-3);
    // Stepping 30 frames gives about -1.29 or -1.21, depending on whether speed or position is
    // updated first; both are 0.042 off and fit the tolerance.
    EXPECT_NEAR(p.pos.y, -1.25, 0.06);  // half g t squared, to the step's accuracy
    EXPECT_NEAR(p.vel.y, -5, 1e-3);
}

TEST(Particles, SizeAndFadeOverLifeAndDrawnWhereTheEmitterIs) {
    Rig r;
    Object& canvas = r.world.Create("Canvas");
    canvas.Add<eng::Canvas>();
    Object& spot = r.world.Create("Spot", &canvas);
    spot.rect().anchoredPosition = {200, 0};  // 100 pixels right of the centre
    auto& e = r.Emitter(&spot);
    e.rate = 0;
    e.burst = 1;
    e.lifetime = 1;
    e.speedMin = e.speedMax = 0;
    e.sizeStart = 40;  // canvas units: 20 pixels across
    e.sizeEnd = 0;
    e.startColor = {1, 0.5f, 0, 1};
    e.Play();
    // Half of the one second life: the size is halfway from 40 to 0, and alpha has dropped to 0.5
    // while green keeps its starting value.
    r.Frames(30);
    ASSERT_EQ(e.particles().size(), 1u);
    const auto& p = e.particles()[0];
    EXPECT_NEAR(e.SizeOf(p), 20, 0.01);
    EXPECT_NEAR(e.ColorOf(p).a, 0.5, 0.01);
    EXPECT_FLOAT_EQ(e.ColorOf(p).g, 0.5f);

    r.world.LayoutCanvases();
    eng::DrawList list;
    eng::BuildDrawList(r.world, list, nullptr);
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& dot = list.commands[0].tris;
    EXPECT_TRUE(dot.sprite.empty());
    ASSERT_FALSE(dot.vertices.empty());
    ASSERT_EQ(dot.vertices.size() % 3, 0u);
    // A soft dot 10 pixels across now, solid in the middle, clear at the rim.
    float maxR = 0;
    for (auto& v : dot.vertices) {
        // The canvas centre is at 270, 480, and 200 units to the right are 100 pixels, hence 370.
        // The size of 20 units is 10 pixels across, so the rim lies 5 pixels out.
        float d = eng::Distance(v.pos, Vec2{370, 480});
        maxR = std::max(maxR, d);
        if (d > 4.99f) {
            EXPECT_FLOAT_EQ(v.color.a, 0);
        }
        if (d < 0.01f) {
            EXPECT_NEAR(v.color.a, 0.5, 0.01);
        }
    }
    EXPECT_NEAR(maxR, 5, 0.01);

    e.sprite = "spark";
    // The same list is passed again and still ends up with one command, so building replaces the
    // old contents. A sprite particle is a quad of two triangles, six vertices, instead of the
    // soft dot.
    eng::BuildDrawList(r.world, list, nullptr);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].tris.sprite, "spark");
    EXPECT_EQ(list.commands[0].tris.vertices.size(), 6u);
    // Taken from the starting size, 40 units or 20 pixels, although the particle is only 10 pixels
    // across by now, so the raster size need not change as it shrinks.
    EXPECT_EQ(list.commands[0].tris.rasterW, 20);  // the largest it gets
}

TEST(Particles, WorldEmittersSortWithWorldSprites) {
    Rig r;
    eng::RegisterSpriteTypes();
    Object& back = r.world.Create("Back");
    back.Add<eng::SpriteRenderer>().sprite = "back";
    Object& front = r.world.Create("Front");
    auto& fs = front.Add<eng::SpriteRenderer>();
    fs.sprite = "front";
    fs.SetSortingOrder(2);
    auto& e = r.Emitter();
    e.sprite = "spark";
    e.burst = 3;
    // The emitter is created last, so creation order alone would draw it on top; order 1 puts it
    // between the sprites.
    e.SetSortingOrder(1);
    e.Play();
    eng::DrawList list;
    eng::BuildDrawList(r.world, list, nullptr);
    std::vector<std::string> names;
    for (auto& c : list.commands) names.push_back(c.tris.sprite);
    EXPECT_EQ(names, (std::vector<std::string>{"back", "spark", "front"}));
    // Three particles of six vertices each share one command.
    EXPECT_EQ(list.commands[1].tris.vertices.size(), 18u);
}

}  // namespace
