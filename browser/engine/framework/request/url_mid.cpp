// URL texts out of memory handles.
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/framework/memory/nq_mid.h"

bool UrlCopyFromMID(NqMID* mid, char* buffer, int32_t size) {
    buffer[0] = 0;
    int32_t n = NqMidGetSize(mid);
    const char* data = n > 0 ? static_cast<const char*>(NqMidLock(mid)) : nullptr;
    if (!data) return !mid || n == 0;
    const char* nul = static_cast<const char*>(memchr(data, 0, size_t(n)));
    int32_t len = nul ? int32_t(nul - data) : n;
    bool fit = len < size;
    if (fit) {
        memcpy(buffer, data, size_t(len));
        buffer[len] = 0;
    }
    NqMidUnlock(mid);
    return fit;
}
