// The entries of a boot image sequence file: four fields each (time in ms after the start,
// centre x, centre y, file name), separated by blanks, tabs or line ends.
#pragma once

#include "ruda/port/types.h"

struct BootSeqEntry {
    s64 ms;      // as strtol reads it with base 0 (a word that is no number reads as 0)
    s32 x, y;    // -1: the screen's centre (any negative value); kept within 16 bits
    char* name;  // NUL-terminated inside the text
};

// The next entry from *text (which the call cuts at the end of the name and moves past it);
// false when the text ends before a whole entry.
bool bootseq_next(char** text, BootSeqEntry* entry);
