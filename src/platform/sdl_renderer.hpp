// The rasteriser: turns a DrawList into pixels on an SDL renderer. The same code draws
// the window (an accelerated renderer) and the headless screen (SDL's software renderer on an
// RGBA surface), so screenshots of a scripted play show what the window would show.
//
// Sprites are files under <asset dir>/sprites/<name>.svg (or .png). Vector sprites are rasterised
// at the size they are drawn, so most are copied pixel for pixel; one that grows is rasterised
// again with some headroom (rounded up to a size step), so a pulsing button keeps its texture, and
// is rasterised at its size again once that has held for a moment. One shown much smaller for a
// while is rasterised down. Sprites with no transparent pixel are drawn without blending. A
// sprite that cannot be read is logged once by name and drawn as a magenta and white checker.
// Sprite textures are held within a memory bound (least recently drawn out first), never
// rasterised much beyond the screen's size, and those the first frame of a new scene does not draw
// are let go: the cache holds about one scene.
//
// Text uses the game's cut of Andika (Tillomed Sans, assets/fonts), or Andika itself as Debian
// installs it, Regular and Bold, one face per weight whose size is set for each line
// rendered. Rendered lines are cached, least recently used first out,
// by text, pixel size, colour, wrap width, weight and horizontal alignment. Alpha is not part of
// the key: it is applied at draw time, so a label fading in or out does not render its text again.
// (The colour is baked in rather than tinted because tinting forces SDL's software renderer onto
// a blitter about ten times slower.)
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.hpp"
#include "platform/draw_list.hpp"

typedef struct _TTF_Font TTF_Font;

namespace plat {

class Log;
struct RectQuad;

struct RendererPaths {
    std::string assetDir;  // sprites under assetDir/sprites, bundled fonts under assetDir/fonts
    std::string fontDir;   // where Debian's Andika is, for a game without its own cut of it
    static RendererPaths Defaults();
};

// The first existing <asset dir>/sprites/<name>.svg or .png; empty if none (or a name that
// tries to leave the sprite folder).
std::string FindSpriteFile(const std::string& assetDir, const std::string& name);

// The raster size step a needed size is rounded up to: four steps per doubling, at least 16.
int RasterStep(int needed);

struct RenderStats {
    int rasterisations = 0;   // sprite files decoded or rasterised since the renderer was made
    int textRenders = 0;      // text textures rendered since the renderer was made
    size_t sprites = 0;       // sprites cached now
    size_t texts = 0;         // text textures cached now
    size_t textBytes = 0;
    size_t spriteBytes = 0;   // sprite textures held now
    size_t trianglesSent = 0; // triangles handed to SDL's filler since the renderer was made
};

class SdlRenderer : public Renderer {
public:
    // Draws through an SDL renderer owned by someone else (the window). Draw() presents the frame.
    SdlRenderer(SDL_Renderer* target, Log& log, RendererPaths paths = RendererPaths::Defaults());
    // Draws into memory: a software renderer on an RGBA surface of the given size. Needs no
    // display and no SDL video initialisation. Null (with a log line) if SDL cannot make one.
    static std::unique_ptr<SdlRenderer> CreateSoftware(int width, int height, Log& log,
                                                       RendererPaths paths = RendererPaths::Defaults());
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Rasterises a list (presenting it on a window renderer, which keeps a copy for Screenshot).
    void Draw(const DrawList& list) override;
    bool Screenshot(const std::string& path) override;

    // Software renderer only: the surface drawn into, and a new size (the surface is remade).
    SDL_Surface* surface() const { return surface_; }
    bool Resize(int width, int height);
    int outputWidth() const;
    int outputHeight() const;
    // Reads one pixel of the last frame (x, y from the top-left). False outside the output.
    bool ReadPixel(int x, int y, SDL_Color& out);

    // Texture sizes the sprite cache holds for a sprite now (0, 0 if none).
    SDL_Point SpriteRasterSize(const std::string& name) const;
    RenderStats stats() const;
    // Drops every texture (after the device lost them, or to free memory).
    void ClearCaches();
    void SetTextCacheLimit(size_t entries, size_t bytes);
    // Sprite textures beyond this many bytes are dropped, least recently drawn first, and made
    // again when next drawn.
    void SetSpriteMemoryLimit(size_t bytes);
    // Where the pictures of the first frame are kept between runs (<dir>/pictures), so that the
    // next run shows it without rasterising; empty (the default): nowhere.
    void SetPictureCache(std::string dir) { pictureCache_ = std::move(dir); }

private:
    struct Sprite {
        SDL_Texture* texture = nullptr;
        bool vector = false;
        bool failed = false;
        std::string file;
        std::string svgData;         // kept so a new size needs no disk read
        float naturalW = 0, naturalH = 0;
        int w = 0, h = 0;            // texture size now
        int asked = 0;               // along the longer side, what it was rasterised for (the
                                     // rasteriser may round the size it gives up by a pixel)
        bool opaque = false;         // no pixel of the texture is transparent
        SDL_Rect content{};          // the pixels that are not fully transparent (of w x h)
        SDL_Rect crop{};             // the part of the w x h picture the texture holds
        long long lastLargeUse = 0;  // frame the sprite was last needed near its raster size
        long long lastUse = 0;       // frame the sprite was last drawn
        int lastNeed = 0;            // pixels needed along the longer side, last frame
        bool queued = false;         // being rasterised with the rest of a frame's new sprites
        int sameNeedFrames = 0;      // frames in a row it has been needed at that size
    };
    struct TextKey {
        std::string text;
        int pixels;
        int wrap;
        int align;  // horizontal: 0 left, 1 centre, 2 right
        bool bold;
        uint32_t rgb;  // alpha is applied when drawing
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        size_t operator()(const TextKey& k) const;
    };
    struct TextEntry {
        TextKey key;
        SDL_Texture* texture = nullptr;  // null: nothing to draw (empty or failed)
        int w = 0, h = 0;
        long long lastUse = 0;  // frame it was last drawn
    };
    using TextList = std::list<TextEntry>;

