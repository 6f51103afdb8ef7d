// Resource files for the sound engine's tests: "IREZ" images built entry by entry, with the
// chain, the count and the lengths open to damage.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace irez {

struct Entry {
    std::string type;
    s32 id;
    std::string name;
    std::string data;
};

inline void put32(std::string& s, u32 v) {
    for (int b = 24; b >= 0; b -= 8)
        s += char(v >> b);
}

inline u32 get32(const std::string& s, size_t at) {
    return snd_get32be(s.data() + at);
}

constexpr s64 kCountOfEntries = INT64_MIN;

// Entries in order, each naming the next one's offset and the last the file's end; the count
// is the number of entries unless given.
inline std::string build(const std::vector<Entry>& entries, s64 count = kCountOfEntries) {
    std::string s = "IREZ";
    put32(s, 0);
    put32(s, u32(count == kCountOfEntries ? s64(entries.size()) : count));
    for (const Entry& e : entries) {
        u32 next = u32(s.size() + 17 + e.name.size() + e.data.size());
        put32(s, next);
        s += e.type.substr(0, 4);
        put32(s, u32(e.id));
        s += char(e.name.size());
        s += e.name;
        put32(s, u32(e.data.size()));
        s += e.data;
    }
    return s;
}

// Offset of entry i (0 is the first) of a file built by build().
inline u32 entry_offset(const std::string& file, u32 i) {
    u32 at = 12;
    while (i--)
        at = get32(file, at);
    return at;
}

inline void set32(std::string& s, size_t at, u32 v) {
    std::string w;
    put32(w, v);
    s.replace(at, 4, w);
}

// Registers a copy of the image in an engine block (the file owns it); null when refused.
inline SndResFile* open_memory(const std::string& image) {
    void* block = snd_alloc(u32(image.size()));
    if (!block) return nullptr;
    memcpy(block, image.data(), image.size());
    SndResFile* f = snd_openMemoryResourceFile(block, u32(image.size()));
    if (!f) snd_free(block);
    return f;
}

inline std::string data_of(void* block, u32 length) {
    return block ? std::string(static_cast<const char*>(block), length) : std::string("<null>");
}

} // namespace irez
