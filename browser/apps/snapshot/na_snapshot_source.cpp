// The saved-pages folder's data source: rows of saved pages, the commands and the dialogs that
// answer them.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {
constexpr uint8_t kBrokenRow = 1; // NqFolderEntry::fByte of a page whose stored copy is gone
constexpr uint32_t kTextDetails = 17005;
} // namespace

NaSnapshotDataSource::NaSnapshotDataSource(bool deleteMode) : fDeleteMode(deleteMode) {}

NaSnapshotDataSource::~NaSnapshotDataSource() {
    if (fSnapper) fSnapper->Release();
    if (fFolderKeys) fFolderKeys->Release();
    if (fPageKeys) fPageKeys->Release();
}

// The rows' soft keys from the mark-up's "softkeys" elements, by their "type": "ss:folder",
// "ss:item", and "ss:currFolder" the folder's own; other sets are passed over.
void NaSnapshotDataSource::readSoftKeys() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return;
    NqString markup;
    if (res->getString(kRowMenus, &markup)) {
        NqRODom dom(markup.text(), markup.length(), res, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        NqRODom::ElementIterator it(&dom, root, "softkeys");
        while (const NqRODomNode* set = it.Next()) {
            const char* type = NqRODom::GetAttr(set, "type");
            if (!type) continue;
            bool own = !std::strcmp(type, "ss:currFolder");
            NqSoftKeys** slot = !std::strcmp(type, "ss:folder") ? &fFolderKeys
                                : !std::strcmp(type, "ss:item") ? &fPageKeys
                                                                : nullptr;
            if (!slot && !own) continue;
            NqSoftKeys* keys =
                NqSoftKeys::inflate(&dom, set, getSinkID(), nullptr, nullptr, nullptr);
            if (!keys) continue;
            if (own) {
                setFolderSoftKeys(keys);
                keys->Release();
                continue;
            }
            if (*slot) (*slot)->Release();
            *slot = keys;
        }
    }
    res->Release();
}

NqSoftKeys* NaSnapshotDataSource::getSoftKeys(int32_t row) {
    if (row < 0 || row >= getRowCount()) return NqFolderDataSource::getSoftKeys(-1);
    NqSoftKeys* keys = fPageKeys;
    if (!keys) return nullptr;
    NaSnapshotItem page;
    bool loaded = page.load(rowID(row)) == kOk;
    bool protect = loaded && page.isProtected();
    bool dated = loaded && page.showsDate();
    uint32_t sink = getSinkID();
    keys->setCommandEnabled(kSnapCmdProtect, 0, sink, loaded && !protect);
    keys->setCommandEnabled(kSnapCmdUnprotect, 0, sink, protect);
    keys->setCommandEnabled(kSnapCmdShowDate, 0, sink, loaded && !dated);
    keys->setCommandEnabled(kSnapCmdHideDate, 0, sink, dated);
    for (uint32_t command : {uint32_t(kSnapCmdRename), uint32_t(kSnapCmdUpdate)})
        keys->setCommandEnabled(command, 0, sink, !fDeleteMode && !rowIsBroken(row));
    keys->setCommandEnabled(kSnapCmdDelete, 0, sink, !fDeleteMode);
    keys->AddRef();
    return keys;
}

// The page information view: the name without a label, "Created" with the date, "URL" with
// the address; titled "Details".
void NaSnapshotDataSource::details(int32_t row) {
    NaSnapshotItem page;
    if (page.load(rowID(row)) != kOk) return;
    auto* list = new NaMetaElementList;
    NqString date;
    page.getDateString(&date, &fDates);
    NaMetaViewService::AddLabelElement(list, "", page.getName().text());
    NaMetaViewService::AddLabelElement(list, "Created", date.text());
    NaMetaViewService::AddLabelElement(list, "URL", page.getUrl().text());
    NqString title;
    NqAppText(kTextDetails, &title);
    NaMetaViewService::Request(nullptr, list, title.text(), nullptr);
}

bool NaSnapshotDataSource::init() {
    NaSnapshotItem root;
    if (!NQ_CHECK_MSG(root.loadByPath("/") == kOk && root.isRoot(), "root")) return false;
    setTitle(fDeleteMode ? "Delete Page" : "Saved Pages");
    readSoftKeys();
    int32_t count = root.getChildCount();
    NaSnapshotItem page;
    for (int32_t i = 0; i < count; i++) {
        if (root.getChildAt(i, &page) != kOk) continue;
        if (fDeleteMode && page.isProtected()) continue;
        appendPage(page);
    }
    return true;
}

