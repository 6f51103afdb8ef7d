// Whole reads over the FAT layer's piecewise reads.
#include "ruda/port/fat/fat.h"

s32 fat_read_upto(FatFile* file, void* buffer, u32 length) {
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < length) {
        s32 n = fat_read(file, out + done, s32(length - done));
        if (n == -1 || n == 0) break; // the end of the file
        if (n < 0) return n;
        done += u32(n);
    }
    return s32(done);
}
