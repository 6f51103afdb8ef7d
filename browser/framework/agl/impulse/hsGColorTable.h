// The shared palette of indexed bitmaps: up to 256 entries (bytes R, G, B, A, the layout of
// premultiplied 32-bit pixels) in a memory handle, and a 4096-entry inverse table from a 12-bit
// colour (R >> 4) << 8 | (G >> 4) << 4 | B >> 4 to the nearest entry, built on first use.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGRefObject.h"

struct NqMID;

class hsGColorTable : public hsGRefObject {
  public:
    enum : uint32_t { kInverseSupplied = 1 };
    enum : int32_t { kMaxColors = 256, kInverseSize = 4096 };

    hsGColorTable();
    // With an inverse table of 4096 bytes, copied and never dropped.
    explicit hsGColorTable(const uint8_t inverse[kInverseSize]);
    ~hsGColorTable() override;

    void SetCount(int32_t n);
    void SetColors(int32_t index, int32_t n, const uint32_t entries[]);
    const uint8_t* GetInverseTable();
    void SetDefaultColors();
    void Set332Colors();
    void DropInverseTable();
    bool operator==(const hsGColorTable& other) const;

    int32_t Count() const { return int32_t(fCount); }
    uint32_t Flags() const { return fFlags; }
    NqMID* ColorMID() const { return fColorMID; }
    // Entry i (locks the handle for the read).
    uint32_t GetColor(int32_t i) const;
    // Every entry under one lock of the handle, 0 past the count; the count.
    int32_t CopyColors(uint32_t out[kMaxColors]) const;
    // The nearest entry of an 8-bit colour through the inverse table.
    uint8_t Lookup(uint32_t r, uint32_t g, uint32_t b) {
        return GetInverseTable()[(r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)];
    }

  private:
    uint32_t fFlags = 0;
    uint32_t fCount = 0;
    NqMID* fColorMID = nullptr;
    uint8_t* fInverseTable = nullptr;
};
