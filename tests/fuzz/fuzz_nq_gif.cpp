// GIF data through its image (see fuzz_nq_pictures.cpp).
#define FUZZ_PICTURE 2
#include "tests/fuzz/fuzz_nq_pictures.cpp"
