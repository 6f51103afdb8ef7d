#include "browser/apps/common/NqFolderDataSource.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

NqFolderDataSource::~NqFolderDataSource() {
    dropRows();
    if (fFolderSoftKeys) fFolderSoftKeys->Release();
}

void NqFolderDataSource::dropRows() {
    for (int32_t i = fRows.count() - 1; i >= 0; i--) {
        Slot& s = fRows[i];
        delete s.item;
        if (s.keys) s.keys->Release();
        s.item = nullptr;
        s.keys = nullptr;
    }
    fRows.SetCount(0);
}

int32_t NqFolderDataSource::getFieldCount(int32_t kind) {
    switch (kind) {
    case kAllFields:
        return getFieldCount(kStringFields) + getFieldCount(kImageFields) +
               getFieldCount(kIntFields);
    case kStringFields:
        return 4;
    case kImageFields:
        return 5;
    case kIntFields:
        return 9;
    default:
        return 0;
    }
}

NqFolderEntry* NqFolderDataSource::getRow(int32_t row) {
    if (!NQ_CHECK_MSG(row >= 0 && row < fRows.count(), "row >= 0 && row < fRowData.count()"))
        return nullptr;
    Slot& s = fRows[row];
    if (!s.item) {
        NqFolderEntry* made = createRow(row);
        NQ_ASSERT_MSG(made != nullptr, "rows[row]");
        // The factory may have edited the list; the slot is looked up again.
        if (row < fRows.count() && !fRows[row].item)
            fRows[row].item = made;
        else
            delete made;
    }
    return row < fRows.count() ? fRows[row].item : nullptr;
}

NqImage* NqFolderDataSource::getImage(int32_t number, int32_t row) {
    if (row < 0 || row >= fRows.count()) return nullptr;
    NqFolderEntry* item = getRow(row);
    return item ? item->getImage(number) : nullptr;
}

bool NqFolderDataSource::getString(NqString* out, int32_t number, int32_t row) {
    if (row < 0 || row >= fRows.count()) return false;
    NqFolderEntry* item = getRow(row);
    return item && item->getString(out, number);
}

int32_t NqFolderDataSource::getInteger(int32_t number, int32_t row) {
    if (row < 0 || row >= fRows.count()) return 0;
    NqFolderEntry* item = getRow(row);
    return item ? item->getInteger(number) : 0;
}

NqSoftKeys* NqFolderDataSource::getSoftKeys(int32_t row) {
    NqSoftKeys* keys = fFolderSoftKeys;
    if (row >= 0 && row < fRows.count()) {
        getRow(row);
        keys = row < fRows.count() ? fRows[row].keys : nullptr;
    }
    if (keys) keys->AddRef();
    return keys;
}

void NqFolderDataSource::setFolderSoftKeys(NqSoftKeys* keys) {
    if (keys) keys->AddRef();
    if (fFolderSoftKeys) fFolderSoftKeys->Release();
    fFolderSoftKeys = keys;
}

NqFolderEntry* NqFolderDataSource::createRow(int32_t) {
    return nullptr;
}

// --- what the folder service's view asks ---------------------------------------------------

bool NqFolderDataSource::takeSoftKeyQuery(NqEvent*, int32_t) {
    return false;
}

NqSoftKeys* NqFolderDataSource::getContextSoftKeys(int32_t row, int32_t context) {
    // Without a selection the folder's own keys; while marking none of a row's.
    if (context == 1 || context == 3) return getSoftKeys(-1);
    return getSoftKeys(context == 2 ? -1 : row);
}

bool NqFolderDataSource::getRowURL(int32_t row, NqString* out) {
    NqDataSource* items = getItemSource();
    return items && out && items->getString(out, 4, row) && !out->isEmpty();
}

bool NqFolderDataSource::isContainer(int32_t, bool) {
    return false;
}

bool NqFolderDataSource::canAlsoOpen(int32_t) {
    return false;
}

bool NqFolderDataSource::takeFolderEvent(NqEvent*) {
    return true;
}

bool NqFolderDataSource::openRow(int32_t, int32_t) {
    return false;
}

void NqFolderDataSource::tabSelected(int32_t, NqTabManager*) {}

void NqFolderDataSource::setMenu(NqMenuView*) {}

void NqFolderDataSource::appendRow(NqFolderEntry* item, NqSoftKeys* keys) {
    fRows.Append(Slot{item, keys});
    notifyChange(fRows.count() - 1, NqDataSourceEvent::kInsert);
}

void NqFolderDataSource::removeRow(int32_t row) {
    if (!NQ_CHECK_MSG(row >= 0 && row < fRows.count(), "row in the list")) return;
    Slot s = fRows[row];
    fRows.RemoveAt(row);
    if (NQ_CHECK_MSG(s.item != nullptr, "pOldRow != nil")) delete s.item;
    if (s.keys) s.keys->Release();
    notifyChange(row, NqDataSourceEvent::kRemove);
}

void NqFolderDataSource::resetRows(int32_t count) {
    dropRows();
    if (count <= 0) return;
    fRows.SetCount(count);
    for (int32_t i = 0; i < count; i++)
        fRows[i] = Slot{nullptr, nullptr};
}

void NqFolderDataSource::clear() {
    resetRows(0);
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

// --- the adapter -------------------------------------------------------------------------------

NqFolderDataSourceAdapter::~NqFolderDataSourceAdapter() {
    if (fSource) fSource->Release();
}

const char* NqFolderDataSourceAdapter::getDocumentURL(NqRODom*, int32_t) {
    return fSource ? fSource->getSkin().getTextOrNull() : nullptr;
}

const NqString& NqFolderDataSourceAdapter::getTitle() {
    static const NqString kEmpty;
    return fSource ? fSource->getTitle() : kEmpty;
}

bool NqFolderDataSourceAdapter::getMenuOption1() {
    return fSource && fSource->getMenuOption1();
}

bool NqFolderDataSourceAdapter::getMenuOption2() {
    return fSource && fSource->getMenuOption2();
}

NqSoftKeys* NqFolderDataSourceAdapter::getSoftKeys(int32_t row) {
    return fSource ? fSource->getSoftKeys(row) : nullptr;
}
