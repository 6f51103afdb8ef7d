// The MIME extension map: the built-in table, the pairs loaded from "/sys/mimeext.map", look-ups
// by extension and by type, and appends of new pairs.
#include "browser/framework/storage/posix/nq_mime_map.h"

#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_text.h"

namespace {

const char kMapPath[] = "/sys/mimeext.map";

struct Pair {
    const char* ext;
    const char* type;
};

const Pair kBuiltIn[] = {
    {"jar", "application/java-archive"},
    {"smil", "application/smil"},
    {"wmlc", "application/vnd.wap.wmlc"},
    {"wmls", "application/vnd.wap.wmlscriptc"},
    {"xht", "application/xhtml+xml"},
    {"xhtml", "application/xhtml+xml"},
    {"midi", "audio/midi"},
    {"mp3", "audio/mp3"},
    {"wav", "audio/wav"},
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"wpng", "image/x-vd-wpng"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"wml", "text/vnd.wap.wml"},
    {"text", "text/plain"},
    {"txt", "text/plain"},
    {"mml", "text/x-mml"},
    {"xml", "text/xml"},
    {"jad", "text/vnd.sun.j2me.app-descriptor"},
    {"nqsvg", "kelvane/svg"},
    {"svg", "image/svg"},
};
constexpr int32_t kBuiltIns = int32_t(sizeof kBuiltIn / sizeof kBuiltIn[0]);

// The loaded pairs; each pair's texts live in one heap block.
Pair* g_loaded;
int32_t g_count;
int32_t g_capacity;

const Pair& pair_at(int32_t i) {
    return i < kBuiltIns ? kBuiltIn[i] : g_loaded[i - kBuiltIns];
}
int32_t pairs() {
    return kBuiltIns + g_count;
}

bool type_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c && std::strchr("!#$%&'*+-.^_`|~", c));
}
bool ext_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+';
}
// A bare type: token characters around exactly one '/', neither side empty.
bool bare_type(const char* t, int32_t n) {
    int32_t slash = -1;
    for (int32_t i = 0; i < n; i++) {
        if (t[i] == '/') {
            if (slash >= 0) return false;
            slash = i;
        } else if (!type_char(t[i])) {
            return false;
        }
    }
    return slash > 0 && slash < n - 1 && n < 128;
}
bool bare_ext(const char* e, int32_t n) {
    if (n <= 0 || n >= 32) return false;
    for (int32_t i = 0; i < n; i++)
        if (!ext_char(e[i])) return false;
    return true;
}

// Extensions compare after canonical decomposition and case folding: a name's extension may be
// written with letters outside ASCII that fold or decompose to a pair's (the long s, the Kelvin
// sign). ASCII-only extensions take the short way.
bool same_ext(const char* a, int32_t n, const char* b) {
    bool ascii = true;
    for (int32_t i = 0; i < n; i++)
        if (static_cast<unsigned char>(a[i]) >= 0x80) ascii = false;
    if (ascii) return nq_strlen(b) == size_t(n) && nq_strncasecmp(a, b, size_t(n)) == 0;
    char small[32];
    if (n >= int32_t(sizeof small)) return false;
    std::memcpy(small, a, size_t(n));
    small[n] = '\0';
    return NqUTF8EqualNoCase(small, b);
}

bool append_loaded(const char* type, int32_t tn, const char* ext, int32_t en) {
    if (g_count == g_capacity) {
        int32_t cap = g_capacity ? g_capacity * 2 : 16;
        auto* grown = static_cast<Pair*>(NqRealloc(g_loaded, cap * int32_t(sizeof(Pair))));
        if (!grown) return false;
        g_loaded = grown;
        g_capacity = cap;
    }
    auto* text = static_cast<char*>(NqMalloc(tn + en + 2));
    if (!text) return false;
    for (int32_t i = 0; i < tn; i++)
        text[i] = char(type[i] >= 'A' && type[i] <= 'Z' ? type[i] + 32 : type[i]);
    text[tn] = '\0';
    std::memcpy(text + tn + 1, ext, size_t(en));
    text[tn + 1 + en] = '\0';
    g_loaded[g_count++] = Pair{text + tn + 1, text};
    return true;
}

