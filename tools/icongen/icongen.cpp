// Renders the game's SVG icon into the PNG sizes desktops look for:
//   icongen ICON.svg OUTDIR SIZE...   writes OUTDIR/<size>/com.quorvel.tillomed.png
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Renders one SVG at each requested size and saves every result as a PNG in a directory named
// after the size. Sizes are handled one by one, so a failure ends the run but leaves the icons
// already written. Status 2 means bad arguments, 1 a failed read or write.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icongen ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is not a number, so the lower bound rejects that too.
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "icongen: bad size %s\n", argv[i]);
            return 2;
        }
        SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) {
            std::fprintf(stderr, "icongen: cannot read %s: %s\n", argv[1], SDL_GetError());
            return 1;
        }
        std::filesystem::path dir = std::filesystem::path(argv[2]) / std::to_string(size);
        std::filesystem::create_directories(dir);
        std::string out = (dir / "com.quorvel.tillomed.png").string();
        int rc = IMG_SavePNG(s, out.c_str());
        SDL_FreeSurface(s);
        if (rc != 0) {
            std::fprintf(stderr, "icongen: cannot write %s: %s\n", out.c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
