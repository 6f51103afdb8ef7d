// The toolkit's face of the engine's colour tables: tables made from lists of 0xRRGGBB colours,
// one shared default palette (the engine's 3-3-2 table) that the memory reclaimer may free while
// nobody else holds it, reference counts under one lock so that bitmaps of several app contexts
// can share a table, and an editor of the entries.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/core/nq_exceptions.h"

// The table operations; every table is the engine's hsGColorTable.
class NqColorTable {
  public:
    // A table of count entries (at most 256), entry i from rgb[i] when rgb is given; one
    // reference for the caller.
    static hsGColorTable* Create(int32_t count, const uint32_t rgb[]);
    // The shared default palette, one more reference for the caller.
    static hsGColorTable* GetDefault();
    static void AddRef(hsGColorTable* table);
    static void Release(hsGColorTable* table);
    // The reclaimer's step: frees the default table when only the module holds it and answers
    // the bytes freed.
    static int32_t Reclaim(int32_t bytes, int32_t severity, void* user);
    // Drops the default table (the shutdown step).
    static void ReleaseDefault();
    // The default table while it exists (no reference), for the tests.
    static hsGColorTable* PeekDefault();
};

// Reads and writes a table's entries under one lock of its colour handle; a stack object that
// an exception passing destroys. Index checks go to the assertion hook.
class NqColorTableEditor : public NqStackCleanup {
  public:
    explicit NqColorTableEditor(hsGColorTable* table);
    ~NqColorTableEditor() override;
    NqColorTableEditor(const NqColorTableEditor&) = delete;
    NqColorTableEditor& operator=(const NqColorTableEditor&) = delete;

    // 0xFF000000 | red << 16 | green << 8 | blue; 0xFF000000 for an index beyond the count.
    uint32_t getColor(int32_t index) const;
    void setColor(int32_t index, uint32_t rgb);
    void setColor(int32_t index, uint8_t red, uint8_t green, uint8_t blue);

  private:
    bool valid(int32_t index) const;
    hsGColorTable* fCTable;
    uint8_t* fColors;
    bool fDirty = false;
};