// One line of the file: pairs of (type, extension) tokens; a line with a damaged token or an odd
// count of them adds nothing.
void load_line(const char* p, int32_t n) {
    const char* tokens[16];
    int32_t lengths[16];
    int32_t count = 0;
    for (int32_t i = 0; i < n;) {
        while (i < n && p[i] == ' ')
            i++;
        if (i == n) break;
        int32_t start = i;
        while (i < n && p[i] != ' ')
            i++;
        if (count == 16) return;
        tokens[count] = p + start;
        lengths[count++] = i - start;
    }
    if (count % 2) return;
    for (int32_t k = 0; k < count; k += 2)
        if (!bare_type(tokens[k], lengths[k]) || !bare_ext(tokens[k + 1], lengths[k + 1])) return;
    for (int32_t k = 0; k < count; k += 2)
        append_loaded(tokens[k], lengths[k], tokens[k + 1], lengths[k + 1]);
}

// The type for an extension: the first pair, built-in table first. With a mask, the first
// pair whose type's content flags share a bit with it; when only pairs that miss the mask
// match, the last of them.
const char* type_of(const char* ext, int32_t n, uint32_t mask) {
    const char* missed = nullptr;
    for (int32_t i = 0; i < pairs(); i++) {
        if (!same_ext(ext, n, pair_at(i).ext)) continue;
        if (!mask || (NqService::GetContentTypeFlags(pair_at(i).type) & mask))
            return pair_at(i).type;
        missed = pair_at(i).type;
    }
    return missed;
}

// The folder's category bits for the extensions that name both sound and video files.
uint32_t preference_mask(const char* name, const char* ext, int32_t n) {
    if (n != 3 || (nq_strncasecmp(ext, "mp4", 3) != 0 && nq_strncasecmp(ext, "3gp", 3) != 0))
        return 0;
    const char* slash = strrchr(name, '/');
    if (!slash) return 0;
    char folder[kNqFsMaxPath];
    size_t d = size_t(slash - name);
    if (d == 0 || d >= sizeof folder) return 0;
    memcpy(folder, name, d);
    folder[d] = '\0';
    return NqCategory::GetAttributes(folder);
}

} // namespace

const char* NqFsLastExtension(const char* name, int32_t* length) {
    if (!name) return nullptr;
    const char* dots[2] = {nullptr, nullptr}; // the positions after the last two dots
    for (const char* p = name; *p; p++) {
        if (*p == '/') dots[0] = dots[1] = nullptr;
        if (*p == '.') {
            dots[0] = dots[1];
            dots[1] = p + 1;
        }
    }
    for (int k = 1; k >= 0; k--) {
        const char* e = dots[k];
        if (!e) continue;
        const char* end = k == 1 ? e + nq_strlen(e) : dots[1] - 1;
        int32_t n = int32_t(end - e);
        if (n <= 0) continue;
        if (n == 3 && (nq_strncasecmp(e, "huf", 3) == 0 || nq_strncasecmp(e, "viv", 3) == 0))
            continue;
        if (length) *length = n;
        return e;
    }
    return nullptr;
}

const char* NqFsGetMimeType(const char* name) {
    int32_t n = 0;
    const char* ext = NqFsLastExtension(name, &n);
    return ext ? type_of(ext, n, preference_mask(name, ext, n)) : nullptr;
}

const char* NqFsExtensionForType(const char* type, const char* ext) {
    if (!type) return nullptr;
    const char* last = nullptr;
    for (int32_t i = 0; i < pairs(); i++) {
        const Pair& p = pair_at(i);
        if (nq_strcasecmp(p.type, type) != 0) continue;
        if (ext && nq_strcasecmp(p.ext, ext) == 0) return p.ext;
        last = p.ext;
    }
    return last;
}

