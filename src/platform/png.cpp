/*
 * Writes a surface as an RGB PNG, dropping alpha. The pixels are converted to a known layout,
 * filtered row by row, compressed in one go and wrapped in chunks. The whole file is built in
 * memory before the path is opened, so a conversion or compression error leaves an existing file
 * untouched.
 */
#include "platform/png.hpp"

#include <SDL2/SDL.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace plat {

namespace {

// PNG stores its integers with the highest byte first: 258 becomes 0, 0, 1, 2.
void Be32(std::vector<unsigned char>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void Chunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, size_t n) {
    Be32(out, uint32_t(n));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written.
    size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    Be32(out, uint32_t(crc32(0, out.data() + at, uInt(n + 4))));
}

}  // namespace

bool WritePng(SDL_Surface* surface, const std::string& path, std::string& err) {
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        err = "nothing to write";
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) {
        err = SDL_GetError();
        return false;
    }
    // Frees the converted copy on every return; the surface passed in stays the caller's.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> keep(rgba, SDL_FreeSurface);
    const int w = rgba->w, h = rgba->h;
    const size_t rowBytes = size_t(w) * 3;

    // Each row with the "up" filter (the difference from the row above), which costs little and
    // lets the fastest level shrink large flat areas as well as the default level does.
    std::vector<unsigned char> raw((rowBytes + 1) * size_t(h));
    std::vector<unsigned char> prev(rowBytes, 0), cur(rowBytes);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, which may be more than four bytes times the width.
        const auto* px = static_cast<const unsigned char*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch);
        for (int x = 0; x < w; ++x) std::memcpy(&cur[size_t(x) * 3], px + size_t(x) * 4, 3);
        unsigned char* out = raw.data() + size_t(y) * (rowBytes + 1);
        // The byte before each row names its filter: 0 for none, 2 for "up". The first row has
        // nothing above it.
        out[0] = y == 0 ? 0 : 2;
        // Differences wrap modulo 256, as the reader's sums do: 10 below 250 is stored as 16, and
        // 250 + 16 gives 10 again.
        for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = static_cast<unsigned char>(cur[i] - prev[i]);
        // The unfiltered row becomes the one above; the old buffer is fully overwritten in the
        // next pass.
        prev.swap(cur);
    }
    // Room for the worst case; compress2 then sets packedSize to the length really used, which is
    // what IDAT gets.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED) != Z_OK) {
        err = "cannot compress the image";
        return false;
    }

    std::vector<unsigned char> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char ihdr[13];
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<unsigned char>(uint32_t(w) >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<unsigned char>(uint32_t(h) >> (24 - 8 * i));
    }
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 2;   // RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    Chunk(file, "IHDR", ihdr, sizeof ihdr);
    Chunk(file, "IDAT", packed.data(), packedSize);
    Chunk(file, "IEND", nullptr, 0);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        err = std::string("cannot open it for writing: ") + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that it runs even after a failed write, and its result counts because
    // buffered bytes may only reach the disk here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        err = "cannot write it (disk full?)";
        std::remove(path.c_str());  // no half a picture left behind
    }
    return ok;
}

}  // namespace plat
