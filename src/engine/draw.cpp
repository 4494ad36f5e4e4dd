#include "engine/draw.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/ui.hpp"
#include "engine/view.hpp"
#include "engine/world.hpp"
#include "platform/asset_paths.hpp"


namespace eng {

namespace {

void PushQuad(DrawTriangles& t, const Vec2 p[4], const Vec2 uv[4], Color c) {
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) t.vertices.push_back({p[i], uv[i], c});
}

Rect BoundsOf(const Vec2* p, size_t n) {
    Vec2 lo = p[0], hi = p[0];
    for (size_t i = 1; i < n; ++i) {
        lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y)};
        hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Whether something covering box can show through the clip at all.
bool Visible(const std::optional<Rect>& clip, const Rect& box) {
    if (!clip) return true;
    return clip->w > 0 && clip->h > 0 && box.x <= clip->x + clip->w && clip->x <= box.x + box.w &&
           box.y <= clip->y + clip->h && clip->y <= box.y + box.h;
}

// The pixel size a sprite is rasterised at; bounded so a runaway scale cannot ask for a huge bitmap.
int RasterSize(float px) {
    if (!(px > 1)) return 1;
    return int(std::lround(std::min(px, 4096.0f)));
}

class Builder {
public:
    Builder(World& world, DrawList& out, const SpriteSizes* sizes)
        : world_(world), out_(out), sizes_(sizes), height_(float(world.screenHeight())) {}

    void Run();

private:
    Vec2 Screen(Vec3 p) const {
        Vec2 s = world_.WorldToScreen(p);
        return {s.x, height_ - s.y};
    }
    Rect ScreenBox(const Object& o) const {
        Vec3 c[4];
        o.WorldCorners(c);
        Vec2 q[4] = {Screen(c[0]), Screen(c[1]), Screen(c[2]), Screen(c[3])};
        return BoundsOf(q, 4);
    }
    void DrawComponents(const Object& o, float alpha, const std::optional<Rect>& clip);
    void DrawImage(const Image& img, float alpha, const std::optional<Rect>& clip);
    void ExtendEdges(const Image& img, const Affine& m, const Rect& whole, const Rect& r, int rw, int rh, Color color,
                     const std::optional<Rect>& clip);
    void DrawLabel(const Text& t, float alpha, const std::optional<Rect>& clip);
    void DrawSprite(const SpriteRenderer& s, float alpha, const std::optional<Rect>& clip);
    void DrawParticles(const ParticleEmitter& e, float alpha, const std::optional<Rect>& clip);
    void WalkCanvas(const Object& o, float alpha, std::optional<Rect> clip, bool root);
    void SidePanels();

