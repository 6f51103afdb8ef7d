// Check of the image's code and read-only data against the MD5 digests stored at build time.
#pragma once

#include "ruda/port/types.h"

// 1 when the digests of .text (from the image start) and of .rodata match the stored ones, else
// 0. An image laid out without stored digests has nothing to compare and answers 1.
u32 md5_check_sections();
// Starts the check thread at priority 2; it stops the system when the image is corrupt.
void md5_check_start();
