// Resource images for the tests, laid out as the reader requires (a type beginning with '/'
// stores its entries zlib-compressed with an 8 KiB window), and a set of resources that tests
// change entry by entry: each change builds a new image, read through the suite's own reader.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/resource/nq_resources.h"

struct OresTestEntry {
    uint32_t id;
    std::string type;
    std::string data;
};

inline void ores_put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out->push_back(uint8_t(v >> (8 * i)));
}

inline void ores_set32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        (*out)[at + i] = uint8_t(v >> (8 * i));
}

// Groups in the order their types first appear; version 1 numbers the entries from 1 in that
// order (the ids are not written).
inline std::vector<uint8_t> ores_test_image(std::vector<OresTestEntry> entries, int version = 2) {
    std::vector<std::string> types;
    for (auto& e : entries)
        if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
    auto group = [&](const OresTestEntry& e) {
        return uint32_t(std::find(types.begin(), types.end(), e.type) - types.begin());
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](auto& a, auto& b) { return group(a) < group(b); });
    uint32_t n = uint32_t(entries.size()) + (version == 2 ? 1 : 0), t = uint32_t(types.size());
    std::vector<uint8_t> out = {'O', 'R', 'E', 'S'};
    ores_put32(&out, uint32_t(version));
    ores_put32(&out, n);
    size_t offsets = out.size();
    out.resize(out.size() + 4 * n);
    ores_put32(&out, t);
    size_t groups = out.size();
    out.resize(out.size() + 4 * t);
    uint32_t first = 0;
    for (uint32_t g = 0; g < t; g++) {
        ores_set32(&out, groups + 4 * g, uint32_t(out.size() - (groups + 4 * g)));
        uint32_t count = 0;
        for (auto& e : entries)
            count += group(e) == g;
        ores_put32(&out, 0xA5A5A5A5); // the reserved word is never read
        ores_put32(&out, first);
        ores_put32(&out, count);
        out.insert(out.end(), types[g].begin(), types[g].end());
        do
            out.push_back(0);
        while (out.size() % 4);
        first += count;
    }
    auto entry = [&](uint32_t index, uint32_t g, const std::string& data) {
        ores_set32(&out, offsets + 4 * index, uint32_t(out.size() - (offsets + 4 * index + 4)));
        ores_put32(&out, uint32_t(data.size()));
        ores_put32(&out, g);
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4)
            out.push_back(0);
    };
    for (uint32_t i = 0; i < entries.size(); i++) {
        std::string data = entries[i].data;
        if (!entries[i].type.empty() && entries[i].type[0] == '/') {
            z_stream s{};
            deflateInit2(&s, 9, Z_DEFLATED, 13, 9, Z_DEFAULT_STRATEGY);
            std::string packed(deflateBound(&s, uLong(data.size())) + 4, '\0');
            s.next_in = reinterpret_cast<Bytef*>(data.data());
            s.avail_in = uInt(data.size());
            s.next_out = reinterpret_cast<Bytef*>(&packed[4]);
            s.avail_out = uInt(packed.size() - 4);
            deflate(&s, Z_FINISH);
            packed.resize(4 + s.total_out);
            deflateEnd(&s);
            uint32_t size = uint32_t(data.size());
            memcpy(&packed[0], &size, 4);
            data = packed;
        }
        entry(i, group(entries[i]), data);
    }
    if (version == 2) {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t i = 0; i < entries.size(); i++)
            pairs.push_back({entries[i].id, i});
        std::sort(pairs.begin(), pairs.end());
        std::string table;
        for (auto& p : pairs)
            table.append(reinterpret_cast<const char*>(&p.first), 4)
                .append(reinterpret_cast<const char*>(&p.second), 4);
        entry(n - 1, t, table);
    }
    return out;
}

// Resources that a test adds and removes one by one: every change builds a new image and
// opens it (the previous reader is released). Locks are counted to show they are given back.
class ImageResources : public NqResources {
  public:
    ~ImageResources() override { drop(); }
    void add(uint32_t id, const char* type, const void* bytes, int32_t size) {
        remove(id);
        fEntries.push_back({id, type, std::string(static_cast<const char*>(bytes), size_t(size))});
        rebuild();
    }
    void remove(uint32_t id) {
        for (size_t i = 0; i < fEntries.size(); i++)
            if (fEntries[i].id == id) fEntries.erase(fEntries.begin() + long(i));
        rebuild();
    }
    int32_t locks() const { return fLocks; }
    NqResources* reader() const { return fReader; }

    NqResHandle getHandle(uint32_t id) override {
        return fReader ? fReader->getHandle(id) : NqResHandle{0, 0};
    }
    int32_t getResourceSize(NqResHandle r) override { return fReader->getResourceSize(r); }
    void getResourceType(NqResHandle r, NqString* t) override { fReader->getResourceType(r, t); }
    bool read(NqResHandle r, void* b) override { return fReader->read(r, b); }
    bool readBytes(NqResHandle r, uint32_t o, uint32_t n, void* b) override {
        return fReader->readBytes(r, o, n, b);
    }
    const void* lock(NqResHandle r) override {
        const void* p = fReader->lock(r);
        if (p) fLocks++;
        return p;
    }
    void unlock(NqResHandle r) override {
        fLocks--;
        fReader->unlock(r);
    }

  private:
    void drop() {
        if (fReader) fReader->Release();
        fReader = nullptr;
    }
    void rebuild() {
        drop();
        fImage = ores_test_image(fEntries);
        fRecord = NqResImage{fImage.data(), uint32_t(fImage.size())};
        fReader = NqResourceFactory::OpenROM(&fRecord);
    }
    std::vector<OresTestEntry> fEntries;
    std::vector<uint8_t> fImage;
    NqResImage fRecord{nullptr, 0};
    NqResources* fReader = nullptr;
    int32_t fLocks = 0;
};