    World& world_;
    DrawList& out_;
    const SpriteSizes* sizes_;
    float height_;
    std::vector<Vec2> fill_;
};

void Builder::DrawImage(const Image& img, float alpha, const std::optional<Rect>& clip) {
    const Object& o = img.object();
    Color color = img.color * img.tint;
    color.a *= alpha;
    if (!(color.a > 0)) return;
    Rect r = o.localRect();
    if (!(std::fabs(r.w) > 0 && std::fabs(r.h) > 0)) return;
    const Rect whole = r;
    if (img.preserveAspect && sizes_ && !img.sprite.empty()) {
        std::optional<Vec2> natural = sizes_->Size(img.sprite);
        if (natural && natural->x > 0 && natural->y > 0) {
            // Shrink one side to the sprite's aspect, keeping the pivot where it was.
            Vec2 pv = o.rectOrNull() ? o.rectOrNull()->pivot : Vec2{0.5f, 0.5f};
            float aspect = natural->x / natural->y;
            if (std::fabs(r.w / r.h) > aspect) {
                float w = std::copysign(std::fabs(r.h) * aspect, r.w);
                r.x += (r.w - w) * pv.x;
                r.w = w;
            } else {
                float h = std::copysign(std::fabs(r.w) / aspect, r.h);
                r.y += (r.h - h) * pv.y;
                r.h = h;
            }
        }
    }
    Affine m = o.localToWorld();
    // Screen corners: bottom-left, top-left, top-right, bottom-right of the (unfilled) rectangle.
    Vec2 q[4] = {Screen(m.apply({r.x, r.y, 0})), Screen(m.apply({r.x, r.y + r.h, 0})),
                 Screen(m.apply({r.x + r.w, r.y + r.h, 0})), Screen(m.apply({r.x + r.w, r.y, 0}))};
    if (!Visible(clip, BoundsOf(q, 4))) return;
    float amount = img.fillMethod == FillMethod::None ? 1.0f : img.fillAmount;
    FillTriangles(img.fillMethod, amount, img.fillOrigin, img.fillClockwise, fill_);
    if (fill_.empty()) return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.tris.sprite = img.sprite;
    cmd.tris.rasterW = RasterSize(Distance(q[0], q[3]));
    cmd.tris.rasterH = RasterSize(Distance(q[0], q[1]));
    cmd.tris.vertices.reserve(fill_.size());
    // The camera is orthographic, so the rectangle maps onto the screen affinely: a point (s, t) of
    // the unit square lands at q0 + s * (q3 - q0) + t * (q1 - q0).
    Vec2 ex = q[3] - q[0], ey = q[1] - q[0];
    for (Vec2 st : fill_)
        cmd.tris.vertices.push_back({q[0] + ex * st.x + ey * st.y, {st.x, 1 - st.y}, color});
    cmd.clip = clip;
    const int rw = cmd.tris.rasterW, rh = cmd.tris.rasterH;
    out_.commands.push_back(std::move(cmd));
    if (img.extendEdges && img.fillMethod == FillMethod::None) ExtendEdges(img, m, whole, r, rw, rh, color, clip);
}

void Builder::ExtendEdges(const Image& img, const Affine& m, const Rect& whole, const Rect& r, int rw, int rh,
                          Color color, const std::optional<Rect>& clip) {
    // One band: local corners x0..x1 by y0..y1 with the sprite's u and v at its corners (bottom-left,
    // top-left, top-right, bottom-right), drawn from the same raster as the sprite itself.
    auto band = [&](float x0, float x1, float y0, float y1, Vec2 uvBL, Vec2 uvTL, Vec2 uvTR, Vec2 uvBR) {
        if (!(x1 - x0 > 0.01f) || !(y1 - y0 > 0.01f)) return;
        Vec2 p[4] = {Screen(m.apply({x0, y0, 0})), Screen(m.apply({x0, y1, 0})), Screen(m.apply({x1, y1, 0})),
                     Screen(m.apply({x1, y0, 0}))};
        if (!Visible(clip, BoundsOf(p, 4))) return;
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Triangles;
        cmd.tris.sprite = img.sprite;
        cmd.tris.rasterW = rw;
        cmd.tris.rasterH = rh;
        const Vec2 uv[4] = {uvBL, uvTL, uvTR, uvBR};
        PushQuad(cmd.tris, p, uv, color);
        cmd.clip = clip;
        out_.commands.push_back(std::move(cmd));
    };
    const float left = r.x - whole.x, right = (whole.x + whole.w) - (r.x + r.w);
    // The first pixel in from each edge is where the sprite's own edge is smoothed; the bands start
    // a pixel in, so no seam shows. Mirrored at the sides: a point d to the left of the sprite
    // shows the sprite d in from its edge (or, repeating, a column one pixel wide drawn on).
    const float u0 = 1.5f / float(std::max(1, rw)), v0 = 1.5f / float(std::max(1, rh));
    const float ul = img.edgesRepeat ? u0 + 1.0f / float(std::max(1, rw)) : std::min(1.0f, u0 + left / r.w);
    const float ur = img.edgesRepeat ? u0 + 1.0f / float(std::max(1, rw)) : std::min(1.0f, u0 + right / r.w);
    band(whole.x, r.x, r.y, r.y + r.h, {ul, 1}, {ul, 0}, {u0, 0}, {u0, 1});
    band(r.x + r.w, whole.x + whole.w, r.y, r.y + r.h, {1 - u0, 1}, {1 - u0, 0}, {1 - ur, 0}, {1 - ur, 1});
    // Where two pieces meet, each smooths its edge against nothing; a thin strip across the seam,
    // its own edges clear of it, hides the line.
    const float ox = 2 * r.w / float(std::max(1, rw)), oy = 2 * r.h / float(std::max(1, rh));
    const float uc = u0 + ox / r.w;  // a column just inside the edge, the same on both sides of it
    if (left > 0) band(r.x - ox, r.x + ox, r.y, r.y + r.h, {u0, 1}, {u0, 0}, {uc, 0}, {uc, 1});
    if (right > 0) band(r.x + r.w - ox, r.x + r.w + ox, r.y, r.y + r.h, {1 - uc, 1}, {1 - uc, 0}, {1 - u0, 0}, {1 - u0, 1});
    // Above and below, a row of pixels near the edge drawn on (a band one pixel tall in the
    // sprite, so the rasteriser has a texture span to step through). The row is taken a little in
    // from the very edge, past any outline that runs along it.
    const float px = 1.0f / float(std::max(1, rh));
    const float vb = 1 - std::max(v0, 0.012f), vt = std::max(v0, 0.012f);
    const float below = r.y - whole.y, above = (whole.y + whole.h) - (r.y + r.h);
    if (below > 0) band(r.x, r.x + r.w, whole.y, r.y + oy, {0, vb}, {0, vb - px}, {1, vb - px}, {1, vb});
    if (above > 0) band(r.x, r.x + r.w, r.y + r.h - oy, whole.y + whole.h, {0, vt + px}, {0, vt}, {1, vt}, {1, vt + px});
}

void Builder::DrawLabel(const Text& t, float alpha, const std::optional<Rect>& clip) {
    if (t.text.empty()) return;
    Color color = t.color;
    color.a *= alpha;
    if (!(color.a > 0)) return;
    const Object& o = t.object();
    Rect box = ScreenBox(o);
    if (!Visible(clip, box)) return;
    // Font size follows the label's own scale (pop-ups that grow in scale their text too).
    Affine m = o.localToWorld();
    float unit = Distance(Screen(m.apply({0, 0, 0})), Screen(m.apply({0, 1, 0})));
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Text;
    cmd.text.text = t.text;
    cmd.text.box = box;
    cmd.text.fontPixels = std::max(0.0f, t.fontSize) * unit;
    cmd.text.color = color;
    cmd.text.align = t.alignment;
    cmd.text.wrap = t.wrap;
    cmd.text.bold = t.bold;
    cmd.clip = clip;
    out_.commands.push_back(std::move(cmd));
}

void Builder::DrawSprite(const SpriteRenderer& s, float alpha, const std::optional<Rect>& clip) {
    Color color = s.color * s.tint;
    color.a *= alpha;
    if (!(color.a > 0)) return;
    Vec3 c[4];
    s.WorldCorners(c);
    Vec2 q[4] = {Screen(c[0]), Screen(c[1]), Screen(c[2]), Screen(c[3])};
    if (!Visible(clip, BoundsOf(q, 4))) return;
    float u0 = s.flipX ? 1.0f : 0.0f, u1 = 1 - u0;
    float vBottom = s.flipY ? 0.0f : 1.0f, vTop = 1 - vBottom;
    Vec2 uv[4] = {{u0, vBottom}, {u0, vTop}, {u1, vTop}, {u1, vBottom}};
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.tris.sprite = s.sprite;
    cmd.tris.rasterW = RasterSize(Distance(q[0], q[3]));
    cmd.tris.rasterH = RasterSize(Distance(q[0], q[1]));
    PushQuad(cmd.tris, q, uv, color);
    cmd.clip = clip;
    out_.commands.push_back(std::move(cmd));
}

void Builder::DrawParticles(const ParticleEmitter& e, float alpha, const std::optional<Rect>& clip) {
    const auto& ps = e.particles();
    if (ps.empty() || !(alpha > 0)) return;
    Affine m = e.object().localToWorld();
    // Local units onto the screen, once per emitter (orthographic, so affine).
    Vec2 o = Screen(m.apply({0, 0, 0}));
    Vec2 ex = Screen(m.apply({1, 0, 0})) - o, ey = Screen(m.apply({0, 1, 0})) - o;
    auto at = [&](Vec2 l) { return o + ex * l.x + ey * l.y; };
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.tris.sprite = e.sprite;
    float px = std::max(e.sizeStart, e.sizeEnd) * std::max(ex.length(), ey.length());
    cmd.tris.rasterW = cmd.tris.rasterH = RasterSize(px);

    // A soft dot: a solid middle and a rim that fades out.
    constexpr int kSegments = 12;
    constexpr float kSolid = 0.45f;
    static const auto kCircle = [] {
        std::vector<Vec2> c;
        for (int i = 0; i <= kSegments; ++i) c.push_back(Rotate({1, 0}, 360.0f * float(i) / kSegments));
        return c;
    }();
    static const Vec2 kUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

    for (const auto& p : ps) {
        float size = e.SizeOf(p);
        Color c = e.ColorOf(p);
        c.a *= alpha;
        if (!(size > 0) || !(c.a > 0)) continue;
        float h = size / 2;
        if (!e.sprite.empty()) {
            Vec2 q[4] = {at(p.pos + Vec2{-h, -h}), at(p.pos + Vec2{-h, h}), at(p.pos + Vec2{h, h}),
                         at(p.pos + Vec2{h, -h})};
            PushQuad(cmd.tris, q, kUv, c);
            continue;
        }
        Color rim = c;
        rim.a = 0;
        Vec2 centre = at(p.pos);
        for (int i = 0; i < kSegments; ++i) {
            Vec2 a = kCircle[size_t(i)], b = kCircle[size_t(i) + 1];
            Vec2 ia = at(p.pos + a * (h * kSolid)), ib = at(p.pos + b * (h * kSolid));
            Vec2 oa = at(p.pos + a * h), ob = at(p.pos + b * h);
            auto& v = cmd.tris.vertices;
            v.push_back({centre, {}, c});
            v.push_back({ia, {}, c});
            v.push_back({ib, {}, c});
            v.push_back({ia, {}, c});
            v.push_back({oa, {}, rim});
            v.push_back({ob, {}, rim});
            v.push_back({ia, {}, c});
            v.push_back({ob, {}, rim});
            v.push_back({ib, {}, c});
        }
    }
    if (cmd.tris.vertices.empty()) return;
    if (clip) {
        std::vector<Vec2> pts;
        pts.reserve(cmd.tris.vertices.size());
        for (auto& v : cmd.tris.vertices) pts.push_back(v.pos);
        if (!Visible(clip, BoundsOf(pts.data(), pts.size()))) return;
    }
    cmd.clip = clip;
    out_.commands.push_back(std::move(cmd));
}

void Builder::DrawComponents(const Object& o, float alpha, const std::optional<Rect>& clip) {
    for (const auto& comp : o.components()) {
        if (!comp->enabled()) continue;
        const Component* c = comp.get();
        if (auto* img = dynamic_cast<const Image*>(c)) DrawImage(*img, alpha, clip);
        else if (auto* t = dynamic_cast<const Text*>(c)) DrawLabel(*t, alpha, clip);
        else if (auto* e = dynamic_cast<const ParticleEmitter*>(c)) DrawParticles(*e, alpha, clip);
        else if (auto* s = dynamic_cast<const SpriteRenderer*>(c)) DrawSprite(*s, alpha, clip);
    }
}

void Builder::WalkCanvas(const Object& o, float alpha, std::optional<Rect> clip, bool root) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    if (!root && o.Get<Canvas>()) return;  // a canvas of its own draws in its own turn
    if (const GroupFade* g = o.Get<GroupFade>(); g && g->enabled())
        alpha = g->ignoreParentGroups ? Clamp01(g->alpha) : alpha * Clamp01(g->alpha);
    DrawComponents(o, alpha, clip);
    for (const ScrollView* s : o.GetAll<ScrollView>()) {
        if (!s->enabled()) continue;
        Rect view = ScreenBox(s->viewObject());
        clip = clip ? Intersect(*clip, view) : view;
    }
    if (const RectMask* m = o.Get<RectMask>(); m && m->enabled()) {
        Rect box = ScreenBox(o);
        clip = clip ? Intersect(*clip, box) : box;
    }
    if (clip && (clip->w <= 0 || clip->h <= 0)) return;  // nothing below can show
    for (size_t i = 0; i < o.childCount(); ++i) WalkCanvas(*o.child(i), alpha, clip, false);
}

