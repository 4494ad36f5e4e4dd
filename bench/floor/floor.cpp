// The floor for start-up figures: the least a program can do to show what the game's first frame
// shows. It opens the same window as the game (portrait 540x960, SDL2 only), draws one frame of
// 300 blended sprites from one texture made in memory, presents it and says "ok" the way a
// scripted game answers its first "frames 1", then exits. scripts/bench times both to that line.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int w = 540, h = 960;
    if (argc > 2) {
        w = std::atoi(argv[1]);
        h = std::atoi(argv[2]);
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (win && !r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    // A soft disc, so the sprites need blending as the game's do.
    const int s = 64;
    SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormat(0, s, s, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(disc->pixels) + y * disc->pitch);
        for (int x = 0; x < s; ++x) {
            int dx = 2 * x - s + 1, dy = 2 * y - s + 1;
            Uint32 a = dx * dx + dy * dy < s * s ? 255u : 0u;
            row[x] = a << 24 | 0xe08040u;
        }
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, disc);
    SDL_FreeSurface(disc);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 245, 230, 205, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < 300; ++i) {
        SDL_Rect d{(i * 37) % (w - s), (i * 53) % (h - s), s, s};
        SDL_RenderCopy(r, tex, nullptr, &d);
    }
    SDL_RenderPresent(r);
    std::puts("ok");
    std::fflush(stdout);
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
