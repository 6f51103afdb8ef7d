// Database transactions: the changed and deleted lists, the transaction's view, and the commit
// through unlinked chains and one splice of the store.
#include "browser/framework/storage/db/nq_db_transaction.h"

#include <algorithm>
#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

template <typename T> bool grow(T** items, int32_t count, int32_t* room) {
    if (count < *room) return true;
    int32_t bigger = *room ? *room * 2 : 8;
    auto* grown = static_cast<T*>(NqMallocEx(int32_t(sizeof(T)) * bigger, 0));
    if (!grown) return false;
    if (count) std::memcpy(grown, *items, sizeof(T) * size_t(count));
    if (*items) NqFree(*items);
    *items = grown;
    *room = bigger;
    return true;
}

// The record blocks written at commit, freed also when the store throws.
struct Change {
    uint32_t luid;
    NqDBRecord* record; // nil for a deletion
    uint16_t number;
};

class ChangeList : public NqStackCleanup {
  public:
    explicit ChangeList(int32_t room)
        : fItems(room ? static_cast<Change*>(NqMallocEx(int32_t(sizeof(Change)) * room, 0))
                      : nullptr),
          fDeletes(static_cast<uint16_t*>(NqMallocEx(int32_t(sizeof(uint16_t)) * (room + 1), 0))) {}
    ~ChangeList() override {
        if (fItems) NqFree(fItems);
        if (fDeletes) NqFree(fDeletes);
    }
    Change* fItems;
    uint16_t* fDeletes;
    int32_t fCount = 0;
    int32_t fNumDeletes = 0;
};

} // namespace

NqDBTransaction::NqDBTransaction(NqDB* db) : fDB(db) {
    NQ_ASSERT_MSG(db != nullptr, "db");
    if (fDB) fDB->AddRef();
}

NqDBTransaction::~NqDBTransaction() {
    for (int32_t i = 0; i < fNumChanged; i++) fChanged[i]->Release();
    if (fChanged) NqFree(fChanged);
    if (fDeleted) NqFree(fDeleted);
    if (fSlots) NqFree(fSlots);
    if (fDB) fDB->Release();
}

void NqDBTransaction::destroy(NqDBTransaction* t) {
    if (!t) return;
    NQ_ASSERT_MSG(t->fDB != nullptr, "fDB");
    delete t;
}

namespace {

// Consecutive LUIDs fall into consecutive slots: the multiplier is odd.
uint32_t luid_hash(uint32_t luid) {
    return luid * 2654435761u;
}

} // namespace

NqDBTransaction::Slot* NqDBTransaction::slotOf(uint32_t luid) const {
    if (!fSlotRoom || luid == 0) return nullptr;
    uint32_t mask = uint32_t(fSlotRoom - 1);
    for (uint32_t i = luid_hash(luid) & mask;; i = (i + 1) & mask) {
        if (fSlots[i].luid == luid) return &fSlots[i];
        if (fSlots[i].luid == 0) return nullptr;
    }
}

NqDBTransaction::Slot* NqDBTransaction::claim(uint32_t luid) {
    if (luid == 0) return nullptr;
    if (Slot* s = slotOf(luid)) return s;
    if ((fSlotsUsed + 1) * 2 > fSlotRoom) {
        int32_t bigger = fSlotRoom ? fSlotRoom * 2 : 16;
        auto* grown = static_cast<Slot*>(NqMallocEx(int32_t(sizeof(Slot)) * bigger, 0));
        if (!grown) return nullptr;
        std::memset(static_cast<void*>(grown), 0, sizeof(Slot) * size_t(bigger));
        uint32_t mask = uint32_t(bigger - 1);
        for (int32_t k = 0; k < fSlotRoom; k++) {
            if (!fSlots[k].luid) continue;
            uint32_t i = luid_hash(fSlots[k].luid) & mask;
            while (grown[i].luid) i = (i + 1) & mask;
            grown[i] = fSlots[k];
        }
        if (fSlots) NqFree(fSlots);
        fSlots = grown;
        fSlotRoom = bigger;
    }
    uint32_t mask = uint32_t(fSlotRoom - 1);
    uint32_t i = luid_hash(luid) & mask;
    while (fSlots[i].luid) i = (i + 1) & mask;
    fSlots[i].luid = luid;
    fSlots[i].deleted = 0;
    fSlots[i].item = 0;
    fSlots[i].changed = nullptr;
    fSlotsUsed++;
    return &fSlots[i];
}