void NaSnapshotDataSource::appendPage(const NaSnapshotItem& page) {
    NqFolderEntry* entry = new NqFolderEntry();
    entry->fURL.format("%s#%d", "snapshot:", int32_t(page.getID()));
    entry->fValue = int32_t(page.getID());
    page.getDisplayName(&entry->fName, &fDates);
    entry->fByte = SnapshotIsStored(page.getID()) ? 0 : kBrokenRow;
    appendRow(entry);
}

uint32_t NaSnapshotDataSource::rowID(int32_t row) {
    NqFolderEntry* e = getRow(row);
    return e ? uint32_t(e->fValue) : kSSIDRoot;
}

bool NaSnapshotDataSource::rowIsBroken(int32_t row) {
    NqFolderEntry* e = getRow(row);
    return e && e->fByte == kBrokenRow;
}

int32_t NaSnapshotDataSource::rowOf(uint32_t id) {
    for (int32_t i = 0; i < getRowCount(); i++)
        if (rowID(i) == id) return i;
    NqAssertFailed("row", __FILE__, __LINE__);
    return -1;
}

void NaSnapshotDataSource::rowChanged(int32_t row, const NaSnapshotItem& page) {
    if (NqFolderEntry* e = getRow(row)) page.getDisplayName(&e->fName, &fDates);
    notifyChange(row, NqDataSourceEvent::kChange);
}

void NaSnapshotDataSource::notice(const char* text) {
    fDialog = NqCommonDialog::ShowNotice(text, getSinkID(), nullptr, 0);
}

void NaSnapshotDataSource::askName(const char* prompt, const char* text) {
    fDialog =
        NqCommonDialog::ShowRename(NqCommonDialog::NewEvent(0, getSinkID()), prompt, text, 40, 0);
}

void NaSnapshotDataSource::enter(Pending state, int32_t row) {
    NQ_ASSERT_MSG(fPendingState == kIdle && fPendingRow == -1, "fPendingState == kIdle");
    fPendingState = state;
    fPendingRow = row;
}

void NaSnapshotDataSource::deleteRow(int32_t row) {
    if (fWork.load(rowID(row)) != kOk) {
        notice("Could not delete page.");
        return;
    }
    uint32_t id = fWork.getID();
    int32_t error = fWork.remove();
    if (error == kOk) {
        removeRow(row);
        SnapshotDelete(id);
        notice("Page deleted.");
    } else if (error == kErrReadOnly || error == kErrProtected) {
        notice("This page cannot be deleted.");
    } else {
        notice("Could not delete page.");
    }
}