bool UnderCanvas(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->Get<Canvas>()) return true;
    return false;
}

void Builder::Run() {
    out_.commands.clear();
    out_.scene = world_.sceneLoads();
    out_.width = world_.screenWidth();
    out_.height = world_.screenHeight();
    if (Camera* cam = world_.mainCamera()) out_.clearColor = cam->background;

    struct WorldItem {
        int order;
        float z;
        size_t index;
        const Component* c;
    };
    struct CanvasItem {
        const Canvas* canvas;
        size_t index;
    };
    std::vector<WorldItem> items;
    std::vector<CanvasItem> canvases;
    const std::vector<Object*> objects = world_.AllObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const Object* o = objects[i];
        if (!o->activeInHierarchy() || o->destroyed()) continue;
        int underCanvas = -1;  // worked out once, only for objects that draw in the world
        for (const auto& comp : o->components()) {
            if (!comp->enabled()) continue;
            const Component* c = comp.get();
            if (auto* cv = dynamic_cast<const Canvas*>(c)) {
                canvases.push_back({cv, i});
                continue;
            }
            if (!dynamic_cast<const SpriteRenderer*>(c) && !dynamic_cast<const ParticleEmitter*>(c)) continue;
            if (underCanvas < 0) underCanvas = UnderCanvas(*o) ? 1 : 0;
            if (underCanvas == 0) items.push_back({c->sortingOrder(), o->position().z, i, c});
        }
    }

    // Higher order on top; at equal order the nearer (smaller z) on top; then hierarchy order.
    std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.index < b.index;
    });
    for (const WorldItem& it : items) {
        float alpha = GroupAlpha(it.c->object());
        if (auto* s = dynamic_cast<const SpriteRenderer*>(it.c)) DrawSprite(*s, alpha, std::nullopt);
        else if (auto* e = dynamic_cast<const ParticleEmitter*>(it.c)) DrawParticles(*e, alpha, std::nullopt);
    }

    std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasItem& a, const CanvasItem& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
        return a.index < b.index;
    });
    for (const CanvasItem& it : canvases) {
        const Object& root = it.canvas->object();
        float alpha = root.parent() ? GroupAlpha(*root.parent()) : 1.0f;
        WalkCanvas(root, alpha, std::nullopt, true);
    }
    if (!canvases.empty()) SidePanels();
}

