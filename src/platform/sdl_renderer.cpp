#include "platform/sdl_renderer.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <thread>
#include <functional>
#include <atomic>
#include <deque>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "platform/asset_paths.hpp"
#include "platform/log.hpp"
#include "platform/png.hpp"
#include "platform/triangle_fill.hpp"


namespace plat {

RendererPaths RendererPaths::Defaults() { return {Assets().root, Assets().fontDir}; }

struct RectQuad {
    SDL_FRect dst;
    float u0, v0, u1, v1;  // at the rectangle's left/top and right/bottom edges
    Color color;
};


namespace {

// The game's own cut of the font first, then the whole font as Debian installs it.
constexpr const char* kBundledFonts[2] = {"TillomedSans-Regular.ttf", "TillomedSans-Bold.ttf"};
constexpr const char* kSystemFonts[2] = {"Andika-Regular.ttf", "Andika-Bold.ttf"};
constexpr long long kShrinkAfterFrames = 90;
// A sprite drawn at one size for this many frames in a row is rasterised at that size again.
constexpr int kSettleFrames = 30;
constexpr size_t kMaxTextFailuresKept = 64;
// Lines not drawn for this many frames go (a counter's earlier values, the screens before).
constexpr long long kTextKeepFrames = 120;
// Sprite textures kept, in screens of the output's pixels.
constexpr size_t kSpriteScreens = 3;
// Pixels rasterised together before their textures are made, in screens of the output: a scene's
// first frame holds no more pictures twice (as pixels and as a texture) than this.
constexpr size_t kRasterBatchScreens = 1;

// SDL's software triangle filler multiplies a texel coordinate by twice the triangle's area in
// half pixels squared (eight times its area in pixels) in a 32-bit int; past that a textured
// triangle is drawn as garbage or crashes (a patient's body, rotated, filling a 1080-wide screen).
// Triangles above that product, with room to spare, go in quarters until each fits.
void PushTriangleWithin(std::vector<SDL_Vertex>& out, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c,
                        float maxArea, int depth) {
    const float area = std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                                 (c.position.x - a.position.x) * (b.position.y - a.position.y)) / 2;
    if (area <= maxArea || depth >= 8) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        return;
    }
    auto mid = [](const SDL_Vertex& p, const SDL_Vertex& q) {
        SDL_Vertex m;
        m.position = {(p.position.x + q.position.x) / 2, (p.position.y + q.position.y) / 2};
        m.tex_coord = {(p.tex_coord.x + q.tex_coord.x) / 2, (p.tex_coord.y + q.tex_coord.y) / 2};
        m.color = {Uint8((p.color.r + q.color.r) / 2), Uint8((p.color.g + q.color.g) / 2),
                   Uint8((p.color.b + q.color.b) / 2), Uint8((p.color.a + q.color.a) / 2)};
        return m;
    };
    const SDL_Vertex ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    PushTriangleWithin(out, a, ab, ca, maxArea, depth + 1);
    PushTriangleWithin(out, ab, b, bc, maxArea, depth + 1);
    PushTriangleWithin(out, ca, bc, c, maxArea, depth + 1);
    PushTriangleWithin(out, ab, bc, ca, maxArea, depth + 1);
}

bool SafeAssetName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool FileExists(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return bool(f);
}

bool ReadFile(const std::string& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

Uint8 ToByte(float v) {
    if (!std::isfinite(v)) return 0;
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// The value of attribute `name` inside an SVG start tag, matched only at an attribute boundary so
// "stroke-width" is not taken for "width".
bool TagAttribute(std::string_view tag, std::string_view name, std::string& out) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string_view::npos) {
        bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t p = pos + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        if (boundary && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                char q = tag[p];
                size_t end = tag.find(q, p + 1);
                if (end == std::string_view::npos) return false;
                out = std::string(tag.substr(p + 1, end - p - 1));
                return true;
            }
        }
        pos += name.size();
    }
    return false;
}

// A length with no unit or "px"; other units are left to the viewBox.
bool PlainLength(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v) || v <= 0) return false;
    std::string unit(end);
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.pop_back();
    return unit.empty() || unit == "px";
}

// The SVG's shape from its root tag: width and height, else the viewBox. Only the aspect ratio is
// used, so units need not be converted.
bool SvgAspectSize(const std::string& data, float& w, float& h) {
    size_t start = data.find("<svg");
    if (start == std::string::npos) return false;
    size_t end = data.find('>', start);
    if (end == std::string::npos) return false;
    std::string_view tag(data.data() + start, end - start);
    std::string ws, hs, vb;
    if (TagAttribute(tag, "width", ws) && TagAttribute(tag, "height", hs) && PlainLength(ws, w) &&
        PlainLength(hs, h))
        return true;
    if (TagAttribute(tag, "viewBox", vb)) {
        for (char& c : vb)
            if (c == ',') c = ' ';
        std::istringstream in(vb);
        float x, y;
        if (in >> x >> y >> w >> h && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) return true;
    }
    return false;
}

// Text renders at whole pixel sizes; larger sizes share steps of 4 px and are scaled to fit, so a
// label growing in an animation does not render its text at every frame's size.
int TextStep(float pixels) {
    if (!std::isfinite(pixels)) pixels = 1;
    int p = int(std::ceil(std::clamp(pixels, 1.0f, 512.0f) - 0.01f));
    if (p <= 32) return std::max(1, p);
    return std::min(512, (p + 3) / 4 * 4);
}

