// The board's readers of compressed kernel pages for the paged region: from NAND flash in whole
// 512-byte pages, or from NOR flash as one run of bytes, into one static buffer. The board
// implements them (ruda/omap/3.2/cz); the pager picks one by the boot flash.
#pragma once

struct CzStream;

void cz_nand_read_page(CzStream* stream);
void cz_nor_read_page(CzStream* stream);