// Beside a canvas narrower than the screen (a landscape screen): a warm panel each side, shaded
// towards the game, so the portrait game sits in a frame rather than on a bare colour.
void Builder::SidePanels() {
    const Vec2 size = world_.canvasSize();
    const float W = float(out_.width), H = float(out_.height);
    const float game = size.y > 0 ? size.x * H / size.y : W;
    const float side = (W - game) / 2;
    if (!(side > 0.5f)) return;
    const Color top{0.96f, 0.80f, 0.66f, 1}, bottom{0.90f, 0.66f, 0.55f, 1};
    const Color shade{0.35f, 0.23f, 0.18f, 0.35f}, clear{0.35f, 0.23f, 0.18f, 0};
    const float edge = std::min(side, H * 0.03f);
    auto quad = [&](float x0, float x1, Color tl, Color tr, Color bl, Color br) {
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Triangles;
        cmd.tris.rasterW = cmd.tris.rasterH = 1;
        const DrawVertex v[4] = {{{x0, H}, {0, 1}, bl}, {{x0, 0}, {0, 0}, tl}, {{x1, 0}, {1, 0}, tr}, {{x1, H}, {1, 1}, br}};
        for (int i : {0, 1, 2, 0, 2, 3}) cmd.tris.vertices.push_back(v[i]);
        out_.commands.push_back(std::move(cmd));
    };
    // The game's edges may fall between pixels, where neither it nor a panel edge fills a column;
    // a panel reaching one pixel over the game leaves no line of the clear colour.
    quad(0, side + 1, top, top, bottom, bottom);
    quad(W - side - 1, W, top, top, bottom, bottom);
    quad(side - edge, side, clear, shade, clear, shade);
    quad(W - side, W - side + edge, shade, clear, shade, clear);
}