// Every step that can fail (room, slot, copy) comes before the lists change, so a refused call
// leaves the transaction as it was.
bool NqDBTransaction::addRecord(NqDBRecord* record) {
    fChanges++;
    if (!fDB || !record || !fDB->schemaAccepts(record)) return false;
    uint32_t luid = fDB->newLUID();
    int32_t pos = 0;
    if (fDB->master().find(luid, &pos)) return false; // in use: the commit would replace it
    Slot* s = claim(luid);
    if (!s || s->changed || s->deleted || !grow(&fChanged, fNumChanged, &fChangedRoom))
        return false;
    record->setLUID(luid);
    NqDBRecord* copy = record->clone();
    if (!copy) return false;
    s->changed = copy;
    fChanged[fNumChanged++] = copy;
    return true;
}

bool NqDBTransaction::updateRecord(NqDBRecord* record) {
    fChanges++;
    if (!fDB || !record || record->getLUID() == 0) return false;
    uint32_t luid = record->getLUID();
    Slot* s = slotOf(luid);
    if (s && s->changed) return s->changed->assignFrom(record);
    int32_t pos = 0;
    if ((s && s->deleted) || !fDB->master().find(luid, &pos) || !fDB->schemaAccepts(record))
        return false;
    s = claim(luid);
    if (!s || !grow(&fDeleted, fNumDeleted, &fDeletedRoom) ||
        !grow(&fChanged, fNumChanged, &fChangedRoom))
        return false;
    NqDBRecord* copy = record->clone();
    if (!copy) return false;
    fDeleted[fNumDeleted++] = luid; // the old record goes, the copy takes its LUID
    s->deleted = 1;
    fChanged[fNumChanged++] = copy;
    s->changed = copy;
    return true;
}

bool NqDBTransaction::deleteRecord(NqDBRecord* record) {
    fChanges++;
    if (!fDB || !record || record->getLUID() == 0) return false;
    uint32_t luid = record->getLUID();
    Slot* s = slotOf(luid);
    if (s && s->changed) { // an addition is cancelled; a change keeps its LUID among the deleted
        int32_t i = fNumChanged - 1;
        while (i >= 0 && fChanged[i] != s->changed) i--;
        if (!NQ_CHECK_MSG(i >= 0, "changed record listed")) return false;
        fChanged[i]->Release();
        std::memmove(fChanged + i, fChanged + i + 1, sizeof(NqDBRecord*) * size_t(fNumChanged - i - 1));
        fNumChanged--;
        s->changed = nullptr;
        return true;
    }
    int32_t pos = 0;
    if ((s && s->deleted) || !fDB->master().find(luid, &pos)) return false;
    s = claim(luid);
    if (!s || !grow(&fDeleted, fNumDeleted, &fDeletedRoom)) return false;
    fDeleted[fNumDeleted++] = luid;
    s->deleted = 1;
    return true;
}

NqDBRecord* NqDBTransaction::getRecord(uint32_t luid) {
    if (!fDB) return nullptr;
    Slot* s = slotOf(luid);
    if (s && s->changed) return s->changed->clone();
    if (s && s->deleted) return nullptr;
    return fDB->getRecord(luid);
}

int32_t NqDBTransaction::getRecordCount() {
    return fDB ? fDB->getRecordCount() + fNumChanged - fNumDeleted : 0;
}

NqDBRecord* NqDBTransaction::getRecordAt(int32_t position) {
    if (!fDB || position < 0) return nullptr;
    NqDBMasterIndex& m = fDB->master();
    int32_t seen = 0;
    for (int32_t p = 0; p < m.count(); p++) {
        Slot* s = slotOf(m.at(p).luid);
        if (s && s->deleted && !s->changed) continue;
        if (seen++ == position) return s && s->changed ? s->changed->clone() : fDB->getRecordAt(p);
    }
    // Then the records added here, in ascending LUID order.
    int32_t wanted = position - seen;
    uint32_t last = 0;
    for (int32_t k = 0; k <= wanted; k++) {
        int32_t best = -1;
        for (int32_t i = 0; i < fNumChanged; i++) {
            uint32_t luid = fChanged[i]->getLUID();
            int32_t pos = 0;
            if (luid <= last || m.find(luid, &pos)) continue;
            if (best < 0 || luid < fChanged[best]->getLUID()) best = i;
        }
        if (best < 0) return nullptr;
        if (k == wanted) return fChanged[best]->clone();
        last = fChanged[best]->getLUID();
    }
    return nullptr;
}

int32_t NqDBTransaction::getTouchedLUIDs(uint32_t* out, int32_t room) {
    if (!out && (fNumChanged || fNumDeleted)) return -1;
    int32_t n = 0;
    for (int32_t k = 0; k < fSlotRoom; k++) {
        const Slot& s = fSlots[k];
        if (!s.luid || (!s.changed && !s.deleted)) continue;
        if (n == room) return -1;
        out[n++] = s.luid;
    }
    std::sort(out, out + n);
    return n;
}