// Two triangles that exactly tile an axis-aligned rectangle in one colour, with texture
// coordinates that follow x and y separately: most images are such quads. They are drawn as one
// (scaled, maybe flipped) copy, which every SDL back end, the software one above all, does much
// faster than general triangles.
bool AsRectQuad(const std::vector<DrawVertex>& v, RectQuad& q) {
    if (v.size() != 6) return false;
    float x0 = v[0].pos.x, x1 = x0, y0 = v[0].pos.y, y1 = y0;
    for (const auto& p : v) {
        x0 = std::min(x0, p.pos.x);
        x1 = std::max(x1, p.pos.x);
        y0 = std::min(y0, p.pos.y);
        y1 = std::max(y1, p.pos.y);
    }
    if (!(x1 - x0 > 0.01f && y1 - y0 > 0.01f) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
    constexpr float kEps = 1e-3f;
    auto near = [](float a, float b) { return std::abs(a - b) <= kEps * std::max(1.0f, std::abs(a)); };
    float ux[2] = {NAN, NAN}, vy[2] = {NAN, NAN};
    int missing[2];
    for (int t = 0; t < 2; ++t) {
        int seen = 0;  // corner bits: 1 left-top, 2 right-top, 4 left-bottom, 8 right-bottom
        for (int k = 0; k < 3; ++k) {
            const auto& p = v[size_t(t * 3 + k)];
            int cx = near(p.pos.x, x0) ? 0 : near(p.pos.x, x1) ? 1 : -1;
            int cy = near(p.pos.y, y0) ? 0 : near(p.pos.y, y1) ? 1 : -1;
            if (cx < 0 || cy < 0 || !(p.color == v[0].color)) return false;
            for (auto [slot, value] : {std::pair{&ux[cx], p.uv.x}, std::pair{&vy[cy], p.uv.y}}) {
                if (std::isnan(*slot))
                    *slot = value;
                else if (!near(*slot, value))
                    return false;
            }
            seen |= 1 << (cy * 2 + cx);
        }
        if (__builtin_popcount(unsigned(seen)) != 3) return false;
        missing[t] = 15 & ~seen;
    }
    // Halves of the same diagonal leave out opposite corners; anything else overlaps or leaves a gap.
    if (!((missing[0] == 1 && missing[1] == 8) || (missing[0] == 8 && missing[1] == 1) ||
          (missing[0] == 2 && missing[1] == 4) || (missing[0] == 4 && missing[1] == 2)))
        return false;
    q.dst = {x0, y0, x1 - x0, y1 - y0};
    q.u0 = ux[0];
    q.u1 = ux[1];
    q.v0 = vy[0];
    q.v1 = vy[1];
    q.color = v[0].color;
    return std::isfinite(q.u0) && std::isfinite(q.u1) && std::isfinite(q.v0) && std::isfinite(q.v1);
}

// Whether no pixel of the surface lets anything behind it show through, and the smallest
// rectangle holding every pixel that is not fully transparent (empty if there is none).
bool Coverage(SDL_Surface* s, SDL_Rect& content) {
    content = {0, 0, s->w, s->h};
    if (!s->format->Amask) return true;
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    const Uint32 mask = s->format->Amask;
    bool opaque = true;
    int x0 = s->w, x1 = -1, y0 = s->h, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        int first = -1, last = -1;
        for (int x = 0; x < s->w; ++x) {
            const Uint32 a = row[x] & mask;
            if (a != mask) opaque = false;
            if (a) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    content = x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return opaque;
}

// Bounds of the command in list pixels, and whether any of it can fall on a w x h screen.
bool OnScreen(const DrawCommand& c, int w, int h) {
    float x0, y0, x1, y1;
    if (c.kind == DrawCommand::Kind::Text) {
        x0 = c.text.box.x, y0 = c.text.box.y, x1 = x0 + c.text.box.w, y1 = y0 + c.text.box.h;
    } else {
        const auto& v = c.tris.vertices;
        if (v.empty()) return false;
        x0 = x1 = v[0].pos.x;
        y0 = y1 = v[0].pos.y;
        for (const auto& p : v) {
            x0 = std::min(x0, p.pos.x), x1 = std::max(x1, p.pos.x);
            y0 = std::min(y0, p.pos.y), y1 = std::max(y1, p.pos.y);
        }
    }
    if (c.clip) {
        x0 = std::max(x0, c.clip->x), y0 = std::max(y0, c.clip->y);
        x1 = std::min(x1, c.clip->x + c.clip->w), y1 = std::min(y1, c.clip->y + c.clip->h);
    }
    // Text may draw a little outside its box; NaN bounds are left to the drawing code.
    const float m = c.kind == DrawCommand::Kind::Text ? float(std::max(w, h)) : 1.0f;
    return !(x1 < -m || y1 < -m || x0 > float(w) + m || y0 > float(h) + m);
}

}  // namespace

std::string FindSpriteFile(const std::string& assetDir, const std::string& name) {
    if (!SafeAssetName(name)) return {};
    for (const char* ext : {".svg", ".png"}) {
        std::string p = assetDir + "/sprites/" + name + ext;
        if (FileExists(p)) return p;
    }
    return {};
}

int RasterStep(int needed) {
    needed = std::max(needed, 1);
    if (needed <= 16) return 16;
    int octave = 16;
    while (octave * 2 < needed) octave *= 2;
    int step = octave / 4;
    return (needed + step - 1) / step * step;
}

size_t SdlRenderer::TextKeyHash::operator()(const TextKey& k) const {
    size_t h = std::hash<std::string>()(k.text);
    auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(size_t(k.pixels));
    mix(size_t(k.wrap));
    mix(size_t(k.align));
    mix(size_t(k.bold));
    mix(size_t(k.rgb));
    return h;
}

SdlRenderer::SdlRenderer(Log& log, RendererPaths paths) : log_(log), paths_(std::move(paths)) {}

SdlRenderer::SdlRenderer(SDL_Renderer* target, Log& log, RendererPaths paths) : SdlRenderer(log, std::move(paths)) {
    sdl_ = target;
    Setup();
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateSoftware(int width, int height, Log& log, RendererPaths paths) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer(log, std::move(paths)));
    r->ownsRenderer_ = true;
    if (!r->Resize(width, height)) return nullptr;
    r->Setup();
    return r;
}

void SdlRenderer::Setup() {
    if (TTF_Init() == 0) {
        ttfReady_ = true;
    } else {
        log_.Error(std::string("text: cannot start the font library: ") + TTF_GetError());
    }
    SDL_RendererInfo info;
    if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && info.max_texture_width > 0)
        maxTexture_ = std::min({4096, info.max_texture_width, info.max_texture_height});
}