bool NqFsAddMimePair(const char* type, const char* ext) {
    if (!type) return false;
    // Only the bare type: parameters and spaces would misalign every later pair.
    int32_t tn = 0;
    while (type[tn] == ' ')
        type++;
    while (type[tn] && type[tn] != ';' && type[tn] != ' ')
        tn++;
    char bare[128];
    if (tn <= 0 || tn >= int32_t(sizeof bare)) return false;
    for (int32_t i = 0; i < tn; i++)
        bare[i] = char(type[i] >= 'A' && type[i] <= 'Z' ? type[i] + 32 : type[i]);
    bare[tn] = '\0';
    if (!bare_type(bare, tn)) return false;
    char e[40];
    if (ext) {
        if (!bare_ext(ext, int32_t(nq_strlen(ext)))) return false;
        nq_strcpy(e, ext);
    } else {
        const char* three = bare + (tn > 3 ? tn - 3 : 0);
        const char* slash = nq_strrchr(three, '/');
        nq_strcpy(e, slash ? slash + 1 : three);
    }
    int32_t en = int32_t(nq_strlen(e));
    if (en == 0) return false;
    for (int32_t k = 0; type_of(e, int32_t(nq_strlen(e)), 0); k++) {
        if (k == 100) return false;
        char* d = e + en; // the attempt's decimal digits behind the extension
        if (k >= 10) *d++ = char('0' + k / 10);
        *d++ = char('0' + k % 10);
        *d = '\0';
    }
    // Read-write, so that a last line without its end is ended before the new one.
    int32_t fd = NqFsOpen(kMapPath, 258);
    if (fd < 0) return false;
    int32_t end = NqFsSeek(fd, 0, 2);
    char line[200];
    int32_t n = 0;
    char last = '\n';
    if (end > 0 && (NqFsSeek(fd, end - 1, 0) != end - 1 || NqFsRead(fd, &last, 1) != 1)) end = -1;
    if (last != '\n' && last != '\r') line[n++] = '\n';
    line[n++] = ' ';
    for (const char* p = bare; *p; p++)
        line[n++] = *p;
    line[n++] = ' ';
    for (const char* p = e; *p; p++)
        line[n++] = *p;
    line[n++] = '\n';
    bool ok = end >= 0 && end + n <= kNqMimeMapLimit && NqFsWrite(fd, line, n) == n;
    NqFsClose(fd);
    return ok && append_loaded(bare, tn, e, int32_t(nq_strlen(e)));
}

const char* NqFsExtensionForTypeAdding(const char* type, const char* ext) {
    if (!type || !*type) return nullptr;
    if (nq_strcasecmp(type, "application/octet-stream") == 0) return ext;
    if (const char* known = NqFsExtensionForType(type, nullptr)) return known;
    if (!ext || !NqFsAddMimePair(type, ext)) return nullptr;
    return g_loaded[g_count - 1].ext;
}

void NqFsMimeMap_Load() {
    NqFsMimeMap_Unload();
    int32_t fd = NqFsOpen(kMapPath, 0);
    if (fd < 0) return;
    int32_t size = NqFsSeek(fd, 0, 2);
    if (size > 0 && size <= 4 * kNqMimeMapLimit && NqFsSeek(fd, 0, 0) == 0) {
        auto* text = static_cast<char*>(NqMalloc(size));
        if (text && NqFsRead(fd, text, size) == size) {
            int32_t start = 0;
            for (int32_t i = 0; i <= size; i++) {
                if (i == size || text[i] == '\n' || text[i] == '\r') {
                    load_line(text + start, i - start);
                    start = i + 1;
                }
            }
        }
        if (text) NqFree(text);
    }
    NqFsClose(fd);
}

void NqFsMimeMap_Unload() {
    for (int32_t i = 0; i < g_count; i++)
        NqFree(const_cast<char*>(g_loaded[i].type));
    if (g_loaded) NqFree(g_loaded);
    g_loaded = nullptr;
    g_count = g_capacity = 0;
}

namespace {

// Loads the map when the suite's file level starts and frees it when the level stops.
class MimeMapLevel : public NqInitObject {
  public:
    MimeMapLevel() : NqInitObject(kFile) {}
    void Init() override { NqFsMimeMap_Load(); }
    void Terminate() override { NqFsMimeMap_Unload(); }
};
MimeMapLevel g_level;

} // namespace
