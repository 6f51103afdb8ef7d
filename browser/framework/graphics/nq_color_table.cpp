// Colour tables: creation from colour lists, the shared default palette with its reclaimer, the
// reference counts under the module's lock, and the entry editor.
#include "browser/framework/graphics/NqColorTable.h"

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

NqCriticalSection gLock;
hsGColorTable* gDefault = nullptr;
bool gReclaimerUnregistered = true;

class Locked {
  public:
    Locked() : fGuard(&gLock) { gLock.enter(); }
    ~Locked() { gLock.leave(); }

  private:
    NqAutoCriticalSection fGuard;
};

// Releases the default table when the suite shuts down.
class DefaultTableLevel : public NqInitObject {
  public:
    DefaultTableLevel() : NqInitObject(kRootView) {}
    void Terminate() override { NqColorTable::ReleaseDefault(); }
};
DefaultTableLevel gLevel;

// Frees a half-built table when an exception passes.
class TableGuard : public NqStackCleanup {
  public:
    explicit TableGuard(hsGColorTable* table) : fTable(table) {}
    ~TableGuard() override {
        if (fTable) fTable->Release();
    }
    hsGColorTable* detach() {
        hsGColorTable* t = fTable;
        fTable = nullptr;
        return t;
    }

  private:
    hsGColorTable* fTable;
};

int32_t reclaim_proc(int32_t bytes, int32_t severity, void* user) {
    return NqColorTable::Reclaim(bytes, severity, user);
}

} // namespace

hsGColorTable* NqColorTable::Create(int32_t count, const uint32_t rgb[]) {
    hsGColorTable* table = new hsGColorTable;
    TableGuard guard(table); // an exception during the fill frees it
    table->SetCount(count);
    if (rgb && table->Count() > 0) {
        uint32_t entries[hsGColorTable::kMaxColors];
        for (int32_t i = 0; i < table->Count(); i++)
            entries[i] = hsGPack32((rgb[i] >> 16) & 0xFF, (rgb[i] >> 8) & 0xFF, rgb[i] & 0xFF, 255);
        table->SetColors(0, table->Count(), entries);
        table->DropInverseTable();
    }
    return guard.detach();
}

hsGColorTable* NqColorTable::GetDefault() {
    Locked lock;
    if (!gDefault) {
        hsGColorTable* table = new hsGColorTable;
        table->Set332Colors();
        gDefault = table;
        if (gReclaimerUnregistered) {
            NqMemAddReclaimer(reclaim_proc, nullptr);
            gReclaimerUnregistered = false;
        }
    }
    gDefault->AddRef();
    return gDefault;
}

void NqColorTable::AddRef(hsGColorTable* table) {
    NQ_ASSERT_MSG(table, "table != nil");
    if (!table) return;
    Locked lock;
    table->AddRef();
}

void NqColorTable::Release(hsGColorTable* table) {
    NQ_ASSERT_MSG(table, "table");
    if (!table) return;
    Locked lock;
    table->Release();
}

int32_t NqColorTable::Reclaim(int32_t, int32_t, void*) {
    Locked lock;
    if (!gDefault || gDefault->RefCount() != 1) return 0;
    int32_t freed = gDefault->Count() * 4 + int32_t(sizeof(hsGColorTable));
    gDefault->Release();
    gDefault = nullptr;
    return freed;
}

void NqColorTable::ReleaseDefault() {
    Locked lock;
    if (gDefault) gDefault->Release();
    gDefault = nullptr;
}

hsGColorTable* NqColorTable::PeekDefault() {
    return gDefault;
}

// --- the editor --------------------------------------------------------------------------------

NqColorTableEditor::NqColorTableEditor(hsGColorTable* table) : fCTable(table), fColors(nullptr) {
    NQ_ASSERT_MSG(table, "ctable");
    if (!table) return;
    table->AddRef();
    NQ_ASSERT_MSG(table->ColorMID() && table->Count() > 0, "fColorMID && fCount > 0");
    if (table->ColorMID()) fColors = static_cast<uint8_t*>(NqMidLock(table->ColorMID()));
}

NqColorTableEditor::~NqColorTableEditor() {
    if (!fCTable) return;
    if (fColors) NqMidUnlock(fCTable->ColorMID());
    if (fDirty) fCTable->DropInverseTable();
    fCTable->Release();
}

bool NqColorTableEditor::valid(int32_t index) const {
    bool ok = fCTable && uint32_t(index) < uint32_t(fCTable->Count());
    NQ_ASSERT_MSG(ok, "(unsigned)index < (unsigned)fCTable->GetCount()");
    return ok && fColors;
}

uint32_t NqColorTableEditor::getColor(int32_t index) const {
    if (!valid(index)) return 0xFF000000;
    const uint8_t* e = fColors + index * 4;
    return 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
}

void NqColorTableEditor::setColor(int32_t index, uint32_t rgb) {
    setColor(index, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void NqColorTableEditor::setColor(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (!valid(index)) return;
    uint8_t* e = fColors + index * 4;
    e[0] = red, e[1] = green, e[2] = blue, e[3] = 255;
    fDirty = true;
}
