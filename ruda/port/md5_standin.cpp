// Provisional md5_digest until the kernel library's own lands: the digest computed by the
// OpenSSL crypto library, linked statically for this one call.
#include <openssl/evp.h>

#include "ruda/port/md5.h"

void md5_digest(u8 out[16], const void* data, u32 length) {
    unsigned int n = 16;
    EVP_Digest(data, length, out, &n, EVP_md5(), nullptr);
}