SdlRenderer::~SdlRenderer() {
    ClearCaches();
    for (TTF_Font*& f : faces_) {
        if (f) TTF_CloseFont(f);
        f = nullptr;
    }
    if (ownsRenderer_ && sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    if (ttfReady_) TTF_Quit();
}

bool SdlRenderer::Resize(int width, int height) {
    if (!ownsRenderer_) return false;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        log_.Error("renderer: bad screen size " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    if (surface_ && surface_->w == width && surface_->h == height) return true;
    // The software renderer is bound to its surface: a new surface needs a new renderer, and the
    // textures of the old one go with it.
    ClearCaches();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        log_.Error(std::string("renderer: cannot make a screen surface: ") + SDL_GetError());
        return false;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        log_.Error(std::string("renderer: cannot make a software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    drewFrame_ = false;
    return true;
}

int SdlRenderer::outputWidth() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return w;
}

int SdlRenderer::outputHeight() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return h;
}

void SdlRenderer::ClearCaches() {
    for (auto& [name, s] : sprites_)
        if (s.texture) SDL_DestroyTexture(s.texture);
    sprites_.clear();
    spriteBytes_ = 0;
    if (placeholder_) SDL_DestroyTexture(placeholder_);
    placeholder_ = nullptr;
    for (auto& e : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    texts_.clear();
    textIndex_.clear();
    textBytes_ = 0;
    batch_.clear();
    batchTexture_ = nullptr;
}

void SdlRenderer::SetTextCacheLimit(size_t entries, size_t bytes) {
    textLimit_ = std::max<size_t>(entries, 1);
    textByteLimit_ = bytes;
    EvictText();
}

RenderStats SdlRenderer::stats() const {
    RenderStats s = stats_;
    s.sprites = sprites_.size();
    s.texts = texts_.size();
    s.textBytes = textBytes_;
    s.spriteBytes = spriteBytes_;
    return s;
}

SDL_Point SdlRenderer::SpriteRasterSize(const std::string& name) const {
    auto it = sprites_.find(name);
    if (it == sprites_.end() || !it->second.texture) return {0, 0};
    return {it->second.w, it->second.h};
}

// ---- sprites

SDL_Texture* SdlRenderer::Placeholder() {
    if (placeholder_) return placeholder_;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<Uint32*>(s->pixels);
    Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    Uint32 white = SDL_MapRGBA(s->format, 255, 255, 255, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[y * (s->pitch / 4) + x] = ((x / 2 + y / 2) % 2) ? white : magenta;
    placeholder_ = SDL_CreateTextureFromSurface(sdl_, s);
    SDL_FreeSurface(s);
    if (placeholder_) SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
    return placeholder_;
}

namespace {

// Pictures with more pixels than this are rasterised in horizontal bands on several threads.
constexpr long kBandPixels = 160 * 1024;
constexpr int kMaxBands = 4;

// Runs the tasks on up to four threads (this one included).
void RunParallel(std::vector<std::function<void()>>& tasks) {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = unsigned(std::min<size_t>(tasks.size(), std::min(hw, 4u)));
    if (n <= 1) {
        for (auto& t : tasks) t();
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < tasks.size();) tasks[i]();
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < n; ++i)
        threads.emplace_back([&work] {
            work();
            SDL_TLSCleanup();  // a failing picture leaves SDL's error buffer for this thread
        });
    work();
    for (auto& t : threads) t.join();
}

// The root tag of an SVG whose width and height are plain numbers and whose viewBox has the
// same shape: such a picture can be cut into bands by giving each band a viewBox of its own.
struct SvgRoot {
    float w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
    size_t close = 0;  // the '>' ending the tag
};

bool ParseSvgRoot(const std::string& data, SvgRoot& r) {
    size_t start = data.find("<svg");
    if (start == std::string::npos) return false;
    r.close = data.find('>', start);
    if (r.close == std::string::npos || data[r.close - 1] == '/') return false;
    std::string_view tag(data.data() + start, r.close - start);
    std::string ws, hs, vb;
    if (!TagAttribute(tag, "width", ws) || !TagAttribute(tag, "height", hs) || !TagAttribute(tag, "viewBox", vb) ||
        !PlainLength(ws, r.w) || !PlainLength(hs, r.h))
        return false;
    if (tag.find("preserveAspectRatio") != std::string_view::npos) return false;
    for (char& c : vb)
        if (c == ',') c = ' ';
    std::istringstream in(vb);
    if (!(in >> r.vx >> r.vy >> r.vw >> r.vh) || !(r.vw > 0 && r.vh > 0)) return false;
    return std::fabs(r.w / r.vw - r.h / r.vh) <= 1e-4f * (r.w / r.vw);
}

// Rows [y0, y0 + rows) of the picture drawn at k pixels per viewBox unit, as an SVG of their own.
// The band's attributes come after the picture's own, and the last of a name is the one read.
std::string SvgBand(const std::string& data, const SvgRoot& r, double k, int y0, int rows) {
    char attrs[256];
    std::snprintf(attrs, sizeof attrs, " width=\"%.9g\" height=\"%.9g\" viewBox=\"%.9g %.9g %.9g %.9g\"", double(r.vw),
                  rows / k, double(r.vx), double(r.vy) + y0 / k, double(r.vw), rows / k);
    std::string out;
    out.reserve(data.size() + sizeof attrs);
    out.append(data, 0, r.close).append(attrs).append(data, r.close, std::string::npos);
    return out;
}

SDL_Surface* LoadSvg(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* surf = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    return surf;
}

}  // namespace

double SdlRenderer::JobPixels(const RasterJob& j) {
    const Sprite& s = *j.sprite;
    if (!(s.naturalW > 0 && s.naturalH > 0)) return 0;  // a bitmap: its own size, not known yet
    const double k = j.needW > 0 ? j.needW / double(s.naturalW) : j.needH / double(s.naturalH);
    return double(s.naturalW) * double(s.naturalH) * k * k;
}

void SdlRenderer::RunRasterJobs(std::vector<RasterJob>& jobs) {
    // A large picture is cut into bands, each rasterised and copied into the whole picture by the
    // thread that made it, so that neither waits for the others.
    struct Banded {
        RasterJob* job;
        int W = 0, H = 0;
        std::vector<int> y0, rows;
        std::atomic<bool> whole{true};
        SDL_Surface* out = nullptr;
    };
    std::deque<Banded> banded;
    std::vector<std::function<void()>> tasks;
    for (RasterJob& j : jobs) {
        const Sprite& s = *j.sprite;
        if (j.surface) continue;  // kept from an earlier run
        if (!s.vector) {
            tasks.push_back([&j] { j.surface = IMG_Load(j.sprite->file.c_str()); });
            continue;
        }
        SvgRoot root;
        if (ParseSvgRoot(s.svgData, root)) {
            const double scale = j.needW > 0 ? double(j.needW) / root.w : double(j.needH) / root.h;
            const int W = j.needW > 0 ? j.needW : int(std::ceil(root.w * scale));
            const int H = j.needW > 0 ? int(std::ceil(root.h * scale)) : j.needH;
            const long pixels = long(W) * long(H);
            if (pixels > kBandPixels && H >= 2 * kMaxBands) {
                // Bands depend on the picture alone, never on the machine, so that every run
                // draws the same pixels.
                const int n = int(std::min<long>(kMaxBands, pixels / kBandPixels + 1));
                Banded& b = banded.emplace_back();
                b.job = &j;
                b.W = W;
                b.H = H;
                // The rasteriser's own format, which its bands are made in.
                b.out = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
                if (!b.out) b.whole = false;
                const double k = scale * root.w / root.vw;
                for (int i = 0; i < n; ++i) {
                    b.y0.push_back(H * i / n);
                    b.rows.push_back(H * (i + 1) / n - H * i / n);
                }
                for (int i = 0; i < n; ++i)
                    tasks.push_back([&b, i, &s, root, k] {
                        if (!b.whole) return;
                        const int y0 = b.y0[size_t(i)], rows = b.rows[size_t(i)];
                        SDL_Surface* p = LoadSvg(SvgBand(s.svgData, root, k, y0, rows), 0, rows);
                        if (p && p->w == b.W && p->h >= rows && p->format->format == b.out->format->format) {
                            for (int y = 0; y < rows; ++y)
                                std::memcpy(static_cast<Uint8*>(b.out->pixels) + size_t(y0 + y) * size_t(b.out->pitch),
                                            static_cast<const Uint8*>(p->pixels) + size_t(y) * size_t(p->pitch),
                                            size_t(b.W) * 4);
                        } else {
                            b.whole = false;
                        }
                        if (p) SDL_FreeSurface(p);
                    });
                continue;
            }
        }
        tasks.push_back([&j] { j.surface = LoadSvg(j.sprite->svgData, j.needW, j.needH); });
    }
    RunParallel(tasks);
    rasterisedOnThreads_ = rasterisedOnThreads_ || tasks.size() > 1;
    for (Banded& b : banded) {
        if (b.whole) {
            b.job->surface = b.out;
            continue;
        }
        // A band the rasteriser made in another size or format: the picture is made whole instead.
        if (b.out) SDL_FreeSurface(b.out);
        b.job->surface = LoadSvg(b.job->sprite->svgData, b.job->needW, b.job->needH);
    }
}

namespace {

constexpr char kPictureMagic[8] = {'T', 'L', 'M', 'P', 'I', 'C', '1', '\n'};

// FNV-1a over what decides the pixels: the picture, the size asked for, the rasteriser.
uint64_t PictureKey(const std::string& svg, int w, int h) {
    uint64_t k = 1469598103934665603ull;
    auto mix = [&k](unsigned char c) {
        k ^= c;
        k *= 1099511628211ull;
    };
    for (unsigned char c : svg) mix(c);
    const SDL_version* v = IMG_Linked_Version();
    for (int x : {w, h, kMaxBands, int(v->major), int(v->minor), int(v->patch)})
        for (unsigned char c : std::to_string(x)) mix(c);
    return k;
}

}  // namespace

std::string SdlRenderer::KeptPictureFile(const RasterJob& j) const {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(PictureKey(j.sprite->svgData, j.needW, j.needH)));
    return pictureCache_ + "/pictures/" + hex + ".rgba";
}

void SdlRenderer::LoadKeptPictures(std::vector<RasterJob>& jobs) {
    for (RasterJob& j : jobs) {
        if (!j.sprite->vector) continue;
        j.cacheFile = KeptPictureFile(j);
        // Anything that is not exactly a kept picture is rasterised again (and kept anew).
        int fd = ::open(j.cacheFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        char head[16];
        uint32_t w = 0, h = 0;
        struct stat st {};
        if (::read(fd, head, sizeof head) == ssize_t(sizeof head) && std::memcmp(head, kPictureMagic, 8) == 0 &&
            ::fstat(fd, &st) == 0) {
            std::memcpy(&w, head + 8, 4);
            std::memcpy(&h, head + 12, 4);
        }
        if (w > 0 && h > 0 && w <= 16384 && h <= 16384 && uint64_t(st.st_size) == 16 + uint64_t(w) * h * 4)
            if (SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_RGBA32)) {
                bool ok = true;
                for (uint32_t y = 0; y < h && ok; ++y)
                    ok = ::read(fd, static_cast<Uint8*>(surf->pixels) + size_t(y) * size_t(surf->pitch), size_t(w) * 4) ==
                         ssize_t(w) * 4;
                if (ok) {
                    j.surface = surf;
                    j.cacheFile.clear();  // nothing to keep
                } else {
                    SDL_FreeSurface(surf);
                }
            }
        ::close(fd);
    }
}

void SdlRenderer::KeepPicture(const RasterJob& j) {
    const SDL_Surface* s = j.surface;
    if (s->format->format != SDL_PIXELFORMAT_RGBA32) return;
    const std::string dir = pictureCache_ + "/pictures";
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) ::mkdir(dir.c_str(), 0700);
    // Written aside and renamed, so that a run stopped half way never leaves half a picture.
    const std::string temp = j.cacheFile + ".part" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char head[16];
    const uint32_t w = uint32_t(s->w), h = uint32_t(s->h);
    std::memcpy(head, kPictureMagic, 8);
    std::memcpy(head + 8, &w, 4);
    std::memcpy(head + 12, &h, 4);
    bool ok = ::write(fd, head, sizeof head) == ssize_t(sizeof head);
    for (uint32_t y = 0; y < h && ok; ++y)
        ok = ::write(fd, static_cast<const Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch), size_t(w) * 4) ==
             ssize_t(w) * 4;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), j.cacheFile.c_str()) != 0) ::unlink(temp.c_str());
}

