/*
 * Helpers that switch particles, reset the items bar and search the object tree. Missing objects
 * are tolerated: the helpers then do nothing or return null or false. Particle calls go through
 * EachEmitter, and searches on the patient start from OwnPatient.
 */
#include "tools/tool_util.hpp"

#include <functional>

namespace tools {

namespace {
void EachEmitter(eng::Object* o, const std::function<void(eng::ParticleEmitter&)>& fn) {
    if (!o) return;
    for (auto* e : o->GetAll<eng::ParticleEmitter>()) fn(*e);
    for (eng::Object* c : o->children()) EachEmitter(c, fn);
}
}  // namespace

void PlayParticles(eng::Object* o) {
    EachEmitter(o, [](eng::ParticleEmitter& e) { e.Play(); });
}

void StopParticles(eng::Object* o) {
    EachEmitter(o, [](eng::ParticleEmitter& e) { e.Stop(); });
}

// True as soon as one emitter in the tree is emitting.
bool ParticlesPlaying(eng::Object* o) {
    bool any = false;
    EachEmitter(o, [&](eng::ParticleEmitter& e) { any = any || e.isEmitting(); });
    return any;
}

void SparkleAt(eng::Object* sparkle, eng::Vec3 at, bool play) {
    if (!sparkle) return;
    // Moved before playing, so the effect starts at the new point.
    sparkle->SetPosition({at.x, at.y, sparkle->position().z});
    if (play) PlayParticles(sparkle);
    else StopParticles(sparkle);
}

void ShowEmptyItemsBar(WardLink& ward) {
    eng::Object* bar = ward.itemsProgressbar();
    if (!bar) return;
    bar->SetActive(true);
    if (auto* img = ImageOf(bar)) img->SetFill(0);
}

eng::Image* ItemsBarFill(WardLink& ward) { return FirstChildImage(ward.itemsProgressbar()); }

// Starts at the parent, so the tool itself never counts.
eng::Object* OwnPatient(const eng::Object& tool) {
    for (eng::Object* o = tool.parent(); o; o = o->parent())
        if (o->GetByTypeName("Patient") || o->name() == "Patient") return o;
    return nullptr;
}

std::vector<eng::Object*> Descendants(eng::Object& root) {
    std::vector<eng::Object*> out;
    std::vector<eng::Object*> stack{&root};
    while (!stack.empty()) {
        eng::Object* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        auto kids = o->children();
        // Pushed in reverse so the first child is popped first: a root with A (holding a) and B
        // gives root, A, a, B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

eng::Object* FindOnOwnPatient(const eng::Object& tool, const std::string& name) {
    eng::Object* p = OwnPatient(tool);
    return p ? p->FindDescendant(name) : nullptr;
}

}  // namespace tools
