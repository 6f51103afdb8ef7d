// The loader image on the simulated handset: the launcher plays the boot code and enters the
// image's entry code.
#include "sim/sim.h"

extern "C" void image_entry(uint32_t r0, uint32_t r1);
extern "C" char __executable_start[], etext[], _end[];

int main(int argc, char** argv) {
    sim::ImageInfo image{image_entry, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)};
    return sim::launch(argc, argv, image);
}