void SdlRenderer::Prefetch(const DrawList& list, int w, int h) {
    // Sprites the frame shows for the first time are rasterised together, on several threads: the
    // first frame of a scene is most of its cost.
    std::vector<RasterJob> jobs;
    std::vector<const std::string*> names;
    for (const DrawCommand& c : list.commands) {
        if (c.kind != DrawCommand::Kind::Triangles || c.tris.sprite.empty() || c.tris.vertices.size() < 3) continue;
        if (c.clip && !(c.clip->w > 0 && c.clip->h > 0)) continue;
        if (!OnScreen(c, w, h)) continue;
        Sprite& s = Entry(c.tris.sprite);
        if (s.failed || s.texture || s.queued) continue;
        s.queued = true;
        int needW = 0, needH = 0;
        if (s.vector) {
            const int exact = std::clamp(int(std::ceil(Need(s, c.tris.rasterW, c.tris.rasterH) - 0.01f)), 1, RasterCap());
            (s.naturalW >= s.naturalH ? needW : needH) = exact;
        }
        jobs.push_back(RasterJob{&s, needW, needH, nullptr, {}});
        names.push_back(&c.tris.sprite);
    }
    // The game's first frame waits for nothing else: its pictures are kept from the run before.
    const bool keep = frame_ == 1 && !pictureCache_.empty();
    if (keep) LoadKeptPictures(jobs);
    // In batches of about a screen of pixels, each made into textures before the next is rasterised.
    const double budget = double(kRasterBatchScreens * outputPixels_);
    for (size_t begin = 0; begin < jobs.size();) {
        size_t end = begin;
        double pixels = 0;
        while (end < jobs.size() && (end == begin || pixels + JobPixels(jobs[end]) <= budget))
            pixels += JobPixels(jobs[end++]);
        std::vector<RasterJob> batch(jobs.begin() + long(begin), jobs.begin() + long(end));
        RunRasterJobs(batch);
        for (size_t i = begin; i < end; ++i) {
            RasterJob& j = batch[i - begin];
            if (keep && j.surface && !j.cacheFile.empty()) KeepPicture(j);
            j.sprite->queued = false;
            if (Adopt(*j.sprite, *names[i], j.surface))
                j.sprite->asked = std::max(j.needW, j.needH);
            else
                j.sprite->failed = true;
        }
        begin = end;
    }
    if (keep) {
        // Only this frame's pictures are kept: those of another window size or an earlier game go,
        // and so does a write that a run ended half-way (the folder holds nothing else).
        std::set<std::string> current;
        for (const RasterJob& j : jobs)
            if (j.sprite->vector) current.insert(std::filesystem::path(KeptPictureFile(j)).filename().string());
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pictureCache_ + "/pictures", ec))
            if (!current.count(e.path().filename().string())) std::filesystem::remove(e.path(), ec);
    }
}

bool SdlRenderer::RasteriseSprite(Sprite& s, const std::string& name, int needW, int needH) {
    std::vector<RasterJob> jobs(1);
    jobs[0] = RasterJob{&s, needW, needH, nullptr, {}};
    RunRasterJobs(jobs);
    if (!Adopt(s, name, jobs[0].surface)) return false;
    s.asked = std::max(needW, needH);
    return true;
}

bool SdlRenderer::Adopt(Sprite& s, const std::string& name, SDL_Surface* surf) {
    if (!surf || surf->w <= 0 || surf->h <= 0) {
        log_.Error("sprite \"" + name + "\": cannot read " + s.file + ": " + IMG_GetError() +
                   "; drawing a placeholder");
        if (surf) SDL_FreeSurface(surf);
        return false;
    }
    const int w = surf->w, h = surf->h;
    SDL_Rect content;
    const bool opaque = Coverage(surf, content);
    // Only the part that is not transparent is kept (with a transparent pixel round it, so a
    // turned copy's edges stay soft): art drawn on a canvas of its own (a patient's nose on the
    // frame of the whole body) is mostly empty.
    SDL_Rect crop{0, 0, w, h};
    if (content.w <= 0) {
        crop = {0, 0, 1, 1};
    } else if (content.w < w || content.h < h) {
        SDL_Rect padded{content.x - 1, content.y - 1, content.w + 2, content.h + 2};
        SDL_IntersectRect(&padded, &crop, &crop);
    }
    SDL_Texture* t = nullptr;
    if (crop.w == w && crop.h == h) {
        t = MakeTexture(surf);
    } else if (SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(
                   static_cast<Uint8*>(surf->pixels) + crop.y * surf->pitch + crop.x * surf->format->BytesPerPixel,
                   crop.w, crop.h, surf->format->BitsPerPixel, surf->pitch, surf->format->format)) {
        t = MakeTexture(part);
        SDL_FreeSurface(part);
    }
    SDL_FreeSurface(surf);
    if (!t) {
        log_.Error("sprite \"" + name + "\": cannot make a texture: " + SDL_GetError() + "; drawing a placeholder");
        return false;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // Triangles already batched with the old texture are drawn before it goes.
    if (s.texture && s.texture == batchTexture_) FlushTriangles();
    DropTexture(s);
    s.texture = t;
    s.w = w;
    s.h = h;
    s.opaque = opaque;
    s.content = content;
    s.crop = crop;
    s.lastLargeUse = frame_;
    spriteBytes_ += size_t(crop.w) * size_t(crop.h) * 4;
    ++stats_.rasterisations;
    EvictSprites(&s);
    return true;
}

SDL_Texture* SdlRenderer::MakeTexture(SDL_Surface* surf) {
    // Drawing into memory, turned pictures are filled by FillInMemory, which reads their pixels:
    // a streaming texture of the picture's own format lends them (a copy in the same layout as
    // the target keeps SDL's fast straight copies too).
    const SDL_PixelFormat* f = surf->format;
    if (surface_ && f->BytesPerPixel == 4 && f->Amask && !SDL_ISPIXELFORMAT_INDEXED(f->format)) {
        if (SDL_Texture* t = SDL_CreateTexture(sdl_, f->format, SDL_TEXTUREACCESS_STREAMING, surf->w, surf->h)) {
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
                const int copied =
                    SDL_ConvertPixels(surf->w, surf->h, f->format, surf->pixels, surf->pitch, f->format, pixels, pitch);
                SDL_UnlockTexture(t);
                if (copied == 0) return t;
            }
            SDL_DestroyTexture(t);
        }
    }
    return SDL_CreateTextureFromSurface(sdl_, surf);
}

