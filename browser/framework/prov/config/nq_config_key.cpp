// Key checks and the component walk.
#include "browser/framework/prov/config/nq_config_key.h"

#include <cstring>

#include "browser/framework/prov/config/nq_config.h"

namespace {

bool is_separator(char c) {
    return c == '.' || c == ':';
}

// The path behind the namespace's ':': components and indexes as nq_config.h gives them.
bool path_valid(const char* p) {
    bool index = false; // the component ahead follows ".."
    for (;;) {
        size_t n = index ? strspn(p, "0123456789") : strcspn(p, ".:");
        if (n == 0) return false; // empty, or "..." / ".." without digits
        p += n;
        if (*p == '\0') return true;
        if (*p != '.') return false; // ':' inside the path, or an index that goes on
        p++;
        index = *p == '.';
        if (index) p++;
    }
}

} // namespace

bool NqConfigKeyValid(const char* key, bool listing) {
    if (!key) return false;
    size_t n = strnlen(key, size_t(kNqConfigKeyMax) + 1);
    if (n == 0 || n > size_t(kNqConfigKeyMax)) return false;
    size_t ns = strcspn(key, ".:");
    if (ns == 0 || key[ns] == '.') return false; // no namespace, or one with a '.'
    if (key[ns] == '\0') return listing;         // "browser"
    const char* path = key + ns + 1;
    if (*path == '\0') return listing; // "browser:"
    return path_valid(path);
}

int32_t NqConfigKeyComponent(const char* p, const char** next) {
    const char* start = p;
    if (*p == '.') p++; // the index's own '.'
    while (*p && !is_separator(*p))
        p++;
    int32_t n = int32_t(p - start);
    *next = *p ? p + 1 : p;
    return n;
}
