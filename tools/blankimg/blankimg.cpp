// blankimg: writes an erased flash or empty card image of a given size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int usage(int rc) {
    printf("usage: blankimg OUTPUT SIZE_KB [FILL]\n"
           "Writes an image of SIZE_KB kilobytes filled with the byte FILL (default 0xff, erased "
           "flash; use 0 for an empty card).\n");
    return rc;
}

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "--help")) return usage(0);
    if (argc < 3 || argc > 4) return usage(2);
    long kb = strtol(argv[2], nullptr, 0);
    int fill = argc == 4 ? int(strtol(argv[3], nullptr, 0)) : 0xff;
    if (kb <= 0) return usage(2);
    FILE* f = fopen(argv[1], "wb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> block(1024, (unsigned char)fill);
    for (long i = 0; i < kb; i++)
        if (fwrite(block.data(), 1, block.size(), f) != block.size()) {
            perror(argv[1]);
            return 1;
        }
    return fclose(f) == 0 ? 0 : 1;
}
