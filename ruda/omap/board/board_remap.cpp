#include "ruda/omap/board/board_remap.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/devregs.h"

namespace {

constexpr u32 kDeviceAttrs = 3; // read-write, neither cached nor buffered
constexpr u32 kBoardBlockPhys = regblock::board.phys;
constexpr u32 kBoardBlockLength = regblock::board.length;

// The board block's address: physical until board_map_block has mapped it.
u32 board_block = kBoardBlockPhys;

// A block that cannot be mapped would leave an error code as its register address; nothing
// could reach the device afterwards, so start-up stops here with the block named.
u32 map_block(u32 phys, u32 length) {
    u32 va = vmem_map_physical(0, phys, length, kDeviceAttrs);
    if (is_error(va))
        panic(__FILE__, __LINE__, "cannot map the registers at %p: %R", (void*)uptr(phys), va);
    return va;
}

u32 zeroed_page(u32 length) {
    u32 va = vmem_kalloc(0, length);
    if (is_error(va)) panic(__FILE__, __LINE__, "no zero page: %R", va);
    memset(word_ptr<void>(va), 0, length);
    return va;
}

} // namespace

void board_remap_devices() {
    devregs_remap(map_block, zeroed_page, board_map_block);
}

void board_map_block() {
    board_block = map_block(kBoardBlockPhys, kBoardBlockLength);
}

u32 board_block_base() {
    return board_block;
}
