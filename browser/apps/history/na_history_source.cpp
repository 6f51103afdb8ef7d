// The history folder's data source: rows from the shown record's children, their names from
// the URL rules, and the deletion state machine (confirm, progress, commit, notice).
#include <cstdio>
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/common/xml/nq_rodom.h"

namespace {

enum : uint32_t {
    kTextTitle = 17600,
    kTextUrlLabel = 17603,
    kTextDetailsTitle = 17604,
    kTextItemDeleted = 17605,
    kTextItemsDeleted = 17606,
    kTextDeletingItem = 17608,
    kTextDeletingItems = 17609,
    kFolderIcon = 20001,
    kEntryIcon = 20108,
    kRowMenus = 25004,
};

// Which state may follow which.
bool allowed(int32_t from, int32_t to) {
    if (to == NaHistoryDataSource::kIdle_State) return true;
    switch (from) {
    case NaHistoryDataSource::kIdle_State:
        return to == NaHistoryDataSource::kDeleteConfirm_State ||
               to == NaHistoryDataSource::kDeleteAllConfirm_State;
    case NaHistoryDataSource::kDeleteConfirm_State:
    case NaHistoryDataSource::kDeleteDialogComingUp_State:
    case NaHistoryDataSource::kDeleteAllConfirm_State:
    case NaHistoryDataSource::kDeleteAllDialogComingUp_State:
        return to == from + 1;
    default:
        return false;
    }
}

// The last non-empty '/' segment of the URL's path, else its host.
void name_from_url(const NqString& url, int32_t row, NqString* out) {
    int32_t n = 0;
    const char* path = UrlGetPath(url.text(), &n);
    if (path) {
        int32_t end = n;
        while (end > 0) {
            while (end > 0 && path[end - 1] == '/')
                end--;
            int32_t start = end;
            while (start > 0 && path[start - 1] != '/')
                start--;
            if (end > start) {
                out->setBytes(path + start, end - start);
                return;
            }
        }
    }
    const char* host = UrlGetHost(url.text(), &n);
    if (host && n > 0) {
        out->setBytes(host, n);
        return;
    }
    out->set("");
    out->appendInt(row);
}

} // namespace

void NaHistoryFolderUrl(NaHistoryRecord* record, NqString* out) {
    NQ_ASSERT_MSG(record && record->countChildren() > 0, "record->countChildren()");
    out->format("%s:%s?%s=%d", "history", "invoke", "id", record ? int32_t(record->getID()) : 0);
}

uint32_t NaHistoryFolderIdOf(const char* path, const char* query) {
    if (!path || std::strcmp(path, "invoke") || !query) return kIDNone;
    // The "id" parameter of the query, as an unsigned decimal number (0 when it is not one).
    const char* p = query;
    while (*p) {
        const char* end = std::strchr(p, '&');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len > 3 && !std::strncmp(p, "id=", 3)) {
            uint32_t id = 0;
            for (size_t i = 3; i < len; i++) {
                if (p[i] < '0' || p[i] > '9') return kIDNone;
                uint64_t next = uint64_t(id) * 10 + uint32_t(p[i] - '0');
                if (next > 0xFFFFFFFFu) return kIDNone;
                id = uint32_t(next);
            }
            return id;
        }
        if (!end) break;
        p = end + 1;
    }
    return kIDNone;
}

NaHistoryDataSource::NaHistoryDataSource(uint32_t folderID) : fFolderID(folderID) {
    fHolder.init();
    fHolder.ensureDatabase();
}

NaHistoryDataSource::~NaHistoryDataSource() {
    closeProgress();
    if (fHolder.fDatabase && fListening) fHolder.fDatabase->removeListener(getSinkID());
    if (fHolder.fHistory) fHolder.fHistory->commit(nullptr);
    if (fFolderIcon) fFolderIcon->Release();
    if (fEntryIcon) fEntryIcon->Release();
    if (fFolderKeys) fFolderKeys->Release();
    if (fEntryKeys) fEntryKeys->Release();
    if (fpParentRecord) fpParentRecord->Release();
    fHolder.destroy();
}