// Value of attribute `name` in an XML start tag, or empty.
std::string Attribute(const std::string& tag, const std::string& name) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        size_t after = at + name.size();
        bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        at = after;
        if (!startsWord) continue;
        while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
        if (after >= tag.size() || tag[after] != '=') continue;
        ++after;
        while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
        if (after >= tag.size() || (tag[after] != '"' && tag[after] != '\'')) continue;
        char quote = tag[after];
        size_t end = tag.find(quote, after + 1);
        if (end == std::string::npos) return {};
        return tag.substr(after + 1, end - after - 1);
    }
    return {};
}

std::optional<Vec2> ReadSvgSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(4096, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    size_t start = head.find("<svg");
    if (start == std::string::npos) return std::nullopt;
    size_t end = head.find('>', start);
    std::string tag = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string box = Attribute(tag, "viewBox");
    std::replace(box.begin(), box.end(), ',', ' ');
    std::istringstream boxIn(box);
    float x = 0, y = 0, w = 0, h = 0;
    if (boxIn >> x >> y >> w >> h && w > 0 && h > 0) return Vec2{w, h};
    // Without a viewBox: width and height, any unit (only the ratio matters).
    std::string ws = Attribute(tag, "width"), hs = Attribute(tag, "height");
    w = std::strtof(ws.c_str(), nullptr);
    h = std::strtof(hs.c_str(), nullptr);
    if (w > 0 && h > 0) return Vec2{w, h};
    return std::nullopt;
}

}  // namespace

