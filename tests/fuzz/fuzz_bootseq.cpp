// The boot image sequence file's entries on arbitrary text: every entry's name is a non-empty
// word inside the text, coordinates stay in range, and the walk ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/grl/splash/bootseq_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(malloc(size + 1));
    memcpy(text, data, size);
    text[size] = 0;
    char* p = text;
    BootSeqEntry e;
    size_t entries = 0;
    while (bootseq_next(&p, &e)) {
        if (e.name < text || e.name >= text + size || !*e.name) abort();
        for (const char* c = e.name; *c; c++)
            if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') abort();
        if (e.x < -1 || e.x > 0x7FFF || e.y < -1 || e.y > 0x7FFF) abort();
        if (p < text || p > text + size || ++entries > size) abort();
    }
    free(text);
    return 0;
}
