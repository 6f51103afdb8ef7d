// magnitude_probe: runs the big integer word loops on words read from standard input, for
// magnitude_test.py to compare with Python's integers. One request a line, words in hex:
//   square LEN ZLEN X...            -> Z (ZLEN words; Z starts as ones to show what is written)
//   mont NLEN MLEN INV N... MOD...   -> N after the reduction
//   muladd OUTLEN OFFSET LEN K OUT... IN... -> carry, then OUT
//   addone ALEN OFFSET MLEN CARRY A... -> result, then A
//   multiply XLEN YLEN X... Y...     -> Z (XLEN + YLEN words)
//   shl|shr LEN N A...               -> A
#include <cstdio>
#include <cstring>
#include <vector>

#include "native/java/math/magnitude.h"

namespace {

bool read_words(std::vector<u32>& v, u32 n) {
    v.resize(n);
    for (u32 i = 0; i < n; i++)
        if (scanf("%x", &v[i]) != 1) return false;
    return true;
}

void print_words(const char* label, const u32* w, u32 n) {
    printf("%s", label);
    for (u32 i = 0; i < n; i++)
        printf(" %x", w[i]);
    printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        printf("usage: magnitude_probe < REQUESTS (see the source's head for the requests)\n");
        return strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    char op[16];
    while (scanf("%15s", op) == 1) {
        std::vector<u32> a, b, c;
        u32 p[4];
        if (!strcmp(op, "square")) {
            if (scanf("%x %x", &p[0], &p[1]) != 2 || !read_words(a, p[0])) return 1;
            std::vector<u32> z(p[1], 0xffffffffu);
            mag::square(a.data(), p[0], z.data(), p[1]);
            print_words("z", z.data(), p[1]);
        } else if (!strcmp(op, "mont")) {
            if (scanf("%x %x %x", &p[0], &p[1], &p[2]) != 3 || !read_words(a, p[0]) || !read_words(b, p[1]))
                return 1;
            mag::mont_reduce(a.data(), p[0], b.data(), p[1], p[2]);
            print_words("n", a.data(), p[0]);
        } else if (!strcmp(op, "muladd")) {
            if (scanf("%x %x %x %x", &p[0], &p[1], &p[2], &p[3]) != 4 || !read_words(a, p[0]) ||
                !read_words(b, p[2]))
                return 1;
            u32 carry = mag::mul_add(a.data(), p[0], b.data(), p[1], p[2], p[3]);
            printf("carry %x\n", carry);
            print_words("out", a.data(), p[0]);
        } else if (!strcmp(op, "addone")) {
            if (scanf("%x %x %x %x", &p[0], &p[1], &p[2], &p[3]) != 4 || !read_words(a, p[0])) return 1;
            u32 r = mag::add_one(a.data(), p[0], p[1], p[2], p[3]);
            printf("result %x\n", r);
            print_words("a", a.data(), p[0]);
        } else if (!strcmp(op, "multiply")) {
            if (scanf("%x %x", &p[0], &p[1]) != 2 || !read_words(a, p[0]) || !read_words(b, p[1])) return 1;
            c.assign(p[0] + p[1], 0xffffffffu);
            mag::multiply(a.data(), p[0], b.data(), p[1], c.data());
            print_words("z", c.data(), p[0] + p[1]);
        } else if (!strcmp(op, "shl") || !strcmp(op, "shr")) {
            if (scanf("%x %x", &p[0], &p[1]) != 2 || !read_words(a, p[0])) return 1;
            if (op[2] == 'l') mag::shift_left_small(a.data(), p[0], p[1]);
            else mag::shift_right_small(a.data(), p[0], p[1]);
            print_words("a", a.data(), p[0]);
        } else {
            fprintf(stderr, "magnitude_probe: unknown request %s\n", op);
            return 2;
        }
        fflush(stdout);
    }
    return 0;
}
