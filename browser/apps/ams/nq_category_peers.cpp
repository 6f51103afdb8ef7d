// The peer categories shown as tabs.
#include "browser/apps/ams/NqCategoryPeers.h"

#include "browser/framework/core/nq_assert.h"

NqCategoryPeers::~NqCategoryPeers() {
    for (int32_t i = 0; i < fNames.count(); i++) {
        delete fNames[i];
        delete fPaths[i];
    }
}

int32_t NqCategoryPeers::getFieldCount(int32_t kind) {
    switch (kind) {
    case kAllFields:
        return 3;
    case kStringFields:
        return 2;
    case kIntFields:
        return 1;
    default:
        return 0;
    }
}

NqImage* NqCategoryPeers::getImage(int32_t, int32_t) {
    return nullptr;
}

bool NqCategoryPeers::getString(NqString* out, int32_t number, int32_t row) {
    if (!out || row < 0 || row >= fNames.count() || number < 0 || number > 1) return false;
    out->set((number == 0 ? fNames[row] : fPaths[row])->text());
    return true;
}

int32_t NqCategoryPeers::getInteger(int32_t, int32_t) {
    return 0;
}

void NqCategoryPeers::append(const NqString& name, const NqString& path) {
    fNames.Append(new NqString(name));
    fPaths.Append(new NqString(path));
    notifyChange(fNames.count() - 1, NqDataSourceEvent::kInsert);
}

void NqCategoryPeers::clear() {
    if (!fNames.count()) return;
    for (int32_t i = 0; i < fNames.count(); i++) {
        delete fNames[i];
        delete fPaths[i];
    }
    fNames.SetCount(0);
    fPaths.SetCount(0);
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

const NqString& NqCategoryPeers::path(int32_t row) {
    return row >= 0 && row < fPaths.count() ? *fPaths[row] : fNone;
}
