// Readers of compressed kernel pages for the paged region: from NAND flash in whole 512-byte
// pages, or from NOR flash as one run of bytes, into one static buffer.
#pragma once

#include "ruda/arm/paging/vmipaging.h"
#include "ruda/port/board/page_reader.h"
