// Names from OBEX clients joined to a root, and folder listings of entries with any names: a
// name taken as safe never leads out of the root, and every listing is well-formed XML in the
// sense that matters here (no raw markup characters inside an attribute).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kits/btstack/obex/obex_listing.h"

using namespace obex;

namespace {

std::string g_name;
int g_left;

u32 first_op(void*, const char*, u32* search, StoreInfo* out) {
    *search = 9;
    memset(out, 0, sizeof *out);
    memcpy(out->name, g_name.data(), g_name.size() < 259 ? g_name.size() : 259);
    out->size = 0xFFFFFFFF;
    out->mtime = u32(g_name.size()) * 0x01000193u;
    out->flags = g_name.size() & 1;
    return STORE_OK;
}

u32 next_op(void* c, u32 s, StoreInfo* out) {
    if (g_left-- <= 0) return STORE_NOT_FOUND;
    u32 ignored;
    (void)s;
    return first_op(c, "", &ignored, out);
}

u32 end_op(void*, u32 s) {
    if (s != 9) __builtin_trap();
    return STORE_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.substr(0, name.find('\0'));
    char out[64];
    if (join_path("/root/", "f", name.c_str(), out, sizeof out)) {
        std::string p = out;
        if (p.compare(0, 8, "/root/f/")) __builtin_trap();
        std::string rest = "/" + p.substr(6) + "/";
        if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos ||
            rest.find("//") != std::string::npos || rest.find('\\') != std::string::npos)
            __builtin_trap();
    }
    g_name = name;
    g_left = int(size % 5);
    StoreOps store = {};
    store.first_entry = first_op;
    store.next_entry = next_op;
    store.end_search = end_op;
    MemOps mem = {[](u32 n) { return malloc(n); }, free};
    char* listing = nullptr;
    u32 length = 0;
    if (build_listing(&store, nullptr, &mem, "/root", size & 2, &listing, &length) == STORE_OK) {
        if (strlen(listing) != length) __builtin_trap();
        // Inside each name="..." no '<', '>', '"' or '&' outside an entity may remain.
        for (const char* p = listing; (p = strstr(p, "name=\""));) {
            p += 6;
            const char* end = strchr(p, '"');
            if (!end) __builtin_trap();
            for (const char* q = p; q < end; q++) {
                if (*q == '<' || *q == '>') __builtin_trap();
                if (*q == '&' && strncmp(q, "&amp;", 5) && strncmp(q, "&lt;", 4) &&
                    strncmp(q, "&gt;", 4) && strncmp(q, "&quot;", 6) && strncmp(q, "&apos;", 6))
                    __builtin_trap();
            }
            p = end;
        }
        free(listing);
    }
    return 0;
}
