// The T9 candidates of key sequences by a scan of the word list (the words in database order, one
// a line, held packed as a length byte and the letters), the look-up the handset's engine makes: each sequence typed key by key, and at each
// key the words of that many letters whose letters are on the keys typed, or when there are none
// the distinct first letters of the longer words; at most 64 candidates, the scan ending when
// they are full. Prints the microseconds of the look-ups and the number of candidates of the
// sequences' last keys.
//
// usage: t9_lookup_peer WORDS SEQUENCE...
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kMaxCandidates = 64;

struct Candidates {
    std::string words[kMaxCandidates];
    unsigned count = 0;

    // False when full and the word is new; a word there already is not added again.
    bool add(const char* w, size_t n) {
        for (unsigned i = 0; i < count; i++)
            if (words[i].size() == n && !memcmp(words[i].data(), w, n)) return true;
        if (count == kMaxCandidates) return false;
        words[count++].assign(w, n);
        return true;
    }
};

unsigned char g_key_of[256];

bool typed(const unsigned char* w, const unsigned char* keys, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (g_key_of[w[i]] != keys[i]) return false;
    return true;
}

void collect(const std::vector<unsigned char>& list, const unsigned char* keys, size_t n,
             Candidates* c) {
    c->count = 0;
    const unsigned char* end = list.data() + list.size();
    for (const unsigned char* w = list.data(); w < end; w += 1 + *w)
        if (*w == n && typed(w + 1, keys, n) && !c->add(reinterpret_cast<const char*>(w + 1), n))
            return;
    if (c->count) return;
    for (const unsigned char* w = list.data(); w < end; w += 1 + *w)
        if (*w > n && typed(w + 1, keys, n) && !c->add(reinterpret_cast<const char*>(w + 1), n))
            return;
}

double now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) {
        fputs("usage: t9_lookup_peer WORDS SEQUENCE...\n"
              "The T9 candidates of each key sequence (digits 2 to 9) by a scan of the word list\n"
              "as the handset's engine makes it; prints \"us T candidates N\".\n",
              argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const char* groups[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    for (unsigned k = 0; k < 8; k++)
        for (const char* p = groups[k]; *p; p++)
            g_key_of[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(k + 2);
    FILE* f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "t9_lookup_peer: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    std::vector<unsigned char> list;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        size_t n = strcspn(line, "\r\n");
        if (n == 0) continue;
        if (n > 64) {
            fprintf(stderr, "t9_lookup_peer: %s: a word longer than 64 letters\n", argv[1]);
            return 1;
        }
        list.push_back(static_cast<unsigned char>(n));
        list.insert(list.end(), line, line + n);
    }
    fclose(f);
    std::vector<std::vector<unsigned char>> sequences;
    for (int i = 2; i < argc; i++) {
        std::vector<unsigned char> keys;
        for (const char* p = argv[i]; *p; p++) {
            if (*p < '2' || *p > '9') {
                fprintf(stderr, "t9_lookup_peer: %s: not a sequence of the keys 2 to 9\n", argv[i]);
                return 2;
            }
            keys.push_back(static_cast<unsigned char>(*p - '0'));
        }
        sequences.push_back(keys);
    }
    static Candidates c;
    unsigned long total = 0;
    double start = now_us();
    for (const auto& keys : sequences) {
        for (size_t n = 1; n <= keys.size(); n++)
            collect(list, keys.data(), n, &c);
        total += c.count;
    }
    printf("us %.0f candidates %lu\n", now_us() - start, total);
    return 0;
}