void NaSnapshotDataSource::deleteAll() {
    int32_t deleted = 0;
    for (int32_t row = getRowCount() - 1; row >= 0; row--) {
        if (fWork.load(rowID(row)) != kOk) continue;
        uint32_t id = fWork.getID();
        if (fWork.remove() != kOk) continue; // protected pages stay
        removeRow(row);
        SnapshotDelete(id);
        deleted++;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Deleted %d saved pages.", int(deleted));
    notice(text);
}

// Answers whether the rename is over (false: the name dialog is up again).
void NaSnapshotDataSource::rename(int32_t row, const char* name) {
    if (fWork.load(rowID(row)) != kOk) {
        notice("Could not rename page.");
        return;
    }
    NqString old = fWork.getName();
    fWork.setName(name);
    int32_t error = fWork.update();
    if (error != kOk) fWork.setName(old.text());
    switch (error) {
    case kOk:
        rowChanged(row, fWork);
        notice("Page renamed.");
        break;
    case kErrNameUsed:
        askName("Enter a unique name", name);
        fPendingState = kRename;
        fPendingRow = row;
        break;
    case kErrInvalidName:
        askName("Invalid name", name);
        fPendingState = kRename;
        fPendingRow = row;
        break;
    case kErrReadOnly:
        notice("This page cannot be renamed.");
        break;
    default:
        notice("Could not rename page.");
        break;
    }
}

void NaSnapshotDataSource::setFlag(int32_t row, uint32_t command) {
    if (fWork.load(rowID(row)) != kOk) return;
    if (command == kSnapCmdProtect || command == kSnapCmdUnprotect)
        fWork.setProtected(command == kSnapCmdProtect);
    else
        fWork.setShowDate(command == kSnapCmdShowDate);
    if (fWork.update() != kOk) return;
    if (command == kSnapCmdProtect) notice("Page is now protected.");
    if (command == kSnapCmdUnprotect) notice("Page is now unprotected.");
    rowChanged(row, fWork);
}

bool NaSnapshotDataSource::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        switch (command) {
        case kSnapCmdDelete:
        case kSnapCmdDetails:
        case kSnapCmdRename:
        case kSnapCmdMove:
        case kSnapCmdUpdate:
        case kSnapCmdProtect:
        case kSnapCmdUnprotect:
        case kSnapCmdDeleteAll:
        case kSnapCmdShowDate:
        case kSnapCmdHideDate:
            break;
        case 17016:
            NqAssertFailed("17016", __FILE__, __LINE__);
            return true;
        default:
            return NqFolderDataSource::HandleEvent(event);
        }
        int32_t row = -1;
        if (!NQ_CHECK_MSG(NqDataSourceEvent::GetRowIndex(event, &row), "rowindex")) return false;
        if (!NQ_CHECK_MSG(row >= 0, "row >= 0")) return true;
        bool inList = row < getRowCount();
        if (command != kSnapCmdDeleteAll && !inList) return true;
        bool idle = fPendingState == kIdle;
        switch (command) {
        case kSnapCmdDelete:
            if (!idle) return true;
            enter(kDeleteConfirm, row);
            fDialog = NqCommonDialog::ConfirmDelete(getSinkID());
            break;
        case kSnapCmdRename:
            if (!idle || fDeleteMode) return true;
            if (fWork.load(rowID(row)) != kOk) return true;
            enter(kRename, row);
            askName("Rename Page", fWork.getName().text());
            break;
        case kSnapCmdMove:
            notice("Move an item not implemented");
            break;
        case kSnapCmdDeleteAll:
            if (!idle) return true;
            enter(kDeleteAllConfirm, -1);
            fDialog = NqCommonDialog::Show("Delete all saved pages?", 6, getSinkID(), nullptr, 0,
                                           NqDialog::kWarning_Intent);
            break;
        case kSnapCmdProtect:
        case kSnapCmdUnprotect:
        case kSnapCmdShowDate:
        case kSnapCmdHideDate:
            setFlag(row, command);
            break;
        case kSnapCmdUpdate:
            if (fDeleteMode || fSnapper) return true;
            fSnapper = new NaSnapshotSnapper();
            fSnapper->Resnap(rowID(row), NaSnapshotEventNew(getSinkID(), kSnapEvtUpdateDone));
            break;
        case kSnapCmdDetails:
            details(row);
            break;
        default:
            break;
        }
        return true;
    }
    int32_t response = -1;
    if (NqCommonDialog::IsDialogEvent(event) && NqCommonDialog::GetResponse(event, &response)) {
        Pending state = fPendingState;
        int32_t row = fPendingRow;
        fPendingState = kIdle;
        fPendingRow = -1;
        if (response == 0) {
            if (state == kDeleteConfirm) deleteRow(row);
            if (state == kDeleteAllConfirm) deleteAll();
            if (state == kRename) {
                const char* name = event->findString(NqCommonDialog::kNewNameEntry);
                rename(row, name ? name : "");
            }
        }
        return true;
    }
    if (NaSnapshotEventIs(event)) {
        if (!NQ_CHECK_MSG(event->getFast16() == kSnapEvtUpdateDone, "code == 5")) return true;
        if (fSnapper) fSnapper->Release();
        fSnapper = nullptr;
        int32_t status = NaSnapshotSnapper::ReplyStatus(event);
        int32_t error = NaSnapshotSnapper::ReplyError(event);
        uint32_t id = NaSnapshotSnapper::ReplyId(event);
        if (error == kErrReadOnly) {
            notice("This page cannot be deleted.");
        } else if (error != kOk || status != kSnapStsSaved) {
            notice("There was an error updating the page.");
        } else {
            notice("Page updated.");
            int32_t row = rowOf(id);
            if (row >= 0 && fWork.load(id) == kOk) rowChanged(row, fWork);
        }
        return true;
    }
    return NqFolderDataSource::HandleEvent(event);
}