bool SdlRenderer::FillInMemory(const DrawCommand& c, const SpriteView& view) {
    const auto& v = c.tris.vertices;
    for (const DrawVertex& p : v)
        if (!(p.color == v[0].color)) return false;
    Uint32 format = 0;
    int tw = 0, th = 0, access = 0;
    if (SDL_QueryTexture(view.texture, &format, &access, &tw, &th) != 0 || access != SDL_TEXTUREACCESS_STREAMING)
        return false;
    int rs, gs, bs, as;
    auto shifts = [](Uint32 fmt, int& r, int& g, int& b, int& a) {
        int bpp = 0;
        Uint32 rm, gm, bm, am;
        if (!SDL_PixelFormatEnumToMasks(fmt, &bpp, &rm, &gm, &bm, &am) || bpp != 32) return false;
        for (Uint32 m : {rm, gm, bm, am})
            if (m == 0 || (m != 0xffu << __builtin_ctz(m))) return false;
        r = __builtin_ctz(rm), g = __builtin_ctz(gm), b = __builtin_ctz(bm), a = __builtin_ctz(am);
        return true;
    };
    PixelView target;
    if (!shifts(format, rs, gs, bs, as) ||
        !shifts(surface_->format->format, target.rShift, target.gShift, target.bShift, target.aShift))
        return false;
    // What SDL queued is drawn first: these pixels go on top of it.
    FlushTriangles();
    SDL_RenderFlush(sdl_);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(view.texture, nullptr, &pixels, &pitch) != 0) return false;
    const PixelView texture{static_cast<uint32_t*>(pixels), tw, th, pitch / 4, rs, gs, bs, as};
    target.pixels = static_cast<uint32_t*>(surface_->pixels);
    target.width = surface_->w;
    target.height = surface_->h;
    target.pitch = surface_->pitch / 4;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(sdl_, &sx, &sy);
    PixelBox box{0, 0, target.width, target.height};
    if (clipOn_) {
        box = {int(std::floor(float(clip_.x) * sx)), int(std::floor(float(clip_.y) * sy)),
               int(std::ceil(float(clip_.x + clip_.w) * sx)), int(std::ceil(float(clip_.y + clip_.h) * sy))};
    }
    const SDL_Color tint = ToSdl(v[0].color);
    // SDL puts an upright picture at its corner cut down to whole pixels. Filled at pixel centres
    // from a corner just under half a pixel up and left, a picture turned by nothing lands on the
    // same pixels, so a turned or radially filled part lines up with the upright ones beside it.
    constexpr float kToUpright = 0.5f - 1.0f / 256;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        FillVertex tri[3];
        for (size_t j = 0; j < 3; ++j) {
            const DrawVertex& d = v[i + j];
            tri[j] = {d.pos.x * sx - kToUpright, d.pos.y * sy - kToUpright,
                      d.uv.x * float(view.fullW) - float(view.crop.x),
                      d.uv.y * float(view.fullH) - float(view.crop.y)};
        }
        FillTexturedTriangle(target, box, texture, tri, {tint.r, tint.g, tint.b, tint.a});
    }
    SDL_UnlockTexture(view.texture);
    return true;
}

void SdlRenderer::DropTexture(Sprite& s) {
    if (!s.texture) return;
    SDL_DestroyTexture(s.texture);
    s.texture = nullptr;
    spriteBytes_ -= std::min(spriteBytes_, size_t(s.crop.w) * size_t(s.crop.h) * 4);
    s.w = s.h = s.asked = 0;
    s.crop = {};
}

size_t SdlRenderer::SpriteLimit() const {
    return spriteByteLimit_ ? spriteByteLimit_ : kSpriteScreens * outputPixels_ * 4;
}

void SdlRenderer::EvictSprites(const Sprite* keep) {
    // Least recently drawn first; never one drawn in this frame (it is in the batch being built).
    const size_t limit = SpriteLimit();
    while (spriteBytes_ > limit) {
        Sprite* oldest = nullptr;
        for (auto& [n, sp] : sprites_)
            if (sp.texture && &sp != keep && sp.lastUse < frame_ && (!oldest || sp.lastUse < oldest->lastUse))
                oldest = &sp;
        if (!oldest) break;
        DropTexture(*oldest);
    }
}

void SdlRenderer::SetSpriteMemoryLimit(size_t bytes) {
    spriteByteLimit_ = bytes;
    EvictSprites(nullptr);
}

float SdlRenderer::Need(const Sprite& s, int rasterW, int rasterH) const {
    // Pixels needed along the sprite's longer side to cover the drawn size on both axes.
    bool wide = s.naturalW >= s.naturalH;
    float major = wide ? s.naturalW : s.naturalH;
    float need = major;
    if (rasterW > 0 && rasterH > 0) need = major * std::max(float(rasterW) / s.naturalW, float(rasterH) / s.naturalH);
    return std::min(need, 65536.0f);
}

// Larger than the screen shows nothing more, and would only cost memory.
int SdlRenderer::RasterCap() const { return std::min(maxTexture_, RasterStep(outputMax_ + outputMax_ / 4)); }

SdlRenderer::Sprite& SdlRenderer::Entry(const std::string& name) {
    auto [it, inserted] = sprites_.try_emplace(name);
    Sprite& s = it->second;
    if (!inserted) return s;
    {
        s.file = FindSpriteFile(paths_.assetDir, name);
        if (s.file.empty()) {
            log_.Error("sprite \"" + name + "\": no " + name + ".svg or " + name + ".png in " + paths_.assetDir +
                       "/sprites; drawing a placeholder");
            s.failed = true;
        } else if (s.file.size() > 4 && s.file.compare(s.file.size() - 4, 4, ".svg") == 0) {
            s.vector = true;
            if (!ReadFile(s.file, s.svgData)) {
                log_.Error("sprite \"" + name + "\": cannot read " + s.file + "; drawing a placeholder");
                s.failed = true;
            } else if (s.svgData.find("<svg") == std::string::npos) {
                log_.Error("sprite \"" + name + "\": " + s.file + " is not an SVG file; drawing a placeholder");
                s.failed = true;
            } else if (!SvgAspectSize(s.svgData, s.naturalW, s.naturalH)) {
                // No usable size in the root tag: let the rasteriser measure it once.
                SDL_RWops* rw = SDL_RWFromConstMem(s.svgData.data(), int(s.svgData.size()));
                SDL_Surface* probe = rw ? IMG_LoadSVG_RW(rw) : nullptr;
                if (rw) SDL_RWclose(rw);
                if (probe && probe->w > 0 && probe->h > 0) {
                    s.naturalW = float(probe->w);
                    s.naturalH = float(probe->h);
                } else {
                    log_.Error("sprite \"" + name + "\": " + s.file + " is not a drawable SVG; drawing a placeholder");
                    s.failed = true;
                }
                if (probe) SDL_FreeSurface(probe);
            }
        }
    }
    return s;
}