bool NaHistoryDataSource::init() {
    if (!NQ_CHECK_MSG(fHolder.fHistory && fHolder.fHistory->getDatabase(),
                      "fHistory->getDatabase()"))
        return false;
    fHolder.ensureDatabase();
    fHolder.fDatabase->addListener(getSinkID());
    fListening = true;
    {
        // Given back before the store is read: a damaged record chain throws from it.
        NqString title;
        NqAppText(kTextTitle, &title);
        setTitle(title.text());
    }
    readSoftKeys();
    fFolderIcon = NqAppImage(kFolderIcon);
    fEntryIcon = NqAppImage(kEntryIcon);
    refresh();
    return true;
}

// The rows' soft keys from the mark-up's "softkeys" elements, by their "type"; other sets are
// passed over.
void NaHistoryDataSource::readSoftKeys() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return;
    NqString markup;
    if (res->getString(kRowMenus, &markup)) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        NqRODom::ElementIterator it(&dom, root, "softkeys");
        while (const NqRODomNode* set = it.Next()) {
            const char* type = NqRODom::GetAttr(set, "type");
            NqSoftKeys** slot = !type                                  ? nullptr
                                : !std::strcmp(type, "history:folder") ? &fFolderKeys
                                : !std::strcmp(type, "history:item")   ? &fEntryKeys
                                                                       : nullptr;
            if (!slot) continue;
            NqSoftKeys* keys =
                NqSoftKeys::inflate(&dom, set, getSinkID(), nullptr, nullptr, nullptr);
            if (!keys) continue;
            if (*slot) (*slot)->Release();
            *slot = keys;
        }
    }
    res->Release();
}

NqSoftKeys* NaHistoryDataSource::getSoftKeys(int32_t row) {
    if (row < 0 || row >= getRowCount()) return NqFolderDataSource::getSoftKeys(-1);
    NqSoftKeys* keys = rowIsFolder(row) ? fFolderKeys : fEntryKeys;
    if (keys) keys->AddRef();
    return keys;
}

void NaHistoryDataSource::refresh() {
    if (fpParentRecord) fpParentRecord->Release();
    fpParentRecord = nullptr;
    NaHistoryDatabase* db = fHolder.fDatabase;
    if (db) fpParentRecord = fFolderID == kIDNone ? db->getRoot() : db->getRecord(fFolderID);
    resetRows(fpParentRecord ? fpParentRecord->countChildren() : 0);
}

void NaHistoryDataSource::refreshAndNotify() {
    refresh();
    notifyChange(-1, NqDataSourceEvent::kUnknownChange);
}

uint32_t NaHistoryDataSource::rowID(int32_t row) {
    NqFolderEntry* entry = getRow(row);
    return entry ? uint32_t(entry->fValue) : kIDNone;
}

bool NaHistoryDataSource::rowIsFolder(int32_t row) {
    NqFolderEntry* entry = getRow(row);
    return entry && (entry->fFlags & NqFolderEntry::kFlag1);
}

NqFolderEntry* NaHistoryDataSource::createRow(int32_t row) {
    if (!fpParentRecord || !fHolder.fDatabase) return nullptr;
    int32_t count = fpParentRecord->countChildren();
    if (!NQ_CHECK_MSG(row >= 0 && row < count, "ii < childCount")) return nullptr;
    uint32_t local[30];
    uint32_t* ids = count <= 30 ? local : static_cast<uint32_t*>(NqTempAlloc(count * 4, 0));
    uint32_t id = ids && fpParentRecord->getChildren(ids, count) ? ids[row] : kIDNone;
    if (ids && ids != local) NqTempFree(ids);
    // The entry goes when an exception passes before it is handed over.
    struct EntryGuard : NqStackCleanup {
        NqFolderEntry* entry = new NqFolderEntry();
        ~EntryGuard() override { delete entry; }
        NqFolderEntry* release() {
            NqFolderEntry* e = entry;
            entry = nullptr;
            return e;
        }
    } guard;
    NqFolderEntry* entry = guard.entry;
    entry->fValue = int32_t(id);
    NqAutoRefCnt hold(fHolder.fDatabase->getRecord(id));
    auto* record = static_cast<NaHistoryRecord*>(hold.Get());
    if (!record) {
        // A broken link: a row that says so, deletable like any other.
        entry->fName.set("");
        entry->fName.appendInt(row);
        return guard.release();
    }
    NqString path;
    record->getPath(&path);
    record->getName(&entry->fName);
    if (entry->fName.isEmpty()) name_from_url(path, row, &entry->fName);
    if (record->countChildren() > 0) {
        entry->setFlags(NqFolderEntry::kFlag1, true);
        NaHistoryFolderUrl(record, &entry->fURL);
    } else {
        entry->fURL = path;
    }
    return guard.release();
}

