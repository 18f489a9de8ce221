/* The stb_image peer: loads a .bmp with 4 channels (RGBA) or 1 (gray) and
 * writes the pixels to OUT.
 *   stb_convert IN OUT argb|gray */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int channels = strcmp(argv[3], "gray") == 0 ? 1 : 4;
    int w, h, n;
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, channels);
    if (!px) return 1;
    FILE* f = fopen(argv[2], "wb");
    if (!f) return 1;
    fwrite(px, 1, (size_t)w * h * channels, f);
    fclose(f);
    stbi_image_free(px);
    return 0;
}