SDL_Texture* SdlRenderer::SpriteTexture(const std::string& name, int rasterW, int rasterH, SpriteView& view) {
    view = {};
    auto placeholder = [&] {
        SDL_Texture* p = Placeholder();
        view = SpriteView{p, 8, 8, {0, 0, 8, 8}, {0, 0, 8, 8}, false};
        return p;
    };
    auto seen = [&](const Sprite& sp) {
        view = SpriteView{sp.texture, sp.w, sp.h, sp.crop, sp.content, sp.opaque};
        return sp.texture;
    };
    Sprite& s = Entry(name);
    if (s.failed) return placeholder();
    s.lastUse = frame_;
    if (!s.vector) {
        // Bitmaps are decoded once (again after an eviction) at their own size.
        if (!s.texture && !RasteriseSprite(s, name, 0, 0)) {
            s.failed = true;
            return placeholder();
        }
        return seen(s);
    }

    const bool wide = s.naturalW >= s.naturalH;
    const float need = Need(s, rasterW, rasterH);
    const int cap = RasterCap();
    const int exact = std::clamp(int(std::ceil(need - 0.01f)), 1, cap);
    const int have = s.asked ? s.asked : wide ? s.w : s.h;
    s.sameNeedFrames = exact == s.lastNeed ? s.sameNeedFrames + 1 : 0;
    s.lastNeed = exact;
    int target = 0;  // the size to rasterise at now, if any
    if (!s.texture) {
        target = exact;
    } else if (exact > have) {
        // Growing: some headroom, so the rest of the growth (a pulse) keeps this texture.
        target = std::min(RasterStep(int(std::ceil(need * 1.125f))), cap);
    } else if (exact * 2 <= have) {
        // Shown much smaller than rasterised: give the memory back once it has stayed small.
        if (frame_ - s.lastLargeUse > kShrinkAfterFrames) target = exact;
    } else {
        s.lastLargeUse = frame_;
        // Settled at a size of its own: rasterised at it, to be copied pixel for pixel.
        if (exact != have && s.sameNeedFrames >= kSettleFrames) target = exact;
    }
    if (target && !RasteriseSprite(s, name, wide ? target : 0, wide ? 0 : target)) {
        if (!s.texture) {
            s.failed = true;
            return placeholder();
        }
    }
    return seen(s);
}

void SdlRenderer::ReleaseLeftBehind(const DrawList& list) {
    // The first frame of a new scene: the pictures it does not show belonged to the scenes before
    // it, and go before its own are made, so that the two are never held together.
    for (const DrawCommand& c : list.commands)
        if (c.kind == DrawCommand::Kind::Triangles && !c.tris.sprite.empty())
            if (auto it = sprites_.find(c.tris.sprite); it != sprites_.end()) it->second.lastUse = frame_;
    for (auto& [name, sp] : sprites_)
        if (sp.texture && sp.lastUse < frame_) DropTexture(sp);
}

void SdlRenderer::ReleaseTextLeftBehind() {
    // After that first frame: the lines it did not draw.
    for (auto it = texts_.begin(); it != texts_.end();) it = it->lastUse < frame_ ? DropText(it) : std::next(it);
}

// ---- text

TTF_Font* SdlRenderer::Font(int pixels, bool bold) {
    if (!ttfReady_) return nullptr;
    int w = bold ? 1 : 0;
    if (!faces_[w]) {
        if (fontMissing_[w]) return nullptr;
        if (fontData_[w].empty()) {
            std::string tried;
            for (const std::string& p : {paths_.assetDir + "/fonts/" + kBundledFonts[w], paths_.fontDir + "/" + kSystemFonts[w]}) {
                tried += (tried.empty() ? "" : ", ") + p;
                if (ReadFile(p, fontData_[w]) && !fontData_[w].empty()) break;
            }
            if (fontData_[w].empty()) {
                fontMissing_[w] = true;
                log_.Error(std::string("text: font ") + kBundledFonts[w] + " not found (tried " + tried +
                           "); text is not drawn");
                return nullptr;
            }
        }
        SDL_RWops* rw = SDL_RWFromConstMem(fontData_[w].data(), int(fontData_[w].size()));
        faces_[w] = rw ? TTF_OpenFontRW(rw, 1, pixels) : nullptr;
        if (!faces_[w]) {
            log_.Error(std::string("text: cannot open ") + kBundledFonts[w] + ": " + TTF_GetError() + "; text is not drawn");
            fontMissing_[w] = true;
            return nullptr;
        }
        faceSize_[w] = pixels;
    }
    // One face per weight: a size of its own per label would keep a face, and its glyphs, for each.
    if (faceSize_[w] != pixels) {
        if (TTF_SetFontSize(faces_[w], pixels) != 0) {
            log_.Error(std::string("text: cannot set ") + kBundledFonts[w] + " to " + std::to_string(pixels) +
                       " pixels: " + TTF_GetError());
            return nullptr;
        }
        faceSize_[w] = pixels;
    }
    return faces_[w];
}

void SdlRenderer::EvictText() {
    while (texts_.size() > 1 && (texts_.size() > textLimit_ || textBytes_ > textByteLimit_))
        DropText(std::prev(texts_.end()));
}

SdlRenderer::TextList::iterator SdlRenderer::DropText(TextList::iterator it) {
    if (it->texture) SDL_DestroyTexture(it->texture);
    textBytes_ -= std::min(textBytes_, size_t(it->w) * size_t(it->h) * 4);
    textIndex_.erase(it->key);
    return texts_.erase(it);
}

void SdlRenderer::EvictStaleText() {
    // The list runs from the line drawn last to the one drawn longest ago.
    while (!texts_.empty() && frame_ - texts_.back().lastUse > kTextKeepFrames) DropText(std::prev(texts_.end()));
}

const SdlRenderer::TextEntry* SdlRenderer::TextTexture(const DrawText& t) {
    int pixels = TextStep(t.fontPixels);
    float k = t.fontPixels / float(pixels);
    int halign = 0;
    switch (t.align) {
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter: halign = 1; break;
        case TextAlign::UpperRight:
        case TextAlign::MiddleRight:
        case TextAlign::LowerRight: halign = 2; break;
        default: break;
    }
    int wrap = 0;
    if (t.wrap && std::isfinite(t.box.w)) wrap = std::clamp(int(std::floor(t.box.w / k)), 1, 16384);
    SDL_Color rgb = ToSdl(t.color);
    TextKey key{t.text, pixels, wrap, halign, t.bold, Uint32(rgb.r) << 16 | Uint32(rgb.g) << 8 | rgb.b};
    auto found = textIndex_.find(key);
    if (found != textIndex_.end()) {
        texts_.splice(texts_.begin(), texts_, found->second);
        texts_.front().lastUse = frame_;
        return &texts_.front();
    }
    TTF_Font* font = Font(pixels, t.bold);
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, halign == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                  : halign == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_LEFT);
    TextEntry e;
    e.key = key;
    e.lastUse = frame_;
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, t.text.c_str(), SDL_Color{rgb.r, rgb.g, rgb.b, 255}, Uint32(wrap));
    ++stats_.textRenders;
    if (!surf) {
        if (textFailures_.size() < kMaxTextFailuresKept && textFailures_.emplace(t.text, true).second)
            log_.Error("text: cannot render \"" + t.text.substr(0, 40) + "\": " + TTF_GetError());
    } else {
        e.texture = SDL_CreateTextureFromSurface(sdl_, surf);
        if (e.texture) {
            e.w = surf->w;
            e.h = surf->h;
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
        SDL_FreeSurface(surf);
    }
    texts_.push_front(std::move(e));
    textIndex_[texts_.front().key] = texts_.begin();
    textBytes_ += size_t(texts_.front().w) * size_t(texts_.front().h) * 4;
    EvictText();
    return &texts_.front();
}

