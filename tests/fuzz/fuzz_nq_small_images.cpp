// WBMP and LZRW1 data through their images: the first byte picks the kind (odd: WBMP), the
// rest is the file; the checks are the PNG target's.
#define FUZZ_SMALL_IMAGES 1
#include "tests/fuzz/fuzz_nq_png.cpp"