void AddQuad(DrawList& list, const std::string& sprite, int rasterW, int rasterH, const Vec2 corners[4],
             Color color, const std::optional<Rect>& clip) {
    static const Vec2 kUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Triangles;
    cmd.tris.sprite = sprite;
    cmd.tris.rasterW = rasterW;
    cmd.tris.rasterH = rasterH;
    PushQuad(cmd.tris, corners, kUv, color);
    cmd.clip = clip;
    list.commands.push_back(std::move(cmd));
}

struct SvgSpriteSizes::Cache {
    std::map<std::string, std::optional<Vec2>, std::less<>> sizes;
};

SvgSpriteSizes::SvgSpriteSizes(std::string dir) : dir_(std::move(dir)), cache_(std::make_unique<Cache>()) {}
SvgSpriteSizes::~SvgSpriteSizes() = default;

std::optional<Vec2> SvgSpriteSizes::Size(const std::string& sprite) const {
    auto it = cache_->sizes.find(sprite);
    if (it != cache_->sizes.end()) return it->second;
    // Missing or unreadable files are remembered too: the asset check reports them, not each frame.
    // Names that would leave the sprite folder are not followed.
    bool safe = !sprite.empty() && sprite.find("..") == std::string::npos && sprite[0] != '/';
    std::optional<Vec2> s = safe ? ReadSvgSize(dir_ + "/" + sprite + ".svg") : std::nullopt;
    cache_->sizes.emplace(sprite, s);
    return s;
}

void BuildDrawList(World& world, DrawList& out, const SpriteSizes* sizes) { Builder(world, out, sizes).Run(); }

void BuildDrawList(World& world, DrawList& out) {
    static const SvgSpriteSizes assetSizes(plat::Assets().root + "/sprites");
    BuildDrawList(world, out, &assetSizes);
}

}  // namespace eng