    SdlRenderer(Log& log, RendererPaths paths);
    void Setup();
    // A sprite's texture as drawn: the picture is fullW x fullH, the texture holds its crop.
    struct SpriteView {
        SDL_Texture* texture = nullptr;
        int fullW = 0, fullH = 0;
        SDL_Rect crop{}, content{};
        bool opaque = false;
    };
    SDL_Texture* SpriteTexture(const std::string& name, int rasterW, int rasterH, SpriteView& view);
    struct RasterJob {
        Sprite* sprite = nullptr;
        int needW = 0, needH = 0;  // the size to rasterise at (one of them; 0 for bitmaps)
        SDL_Surface* surface = nullptr;
        std::string cacheFile;  // where its pixels are kept between runs, if they are
    };
    Sprite& Entry(const std::string& name);
    float Need(const Sprite& s, int rasterW, int rasterH) const;
    int RasterCap() const;
    bool RasteriseSprite(Sprite& s, const std::string& name, int needW, int needH);
    // Rasterises (or decodes) on several threads; the surfaces are the caller's.
    void RunRasterJobs(std::vector<RasterJob>& jobs);
    static double JobPixels(const RasterJob& j);
    void LoadKeptPictures(std::vector<RasterJob>& jobs);
    void KeepPicture(const RasterJob& j);
    std::string KeptPictureFile(const RasterJob& j) const;
    bool Adopt(Sprite& s, const std::string& name, SDL_Surface* surf);
    SDL_Texture* MakeTexture(SDL_Surface* surf);
    void Prefetch(const DrawList& list, int w, int h);
    void DropTexture(Sprite& s);
    void EvictSprites(const Sprite* keep);
    SDL_Texture* Placeholder();
    TTF_Font* Font(int pixels, bool bold);
    const TextEntry* TextTexture(const DrawText& t);
    void DrawTextCommand(const DrawText& t);
    void FlushTriangles();
    void PushClippedToTexture(const SDL_Vertex (&tri)[3]);
    void DrawRectQuad(const SpriteView* view, const RectQuad& q);
    bool FillInMemory(const DrawCommand& c, const SpriteView& view);
    void ReleaseLeftBehind(const DrawList& list);
    void ReleaseTextLeftBehind();
    void SetClip(const DrawCommand& c);
    void Rasterise(const DrawList& list);
    void EvictText();
    void EvictStaleText();
    TextList::iterator DropText(TextList::iterator it);
    size_t SpriteLimit() const;
    bool ReadFrame(SDL_Surface*& out);

    Log& log_;
    RendererPaths paths_;
    SDL_Renderer* sdl_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Surface* surface_ = nullptr;  // software only
    int maxTexture_ = 4096;
    int outputMax_ = 960;  // the output's longer side, this frame
    bool ttfReady_ = false;

    DrawList list_;  // the last frame, for screenshots of a window
    bool drewFrame_ = false;
    long long frame_ = 0;
    unsigned long long scene_ = 0;  // the scene of the last list drawn

    std::unordered_map<std::string, Sprite> sprites_;
    SDL_Texture* placeholder_ = nullptr;
    size_t spriteBytes_ = 0;
    // 0: as many bytes as kSpriteScreens screens of the output hold (a scene with its pop-ups and
    // treatment screens, the others let go).
    size_t spriteByteLimit_ = 0;
    size_t outputPixels_ = 540 * 960;  // of the output, this frame
    std::string pictureCache_;
    bool rasterisedOnThreads_ = false;  // in the frame drawn last

    // Batching of consecutive triangle commands with the same texture and clip.
    std::vector<SDL_Vertex> batch_;
    // The largest triangle (in draw-list pixels) the batch's texture allows.
    float batchMaxArea_ = std::numeric_limits<float>::infinity();
    SDL_Texture* batchTexture_ = nullptr;

    bool clipOn_ = false;
    SDL_Rect clip_{};

    std::string fontData_[2];  // regular, bold; font files are read once
    bool fontMissing_[2] = {false, false};
    TTF_Font* faces_[2] = {nullptr, nullptr};  // regular, bold
    int faceSize_[2] = {0, 0};                 // the pixel size each face is set to now
    TextList texts_;
    std::unordered_map<TextKey, TextList::iterator, TextKeyHash> textIndex_;
    size_t textBytes_ = 0;
    // Lines of one scene, with room for counters and clocks that change as they run.
    size_t textLimit_ = 256;
    size_t textByteLimit_ = 6u << 20;
    std::map<std::string, bool> textFailures_;

    RenderStats stats_;
};

}  // namespace plat