NqImage* NaHistoryDataSource::getImage(int32_t number, int32_t row) {
    if (!NQ_CHECK_MSG(number < NqFolderEntry::kImageFieldCount, "column < kImageFieldCount"))
        return nullptr;
    if (number != 0) return NqFolderDataSource::getImage(number, row);
    if (row < 0 || row >= getRowCount()) return nullptr;
    NqImage* icon = rowIsFolder(row) ? fFolderIcon : fEntryIcon;
    if (icon) icon->AddRef();
    return icon;
}

void NaHistoryDataSource::setState(State state, int32_t pendingRow) {
    NQ_ASSERT_MSG(allowed(fState, state), "state transition");
    if (fState == kIdle_State)
        fPendingRow = pendingRow;
    else
        NQ_ASSERT_MSG(pendingRow == -1 || pendingRow == fPendingRow, "pendingRow");
    fState = state;
    if (state == kIdle_State) {
        closeProgress();
        fPendingRow = -1;
    }
}

void NaHistoryDataSource::closeProgress() {
    if (fProgressDialog) NqDialog::Dismiss(fProgressDialog, nullptr);
    fProgressDialog = 0;
}

void NaHistoryDataSource::showProgress(uint16_t code) {
    NQ_ASSERT_MSG(code == NaHistoryEvent::kDeleteOne || code == NaHistoryEvent::kDeleteAll, "code");
    NqString text;
    NqAppText(code == NaHistoryEvent::kDeleteAll ? kTextDeletingItems : kTextDeletingItem, &text);
    NqDialog* dialog = new NqDialog(NqDialog::kNotice_Intent);
    dialog->addText(text.text());
    closeProgress();
    fProgressDialog = NqDialog::show(dialog, NqApplication::GetCurrApp(),
                                     new NaHistoryEvent(getSinkID(), code, kIDNone));
}

void NaHistoryDataSource::deleteOne() {
    if (!NQ_CHECK_MSG(fState == kDeleteDialogComingUp_State,
                      "fState == kDeleteDialogComingUp_State"))
        return;
    NaHistoryDatabase* db = fHolder.fHistory ? fHolder.fHistory->getDatabase() : nullptr;
    if (!db || fPendingRow < 0 || fPendingRow >= getRowCount()) {
        setState(kIdle_State, -1);
        return;
    }
    {
        NaHistoryUpdate update(db, 255, 255);
        update.removeRecord(rowID(fPendingRow));
    }
    setState(kDeleteCommit_State, fPendingRow);
    db->commit(new NaHistoryEvent(getSinkID(), NaHistoryEvent::kDeleteOneWritten, kIDNone));
}

void NaHistoryDataSource::deleteAll() {
    if (!NQ_CHECK_MSG(fState == kDeleteAllDialogComingUp_State,
                      "fState == kDeleteAllDialogComingUp_State"))
        return;
    NaHistoryDatabase* db = fHolder.fHistory ? fHolder.fHistory->getDatabase() : nullptr;
    if (!db || !NQ_CHECK_MSG(fpParentRecord, "fpParentRecord")) {
        setState(kIdle_State, -1);
        return;
    }
    {
        NaHistoryUpdate update(db, 255, 255);
        update.removeRecord(fpParentRecord->getID());
    }
    setState(kDeleteAllCommit_State, fPendingRow);
    db->commit(new NaHistoryEvent(getSinkID(), NaHistoryEvent::kDeleteAllWritten, kIDNone));
}

