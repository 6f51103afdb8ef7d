// The resource image's check before use: an image that fails any of it opens as nothing.
#include "browser/framework/resource/ores_format.h"

namespace {

struct Checker {
    const OresSource& src;
    bool word(uint64_t pos, uint32_t* out) const {
        if (pos + 4 > src.length) return false;
        uint8_t b[4];
        if (!src.fetch(src.context, uint32_t(pos), b, 4)) return false;
        *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    // The group's type name: NUL within kOresTypeNameMax bytes of the image; '/' marks
    // compressed groups.
    bool name(uint64_t pos, bool* compressed) const {
        char buf[kOresTypeNameMax];
        uint64_t room = src.length > pos ? src.length - pos : 0;
        uint32_t n = room < kOresTypeNameMax ? uint32_t(room) : kOresTypeNameMax;
        if (n == 0 || !src.fetch(src.context, uint32_t(pos), buf, n)) return false;
        for (uint32_t i = 0; i < n; i++)
            if (buf[i] == 0) {
                *compressed = i > 0 && buf[0] == '/';
                return true;
            }
        return false;
    }
};

} // namespace

bool ores_check(const OresSource& source, OresLayout* layout) {
    Checker c{source};
    uint32_t magic, version, entries, types;
    if (!c.word(0, &magic) || magic != kOresMagic) return false;
    if (!c.word(4, &version) || (version != 1 && version != 2)) return false;
    if (!c.word(8, &entries) || !c.word(12 + 4 * uint64_t(entries), &types)) return false;
    if (16 + 4 * (uint64_t(entries) + types) > source.length) return false;
    if (version == 2 && entries == 0) return false;
    uint32_t count = version == 2 ? entries - 1 : entries;

    // Groups: inside the image, naming entries that exist, with short names.
    for (uint32_t g = 0; g < types; g++) {
        uint32_t offset, first, n;
        if (!c.word(4 * (uint64_t(entries) + 4 + g), &offset)) return false;
        uint64_t pos = ores_group_pos(entries, g, offset);
        bool compressed;
        if (!c.word(pos + 4, &first) || !c.word(pos + 8, &n) || !c.name(pos + 12, &compressed))
            return false;
        if (uint64_t(first) + n > count) return false;
    }
    // Entries: header and data inside the image, of a group that exists.
    for (uint32_t i = 0; i < entries; i++) {
        uint32_t offset, stored, group;
        if (!c.word(4 * (uint64_t(i) + 3), &offset)) return false;
        uint64_t pos = ores_entry_pos(i, offset);
        if (!c.word(pos, &stored) || !c.word(pos + 4, &group)) return false;
        bool table = version == 2 && i == entries - 1;
        if ((stored == 0 && !table) || pos + 8 + stored > source.length) return false;
        if (table ? group != types || stored != 8 * uint64_t(count) : group >= types) return false;
        if (table) layout->idTable = uint32_t(pos + 8);
        if (table) continue;
        uint32_t gOffset = 0, size = 0;
        c.word(4 * (uint64_t(entries) + 4 + group), &gOffset);
        bool compressed = false;
        c.name(ores_group_pos(entries, group, gOffset) + 12, &compressed);
        if (compressed &&
            (stored < 4 || !c.word(pos + 8, &size) || size == 0 || size > kOresMaxInflated))
            return false;
        if (stored > kOresMaxInflated) return false;
    }
    // The fixed-id table: ascending non-zero ids of entries that exist.
    if (version == 2) {
        uint32_t last = 0;
        for (uint32_t k = 0; k < count; k++) {
            uint32_t id, index;
            if (!c.word(layout->idTable + 8 * uint64_t(k), &id) ||
                !c.word(layout->idTable + 8 * uint64_t(k) + 4, &index))
                return false;
            if (id == 0 || (k > 0 && id <= last) || index >= count) return false;
            last = id;
        }
    } else {
        layout->idTable = 0;
    }
    layout->version = version;
    layout->entries = entries;
    layout->types = types;
    layout->count = count;
    return true;
}
