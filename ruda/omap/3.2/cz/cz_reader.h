// Readers of compressed kernel pages for the paged region: from NAND flash in whole 512-byte
// pages, or from NOR flash as one run of bytes, into one static buffer.
#pragma once

#include "ruda/arm/paging/vmipaging.h"

void cz_nand_read_page(CzStream* stream);
void cz_nor_read_page(CzStream* stream);
