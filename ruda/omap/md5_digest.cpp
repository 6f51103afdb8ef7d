// MD5 of a whole buffer. This board model has no hash engine, so every input is hashed in
// software; the result is the same digest.
#include "ruda/omap/md5_digest.h"

#include "ruda/port/crypto/md5.h"

void md5_digest(u8 out[16], const void* data, u32 length) {
    md5(out, data, length);
}
