// deckc OUT ID=FILE...: each WML file compiled by the engine's markup compiler into one entry of
// the engine's built-in decks, written to OUT as the initialisers of a table of {id, size,
// bytes} sorted by id (the build's include of the built-in deck table). Exit status 0; 1 when a
// file cannot be read or compiled (the compiler's code and message on one line); 2 usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: deckc OUT ID=FILE...\n", stderr);
        return 2;
    }
    NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
    NqExceptions_Init();
    NqMemoryManager_Init();
    struct Deck {
        long id;
        std::string bytes;
    };
    std::vector<Deck> decks;
    for (int i = 2; i < argc; i++) {
        const char* eq = strchr(argv[i], '=');
        if (!eq) {
            fprintf(stderr, "deckc: not ID=FILE: %s\n", argv[i]);
            return 2;
        }
        std::ifstream f(eq + 1, std::ios::binary);
        if (!f) {
            fprintf(stderr, "deckc: cannot read %s\n", eq + 1);
            return 1;
        }
        std::ostringstream text;
        text << f.rdbuf();
        std::string s = text.str();
        NqMID* mid = NqMidNew(int32_t(s.size()));
        memcpy(NqMidGetPtr(mid), s.data(), s.size());
        int32_t code = CompileMarkup(0, mid);
        const char* p = static_cast<const char*>(NqMidGetPtr(mid));
        std::string out(p, size_t(NqMidGetSize(mid)));
        NqMidUnref(mid);
        if (code) {
            fprintf(stderr, "deckc: %s: the compiler answers %d: %s\n", eq + 1, int(code), out.c_str());
            return 1;
        }
        decks.push_back({strtol(argv[i], nullptr, 10), out});
    }
    std::sort(decks.begin(), decks.end(), [](const Deck& a, const Deck& b) { return a.id < b.id; });
    FILE* o = fopen(argv[1], "w");
    if (!o) {
        fprintf(stderr, "deckc: cannot write %s\n", argv[1]);
        return 1;
    }
    fputs("// Written by tools/deckc from the WML files of the built-in decks.\n", o);
    for (const Deck& d : decks) {
        fprintf(o, "{%ld, %zu, reinterpret_cast<const uint8_t*>(\"", d.id, d.bytes.size());
        for (unsigned char c : d.bytes)
            fprintf(o, "\\x%02x", c);
        fputs("\")},\n", o);
    }
    return fclose(o) == 0 ? 0 : 1;
}
