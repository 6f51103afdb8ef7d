// Kernel services for host tests of parsers (zip, class archives): a heap whose every block lies
// below 4 GB directly in front of an unmapped page, so that a read past a block's end faults at
// once, and the debug channel captured in a string.
#pragma once

#include <string>

namespace host_kernel {

// Everything printed with kprintf since the last call, and clear it.
std::string take_output();
// Blocks currently allocated (leak checks).
long live_blocks();
// Make every allocation from the n-th one on (0: the next) fail; -1 switches failures off.
void fail_allocations_from(long n);

} // namespace host_kernel
