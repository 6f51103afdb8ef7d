// Names that clients give (Name headers, SetPath) joined to a service's root: a name may only
// lead below the root.
#include <cstring>

#include "kits/btstack/obex/obex.h"

namespace obex {

bool name_is_safe(const char* name) {
    if (!name || !*name || *name == '/') return false;
    const char* segment = name;
    for (const char* p = name;; p++) {
        u8 c = u8(*p);
        if (c == '/' || c == 0) {
            u32 n = u32(p - segment);
            if (n == 0) return false; // "a//b" or a trailing '/'
            if (n == 1 && segment[0] == '.') return false;
            if (n == 2 && segment[0] == '.' && segment[1] == '.') return false;
            if (c == 0) return true;
            segment = p + 1;
        } else if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') {
            return false;
        }
    }
}

bool join_path(const char* root, const char* folder, const char* name, char* out, u32 size) {
    if (!name_is_safe(name)) return false;
    u32 r = u32(strlen(root)), f = u32(strlen(folder)), n = u32(strlen(name));
    bool slash = r && root[r - 1] != '/';
    u32 total = r + (slash ? 1 : 0) + (f ? f + 1 : 0) + n;
    if (total + 1 > size) return false;
    u32 at = 0;
    memcpy(out, root, r);
    at = r;
    if (slash) out[at++] = '/';
    if (f) {
        memcpy(out + at, folder, f);
        at += f;
        out[at++] = '/';
    }
    memcpy(out + at, name, n + 1);
    return true;
}

} // namespace obex
