/* The SDL2 peer: loads a .bmp with SDL_LoadBMP, converts it to the named
 * pixel format and writes the pixels to OUT.
 *   sdl_convert IN OUT argb|bgr24 */
#include <SDL.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    Uint32 format = strcmp(argv[3], "argb") == 0 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_BGR24;
    SDL_Surface* in = SDL_LoadBMP(argv[1]);
    if (!in) return 1;
    SDL_Surface* out = SDL_ConvertSurfaceFormat(in, format, 0);
    if (!out) return 1;
    FILE* f = fopen(argv[2], "wb");
    if (!f) return 1;
    const size_t row = (size_t)out->w * out->format->BytesPerPixel;
    for (int y = out->h; y-- > 0;) fwrite((const char*)out->pixels + (size_t)y * out->pitch, 1, row, f);
    fclose(f);
    SDL_FreeSurface(out);
    SDL_FreeSurface(in);
    return 0;
}