void NaHistoryDataSource::written(NaHistoryEvent* event) {
    bool all = event->getCode() == NaHistoryEvent::kDeleteAllWritten;
    setState(kIdle_State, -1);
    int32_t type = 1;
    if (!NqDB::FindNotifyType(event, &type)) type = 1;
    if (type != 0) {
        // Not written: no notice, the views stay as they were.
        NqAssertFailed("NqDBNotifyType == 0", __FILE__, __LINE__);
        refreshAndNotify();
        return;
    }
    NqString text;
    NqAppText(all ? kTextItemsDeleted : kTextItemDeleted, &text);
    fNotice = NqCommonDialog::ShowNoticeForEvent(NqCommonDialog::NewEvent(0, getSinkID()),
                                                 text.text(), nullptr, 0);
    if (fHolder.fDatabase) fHolder.fDatabase->notifyListeners();
}

// The page information view with the row's name (no label) and its URL, titled "History
// Details".
void NaHistoryDataSource::details(int32_t row) {
    NqFolderEntry* entry = getRow(row);
    if (!entry) return;
    auto* list = new NaMetaElementList;
    NqString label, title;
    NqAppText(kTextUrlLabel, &label);
    NqAppText(kTextDetailsTitle, &title);
    NaMetaViewService::AddLabelElement(list, "", entry->fName.text());
    NaMetaViewService::AddLabelElement(list, label.text(), entry->fURL.text());
    NaMetaViewService::Request(nullptr, list, title.text(), nullptr);
}

void NaHistoryDataSource::send(int32_t row) {
    if (fState != kIdle_State) return;
    NqFolderEntry* entry = getRow(row);
    if (!entry) return;
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    request->addString("body", entry->fURL.text());
    request->addInt("msgtypes", 0);
    request->addInt("method", 2);
    NqService::Send("msg", request);
}

bool NaHistoryDataSource::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command == kHistoryCmdDelete || command == kHistoryCmdDetails ||
            command == kHistoryCmdSend) {
            int32_t row = -1;
            if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row), "row")) return true;
            if (row < 0 || row >= getRowCount()) return true;
            if (command == kHistoryCmdDelete) {
                if (fState != kIdle_State) return true;
                setState(kDeleteConfirm_State, row);
                NqCommonDialog::ConfirmDelete(getSinkID());
            } else if (command == kHistoryCmdSend) {
                send(row);
            } else {
                details(row);
            }
            return true;
        }
        if (command == kHistoryCmdDeleteAll) {
            if (fState != kIdle_State) return true;
            setState(kDeleteAllConfirm_State, -1);
            NqCommonDialog::ConfirmDelete(getSinkID());
            return true;
        }
        return NqFolderDataSource::HandleEvent(event);
    }
    int32_t response = -1;
    if (NqCommonDialog::IsDialogEvent(event) && NqCommonDialog::GetResponse(event, &response)) {
        if (fState == kDeleteConfirm_State) {
            if (response == 0) {
                setState(kDeleteDialogComingUp_State, -1);
                showProgress(NaHistoryEvent::kDeleteOne);
            } else {
                setState(kIdle_State, -1);
            }
        } else if (fState == kDeleteAllConfirm_State) {
            if (response == 0) {
                setState(kDeleteAllDialogComingUp_State, -1);
                showProgress(NaHistoryEvent::kDeleteAll);
            } else {
                setState(kIdle_State, -1);
            }
        }
        // Other states: the notice's answer, nothing to do.
        return true;
    }
    if (NaHistoryEvent* h = NaHistoryEvent::Cast(event)) {
        switch (h->getCode()) {
        case NaHistoryEvent::kChanged:
            refreshAndNotify();
            return true;
        case NaHistoryEvent::kDeleteOne:
            deleteOne();
            return true;
        case NaHistoryEvent::kDeleteAll:
            deleteAll();
            return true;
        case NaHistoryEvent::kDeleteAllWritten:
        case NaHistoryEvent::kDeleteOneWritten:
            written(h);
            return true;
        default:
            break;
        }
    }
    return NqFolderDataSource::HandleEvent(event);
}