void SdlRenderer::DrawTextCommand(const DrawText& t) {
    if (t.text.empty() || !std::isfinite(t.fontPixels) || t.fontPixels < 1 || !std::isfinite(t.box.x) ||
        !std::isfinite(t.box.y) || !std::isfinite(t.box.w) || !std::isfinite(t.box.h))
        return;
    SDL_Color c = ToSdl(t.color);
    if (c.a == 0) return;
    const TextEntry* e = TextTexture(t);
    if (!e || !e->texture) return;
    float k = t.fontPixels / float(e->key.pixels);
    float w = float(e->w) * k, h = float(e->h) * k;
    float x = t.box.x, y = t.box.y;
    switch (e->key.align) {
        case 1: x += (t.box.w - w) / 2; break;
        case 2: x += t.box.w - w; break;
        default: break;
    }
    switch (t.align) {
        case TextAlign::MiddleLeft:
        case TextAlign::MiddleCenter:
        case TextAlign::MiddleRight: y += (t.box.h - h) / 2; break;
        case TextAlign::LowerLeft:
        case TextAlign::LowerCenter:
        case TextAlign::LowerRight: y += t.box.h - h; break;
        default: break;
    }
    SDL_SetTextureAlphaMod(e->texture, c.a);
    SDL_FRect dst{x, y, w, h};
    SDL_RenderCopyF(sdl_, e->texture, nullptr, &dst);
}

// ---- the frame

// SDL draws no triangle whose texture coordinates leave the texture. Those of a cropped sprite
// can, where they cover its transparent margin: the triangle is cut down to the texture, which
// leaves out only what was transparent.
void SdlRenderer::PushClippedToTexture(const SDL_Vertex (&tri)[3]) {
    auto inside = [](const SDL_Vertex& p) {
        return p.tex_coord.x >= 0 && p.tex_coord.x <= 1 && p.tex_coord.y >= 0 && p.tex_coord.y <= 1;
    };
    if (inside(tri[0]) && inside(tri[1]) && inside(tri[2])) {
        PushTriangleWithin(batch_, tri[0], tri[1], tri[2], batchMaxArea_, 0);
        return;
    }
    auto lerp = [](const SDL_Vertex& a, const SDL_Vertex& b, float t) {
        auto mix = [t](float x, float y) { return x + (y - x) * t; };
        auto mixc = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(float(x) + (float(y) - float(x)) * t)); };
        return SDL_Vertex{{mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)},
                          {mixc(a.color.r, b.color.r), mixc(a.color.g, b.color.g), mixc(a.color.b, b.color.b),
                           mixc(a.color.a, b.color.a)},
                          {mix(a.tex_coord.x, b.tex_coord.x), mix(a.tex_coord.y, b.tex_coord.y)}};
    };
    // Sutherland-Hodgman against u >= 0, u <= 1, v >= 0, v <= 1.
    SDL_Vertex poly[16], next[16];
    int n = 3;
    std::copy(tri, tri + 3, poly);
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        auto dist = [edge](const SDL_Vertex& p) {
            const float c = edge < 2 ? p.tex_coord.x : p.tex_coord.y;
            return edge % 2 == 0 ? c : 1 - c;  // >= 0 inside
        };
        int m = 0;
        for (int k = 0; k < n && m < 14; ++k) {
            const SDL_Vertex& a = poly[k];
            const SDL_Vertex& b = poly[(k + 1) % n];
            const float da = dist(a), db = dist(b);
            if (da >= 0) next[m++] = a;
            if ((da >= 0) != (db >= 0)) next[m++] = lerp(a, b, da / (da - db));
        }
        n = m;
        std::copy(next, next + m, poly);
    }
    for (int k = 1; k + 1 < n; ++k) {
        SDL_Vertex t[3] = {poly[0], poly[k], poly[k + 1]};
        // Rounding may leave a coordinate a hair outside.
        for (auto& p : t) {
            p.tex_coord.x = std::clamp(p.tex_coord.x, 0.0f, 1.0f);
            p.tex_coord.y = std::clamp(p.tex_coord.y, 0.0f, 1.0f);
        }
        PushTriangleWithin(batch_, t[0], t[1], t[2], batchMaxArea_, 0);
    }
}

void SdlRenderer::FlushTriangles() {
    if (!batch_.empty()) {
        SDL_RenderGeometry(sdl_, batchTexture_, batch_.data(), int(batch_.size()), nullptr, 0);
        stats_.trianglesSent += batch_.size() / 3;
        batch_.clear();
    }
    // The limit belongs to the batch's texture: plain triangles after it are sent whole.
    batchTexture_ = nullptr;
    batchMaxArea_ = std::numeric_limits<float>::infinity();
}

void SdlRenderer::DrawRectQuad(const SpriteView* view, const RectQuad& q) {
    SDL_Color c = ToSdl(q.color);
    if (c.a == 0) return;
    SDL_Texture* tex = view ? view->texture : nullptr;
    if (!tex) {
        // An opaque fill needs no blending, which the software renderer does many times slower.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl_, &q.dst);
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        return;
    }
    // Texture coordinates are over the whole rasterised picture, of which the texture holds
    // the crop.
    const int tw = view->fullW, th = view->fullH;
    float ua = std::clamp(std::min(q.u0, q.u1), 0.0f, 1.0f), ub = std::clamp(std::max(q.u0, q.u1), 0.0f, 1.0f);
    float va = std::clamp(std::min(q.v0, q.v1), 0.0f, 1.0f), vb = std::clamp(std::max(q.v0, q.v1), 0.0f, 1.0f);
    SDL_Rect src{int(std::lround(ua * float(tw))), int(std::lround(va * float(th))), 0, 0};
    src.w = int(std::lround(ub * float(tw))) - src.x;
    src.h = int(std::lround(vb * float(th))) - src.y;
    if (src.w <= 0 || src.h <= 0) return;
    int flip = (q.u0 > q.u1 ? SDL_FLIP_HORIZONTAL : 0) | (q.v0 > q.v1 ? SDL_FLIP_VERTICAL : 0);
    SDL_FRect dst = q.dst;
    // Only the part of the picture that is not fully transparent is copied.
    const SDL_Rect& content = view->content;
    SDL_Rect cut;
    if (content.w <= 0 || SDL_IntersectRect(&src, &content, &cut) == SDL_FALSE) return;
    if (cut.w != src.w || cut.h != src.h) {
        const float sx = dst.w / float(src.w), sy = dst.h / float(src.h);
        // Offsets from the left and top of the source; a flipped copy puts them at the other side.
        const float left = float(cut.x - src.x), right = float(src.x + src.w - cut.x - cut.w);
        const float top = float(cut.y - src.y), bottom = float(src.y + src.h - cut.y - cut.h);
        dst.x += ((flip & SDL_FLIP_HORIZONTAL) ? right : left) * sx;
        dst.y += ((flip & SDL_FLIP_VERTICAL) ? bottom : top) * sy;
        dst.w = float(cut.w) * sx;
        dst.h = float(cut.h) * sy;
        src = cut;
    }
    src.x -= view->crop.x;
    src.y -= view->crop.y;
    // SDL cuts the size down to whole pixels: a picture drawn at its own size that round-off left a
    // hair short would be stretched a pixel smaller, blurred and by the slow path.
    float sx = 1, sy = 1;
    SDL_RenderGetScale(sdl_, &sx, &sy);
    if (std::fabs(dst.w * sx - float(src.w)) < 0.01f) dst.w = float(src.w) / sx;
    if (std::fabs(dst.h * sy - float(src.h)) < 0.01f) dst.h = float(src.h) / sy;
    const bool opaque = view->opaque;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    // Blending an opaque picture changes nothing but costs the software renderer most of its time.
    const bool plain = opaque && c.a == 255;
    if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    if (flip)
        SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
    else
        SDL_RenderCopyF(sdl_, tex, &src, &dst);
    if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Geometry takes its colour from the vertices; leave the texture unmodulated for it.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
}

