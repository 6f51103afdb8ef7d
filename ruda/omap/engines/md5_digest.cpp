// MD5 of a whole buffer for host builds, which have no hash engine: hashed in software, the
// same digest (the system's own is in engines/hash_engine.cpp).
#include "ruda/port/board/md5_digest.h"

#include "ruda/port/crypto/md5.h"

void md5_digest(u8 out[16], const void* data, u32 length) {
    md5(out, data, length);
}