bool NqDBTransaction::apply(bool sync) {
    fDB->noteChange();
    NqDBStore* store = fDB->store();
    if (!store) return false;
    NqDBMasterIndex& m = fDB->master();
    ChangeList list(fNumChanged + fNumDeleted);
    if ((fNumChanged + fNumDeleted && !list.fItems) || !list.fDeletes) return false;
    // 1. Deletions of records the database still holds, in LUID order: records added together
    // lie in that order in the list, so the store unlinks them in long runs.
    std::sort(fDeleted, fDeleted + fNumDeleted);
    for (int32_t i = 0; i < fNumDeleted; i++) {
        int32_t pos = 0;
        if (!m.find(fDeleted[i], &pos)) continue;
        list.fDeletes[list.fNumDeletes++] = m.at(pos).record;
        if (Slot* s = slotOf(fDeleted[i])) s->item = uint32_t(list.fCount) + 1;
        list.fItems[list.fCount++] = Change{fDeleted[i], nullptr, 0};
    }
    list.fDeletes[list.fNumDeletes] = 0;
    // 2. The new contents, one chain of unlinked records (each put before the chain's head:
    // the last first, so that the list holds them in the order they were first changed).
    uint16_t chain = 0;
    for (int32_t i = fNumChanged - 1; i >= 0; i--) {
        NqMID* mid = fChanged[i]->getRecordMid();
        if (!mid) return false;
        {
            NqAutoMidLock lock(mid);
            chain = store->insertUnlinked(chain, lock.ptr(), NqMidGetSize(mid));
        }
        if (!chain) return false;
        uint32_t luid = fChanged[i]->getLUID();
        Slot* s = slotOf(luid);
        int32_t k = s && s->item ? int32_t(s->item) - 1 : list.fCount;
        if (k == list.fCount) list.fItems[list.fCount++] = Change{luid, nullptr, 0};
        list.fItems[k].record = fChanged[i];
        list.fItems[k].number = chain;
    }
    // 3., 4. The database is index-dirty before the list changes.
    fDB->markDirty();
    store->spliceChanges(list.fDeletes, chain, sync);
    // 5. The master index follows, from the list's end: the list holds new records last changed
    // first, and new LUIDs are the highest, so each goes in at the array's end (in the list's
    // order each went in at the front, moving every entry). The LUIDs of the list differ, so the
    // order leaves the same entries.
    for (int32_t k = list.fCount - 1; k >= 0; k--) {
        const Change& c = list.fItems[k];
        int32_t pos = 0;
        bool present = m.find(c.luid, &pos);
        if (c.record) {
            if (present) {
                m.at(pos).record = c.number;
                m.setBlock(pos, c.record->getRecordMid());
            } else {
                m.insert(c.luid, c.number, c.record->getRecordMid());
            }
        } else if (present) {
            m.remove(pos);
        }
    }
    // b. What every cursor designates before the indexes change.
    int32_t cursors = 0;
    for (NqDBIndex* i = fDB->firstIndex(); i; i = i->fNextIndex)
        for (NqDBIndexCursor* c = i->fCursors; c; c = c->fNextCursor) cursors++;
    auto* noted = cursors ? static_cast<uint32_t*>(NqMallocEx(4 * cursors, 0)) : nullptr;
    int32_t k = 0;
    for (NqDBIndex* i = fDB->firstIndex(); i; i = i->fNextIndex)
        for (NqDBIndexCursor* c = i->fCursors; c; c = c->fNextCursor, k++)
            if (noted)
                noted[k] = !c->fStale && c->fPosition < i->count() ? i->luidAt(c->fPosition) : 0;
    // c., d. Out with every changed LUID, in with every new content.
    for (NqDBIndex* i = fDB->firstIndex(); i; i = i->fNextIndex) {
        for (int32_t n = 0; n < list.fCount; n++) i->removeLUID(list.fItems[n].luid);
        for (int32_t n = 0; n < list.fCount; n++)
            if (list.fItems[n].record) i->update(NqDBIndex::kUpdateAdd, list.fItems[n].record);
    }
    // e. A cursor on a rewritten record that kept its place designates it again.
    k = 0;
    for (NqDBIndex* i = fDB->firstIndex(); i; i = i->fNextIndex)
        for (NqDBIndexCursor* c = i->fCursors; c; c = c->fNextCursor, k++)
            if (noted && noted[k] && c->fStale && c->fPosition > 0 &&
                i->luidAt(c->fPosition - 1) == noted[k]) {
                c->fPosition--;
                c->fStale = false;
            }
    if (noted) NqFree(noted);
    return true;
}

bool NqDBTransaction::commit(NqEvent* event, bool sync) {
    volatile bool ok = false;
    if (fDB) {
        NQ_TRY(frame) {
            ok = apply(sync);
        }
        NQ_CATCH(frame) {
            ok = false;
        }
        NQ_END_TRY
    }
    if (event) {
        NqDB::SetNotifyType(event, ok ? kNqDBNotifyCommitted : kNqDBNotifyFailed);
        NqEvent::Post(event);
    }
    destroy(this);
    return ok;
}