void SdlRenderer::SetClip(const DrawCommand& c) {
    bool on = c.clip.has_value();
    SDL_Rect r{};
    if (on) {
        int x0 = int(std::lround(c.clip->x)), y0 = int(std::lround(c.clip->y));
        int x1 = int(std::lround(c.clip->x + c.clip->w)), y1 = int(std::lround(c.clip->y + c.clip->h));
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    if (on == clipOn_ && (!on || (r.x == clip_.x && r.y == clip_.y && r.w == clip_.w && r.h == clip_.h))) return;
    FlushTriangles();
    clipOn_ = on;
    clip_ = r;
    SDL_RenderSetClipRect(sdl_, on ? &clip_ : nullptr);
}

void SdlRenderer::Rasterise(const DrawList& list) {
    ++frame_;
    int ow = outputWidth(), oh = outputHeight();
    outputMax_ = std::max({ow, oh, 16});
    outputPixels_ = size_t(std::max(ow, 16)) * size_t(std::max(oh, 16));
    if (list.width > 0 && list.height > 0 && (list.width != ow || list.height != oh))
        SDL_RenderSetScale(sdl_, float(ow) / float(list.width), float(oh) / float(list.height));
    else
        SDL_RenderSetScale(sdl_, 1, 1);
    clipOn_ = false;
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_Color bg = ToSdl(list.clearColor);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl_);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);

    const int lw = list.width > 0 ? list.width : ow, lh = list.height > 0 ? list.height : oh;
    const bool newScene = list.scene != scene_ && scene_ != 0;
    scene_ = list.scene;
    if (newScene) ReleaseLeftBehind(list);
    Prefetch(list, lw, lh);
    for (const DrawCommand& c : list.commands) {
        if (c.clip && !(c.clip->w > 0 && c.clip->h > 0)) continue;  // clipped away (or NaN)
        // Off the screen (a pop-up parked above it): not even rasterised.
        if (!OnScreen(c, lw, lh)) continue;
        if (c.kind == DrawCommand::Kind::Text) {
            SetClip(c);
            FlushTriangles();
            DrawTextCommand(c.text);
            continue;
        }
        const auto& v = c.tris.vertices;
        if (v.size() < 3) continue;
        SpriteView view;
        SDL_Texture* tex =
            c.tris.sprite.empty() ? nullptr : SpriteTexture(c.tris.sprite, c.tris.rasterW, c.tris.rasterH, view);
        SetClip(c);
        RectQuad q;
        if (AsRectQuad(v, q)) {
            FlushTriangles();
            DrawRectQuad(tex ? &view : nullptr, q);
            continue;
        }
        if (tex && surface_ && FillInMemory(c, view)) continue;
        // Coordinates over the whole picture, moved onto the crop the texture holds.
        float us = 1, uo = 0, vs = 1, vo = 0;
        if (tex && view.crop.w > 0 && view.crop.h > 0) {
            us = float(view.fullW) / float(view.crop.w);
            uo = float(view.crop.x) / float(view.crop.w);
            vs = float(view.fullH) / float(view.crop.h);
            vo = float(view.crop.y) / float(view.crop.h);
        }
        if (tex != batchTexture_) {
            FlushTriangles();
            batchTexture_ = tex;
            batchMaxArea_ = std::numeric_limits<float>::infinity();
            int tw = 0, th = 0;
            if (tex && SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) == 0 && std::max(tw, th) > 0) {
                float sx = 1, sy = 1;
                SDL_RenderGetScale(sdl_, &sx, &sy);
                batchMaxArea_ = float(1 << 30) / (8.0f * float(std::max(tw, th)) * std::max(sx * sy, 1e-6f));
            }
        }
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            bool finite = true;
            for (size_t j = i; j < i + 3; ++j)
                finite = finite && std::isfinite(v[j].pos.x) && std::isfinite(v[j].pos.y) &&
                         std::isfinite(v[j].uv.x) && std::isfinite(v[j].uv.y);
            if (!finite) continue;
            SDL_Vertex tri[3];
            for (size_t j = 0; j < 3; ++j) {
                const DrawVertex& dv = v[i + j];
                tri[j] = SDL_Vertex{{dv.pos.x, dv.pos.y}, ToSdl(dv.color), {dv.uv.x * us - uo, dv.uv.y * vs - vo}};
            }
            PushClippedToTexture(tri);
        }
    }
    FlushTriangles();
    drewFrame_ = true;
    if (newScene) ReleaseTextLeftBehind();
    EvictStaleText();
}

void SdlRenderer::Draw(const DrawList& list) {
    if (!sdl_) return;
#ifdef __GLIBC__
    // The rasteriser's threads leave freed memory in heaps of their own, which glibc keeps: it is
    // given back a frame later, so that the frame that rasterised is shown first.
    if (rasterisedOnThreads_) malloc_trim(0);
#endif
    rasterisedOnThreads_ = false;
    Rasterise(list);
    if (!surface_) {
        list_ = list;
        SDL_RenderPresent(sdl_);
    }
}

bool SdlRenderer::ReadFrame(SDL_Surface*& out) {
    out = nullptr;
    if (!sdl_ || !drewFrame_) return false;
    if (surface_) {
        out = surface_;
        return true;
    }
    // A presented window buffer cannot be read back reliably: draw the kept frame again, read it,
    // and leave it unpresented (the next frame clears it).
    Rasterise(list_);
    int w = outputWidth(), h = outputHeight();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        log_.Error(std::string("renderer: cannot read the frame: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return false;
    }
    out = s;
    return true;
}

bool SdlRenderer::ReadPixel(int x, int y, SDL_Color& out) {
    SDL_Surface* s = nullptr;
    if (!ReadFrame(s)) return false;
    bool ok = x >= 0 && y >= 0 && x < s->w && y < s->h;
    if (ok) {
        Uint32 px;
        std::memcpy(&px, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        SDL_GetRGBA(px, s->format, &out.r, &out.g, &out.b, &out.a);
    }
    if (s != surface_) SDL_FreeSurface(s);
    return ok;
}

bool SdlRenderer::Screenshot(const std::string& path) {
    SDL_Surface* s = nullptr;
    if (!ReadFrame(s)) {
        log_.Error("screenshot " + path + ": no frame has been drawn");
        return false;
    }
    std::string err;
    bool ok = WritePng(s, path, err);
    if (!ok) log_.Error("screenshot " + path + ": " + err);
    if (s != surface_) SDL_FreeSurface(s);
    return ok;
}

}  // namespace plat
