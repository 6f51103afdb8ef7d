// The category content: the folder stack, the rows, the orders and the file operations.
#include "browser/apps/ams/NqCategoryContent.h"

#include <cstring>
#include <initializer_list>

#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategoryPeers.h"
#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqFormatString.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/saveas/NaSaveAsService.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {
enum : uint32_t {
    kTextConfirmDelete = 17407,
    kTextDeleteFailed = 17701,
    kTextDeleted = 17702,
    kTextRenameFailed = 17703,
    kTextRenamed = 17704,
    kTextFolderRenameFailed = 17711,
    kTextFolderRenamed = 17713,
    kTextRenameFile = 17714,
    kTextRenameFolder = 17715,
    kTextOtherFiles = 17717,
    kTextDeleteAll = 17719,
    kTextAllDeleted = 17720,
    kTextDeleteAllFailed = 17721,
    kTextFilesDeleted = 17728,
    kTextRenameReadOnly = 17748,
    kTextDeleteReadOnly = 17749,
    kTextSomeNotDeleted = 17750,
    kTextMoveTitle = 17008,
    kTextCopyTitle = 17029,
    kTextMoveFailed = 17722,
    kTextMovesFailed = 17723,
    kTextCopyFailed = 17724,
    kTextCopiesFailed = 17725,
    kTextMoveCancelled = 17726,
    kTextCopyCancelled = 17727,
    kFolderImage = 20001,
    kTextNewFolderPrompt = 17736,
    kTextFolderCreated = 17740,
    kTextFolderNotCreated = 17741,
    kTextMoveReadOnly = 17745,
    kTextGeneratingList = 17215,
    kTextDeleteFolderQuestion = 17737,
    kTextFolderDeleted = 17738,
    kTextFolderNotDeleted = 17739,
};
// Results of a file operation.
enum : int32_t { kOpOk = 0, kOpFailed = 1, kOpReadOnly = 3, kOpCancelled = 5 };



int32_t dialog_answer(const NqEvent* event) {
    int32_t response = -1;
    if (event && event->findInt(NqCommonDialog::kResponseParam, &response)) return response;
    return -1;
}

bool file_allows(const NqString& path, uint32_t bit) {
    NqFsStatus st{};
    return !path.isEmpty() && NqFileDataCache::FileStat(path, &st) >= 0 && (st.attributes & bit);
}

// A folder row's right: a status that cannot be read (a plain sub-folder) allows it, as the
// row's value kinds 3 to 5 answer -1 then.
bool folder_allows(const NqString& path, uint32_t bit) {
    NqFsStatus st{};
    if (path.isEmpty()) return false;
    return !NqFileDataCache::CategoryStat(path, &st) || (st.attributes & bit);
}
} // namespace

uint16_t NqCategoryEvent::Type() {
    // Looked up each time: the registry empties when the event module stops.
    uint16_t type = 0;
    if (NqEvent::LookupType("category-event", &type)) return type;
    bool success = NqEvent::RegisterCustomType("category-event", &type);
    NQ_ASSERT_MSG(success, "success");
    return success ? type : 0;
}

NqCategoryEvent::NqCategoryEvent(uint16_t kind, uint32_t target, int32_t row)
    : NqEvent(Type(), target) {
    setFast16(kind);
    setFast32(uint32_t(row));
}

NqCategoryEvent* NqCategoryEvent::FromEvent(NqEvent* event) {
    uint16_t type = 0;
    if (!event || !NqEvent::LookupType("category-event", &type) || event->getType() != type)
        return nullptr;
    return static_cast<NqCategoryEvent*>(event);
}

NqCategoryContent::NqCategoryContent(const char* path, NqFolderFilter* filter, int32_t pickMode,
                                     const char* pickLabel, const char* selectLabel)
    : fCategoryPath(path ? path : ""), fFilter(filter), fPickLabel(pickLabel ? pickLabel : ""),
      fSelectLabel(selectLabel ? selectLabel : ""), fPickMode(pickMode) {
    if (fFilter) fFilter->AddRef();
    fSkins = new NqSkinList(getSinkID(), fPickMode);
    LoadSoftKeys();
    // The folder rows' picture (the applications' image 20001).
    if (NqResources* res = NqAppResourcesOpen()) {
        fFolderImage = NqImage::CreateFromResource(res, kFolderImage);
        res->Release();
    }
    if (!NqCategory::GetDisplayName(fCategoryPath.text(), &fTitle, false) || fTitle.isEmpty()) {
        if (!fCategoryPath.isEmpty()) NqFormatString::FileNameFromUrl(&fTitle, fCategoryPath.text());
        if (fTitle.isEmpty()) NqAppText(kTextOtherFiles, &fTitle);
    }
    RefreshPeers();
}

NqCategoryContent::~NqCategoryContent() {
    NqFileDataCache::RemoveListener(getSinkID());
    clearClipboard();
    for (int32_t i = 0; i < fStack.count(); i++) delete fStack[i];
    if (fManager) fManager->Release();
    if (fFilter) fFilter->Release();
    for (NqSoftKeys* set : {fKeysFolder, fKeysFile, fKeysNone, fKeysMulti})
        if (set) set->Release();
    if (fSkins) fSkins->Release();
    if (fPeers) fPeers->Release();
    if (fFolderImage) fFolderImage->Release();
}

NqDataSource* NqCategoryContent::getPeers() const {
    return fHasPeers ? fPeers : nullptr;
}

void NqCategoryContent::RefreshPeers() {
    fRefreshPending = false;
    NqFsStatus status{};
    bool known = NqFileDataCache::CategoryStat(fCategoryPath, &status);
    for (int32_t i = 0; i < fStack.count(); i++)
        delete fStack[i];
    fStack.SetCount(0);
    fHasPeers = known && (status.attributes & kNqCategoryAttrSubCategories);
    fCurrentPeer = -1;
    if (fPeers) fPeers->clear();
    if (!fHasPeers) {
        EnterFolder(fCategoryPath.text(), -1);
        return;
    }
    if (!fPeers) fPeers = new NqCategoryPeers;
    NqCategoryFilter folders{0, kNqCategoryListDirs | kNqCategoryState0 | kNqCategoryState1 |
                                    kNqCategoryState2};
    NqCategory* it = NqCategory::Create(folders, fCategoryPath.text());
    NqString path, name;
    while (it && it->nextEntry(&path, &name)) {
        NqString shown;
        if (!NqCategory::GetDisplayName(path.text(), &shown, false) || shown.isEmpty())
            shown = name;
        fPeers->append(shown, path);
        if (fCurrentPeer < 0) {
            fCurrentPeer = 0;
            EnterFolder(path.text(), -1);
        }
    }
    NqCategory::Destroy(it);
    tell(kTabsChanged);
    if (fCurrentPeer < 0) EnterFolder(fCategoryPath.text(), -1);
}

void NqCategoryContent::SelectPeer(int32_t index) {
    if (!NQ_CHECK_MSG(fHasPeers && fPeers && index >= 0 && index < fPeers->getRowCount(),
                      "fpPeerData != nil && fpPeerData->count() > peerIndex && peerIndex >= 0"))
        return;
    if (index == fCurrentPeer) return;
    fCurrentPeer = index;
    for (int32_t i = 0; i < fStack.count(); i++)
        delete fStack[i];
    fStack.SetCount(0);
    EnterFolder(fPeers->path(index).text(), kReloaded);
}

const NqString& NqCategoryContent::getCurrentFolder() {
    return fStack.count() ? *fStack[fStack.count() - 1] : fNoFolder;
}

void NqCategoryContent::tell(uint16_t folderEvent) {
    NqFolderEvent e(folderEvent, 0);
    NqEventSink::PostToListeners(this, &e);
}

void NqCategoryContent::updateCanCreateFolder(const char* folder) {
    NqFsStatus status{};
    fCanCreateFolder = NqFileDataCache::CategoryStat(NqString(folder), &status) &&
                       (status.attributes & kNqCategoryAttrCreateFolders) &&
                       fPickMode != NqCategoryDatasourceManager::kPickFile;
}

void NqCategoryContent::EnterFolder(const char* path, int32_t folderEvent) {
    fStack.Append(new NqString(path ? path : ""));
    updateCanCreateFolder(path ? path : "");
    Refresh(folderEvent);
}

bool NqCategoryContent::GoUp() {
    if (fStack.count() <= 1) return false;
    delete fStack[fStack.count() - 1];
    fStack.RemoveAt(fStack.count() - 1);
    Refresh(kLeft);
    return true;
}

void NqCategoryContent::Refresh(int32_t folderEvent) {
    // The listing's first batch runs under the progress text; the guard ends it on every way
    // out.
    NqString text;
    NqAppText(kTextGeneratingList, &text);
    NqProgressTransactionGuard progress;
    progress.set(NqProgressMgr::Begin(text.text(), 0));
    const NqString& folder = getCurrentFolder();
    NqFsStatus status{};
    bool known = NqFileDataCache::CategoryStat(folder, &status);
    bool descend = !known || status.state == 2;
    if (!fManager)
        fManager = new NqCategoryDatasourceManager(folder.text(), status, fFilter, fFolderImage,
                                                   fPickMode, fPickLabel.text());
    else
        fManager->Reset(folder.text(), status);
    LoadSkins(folder.text());
    bool picking = fPickMode == NqCategoryDatasourceManager::kPickFile ||
                   fPickMode == NqCategoryDatasourceManager::kPickFolder;
    if (descend && picking && fManager->IsSingleFolder()) {
        // A folder of exactly one sub-folder: the pick goes on in the sub-folder.
        NqCachingDataSource* rows = fManager->getEntries();
        NqString inner;
        for (int32_t r = 0; rows && r < rows->getRowCount() && inner.isEmpty(); r++)
            if (rows->getInteger(8, r) == NqCategoryEntry::kFolderRow)
                rows->getString(&inner, NqCategoryEntry::kPathString, r);
        if (rows) rows->Release();
        if (!inner.isEmpty() && !inner.equals(folder)) {
            *fStack[fStack.count() - 1] = inner;
            fCategoryPath = inner;
            Refresh(folderEvent);
            return;
        }
    }
    // The cache passes storage notifications on after its flush (see HandleEvent).
    if (!fListening) {
        NqFileDataCache::AddListener(getSinkID());
        fListening = true;
    }
    if (folderEvent >= 0) tell(uint16_t(folderEvent));
}

NqDataSource* NqCategoryContent::getEntries() {
    NqToggleSorter* rows = fManager ? fManager->getSorter() : nullptr;
    if (rows) rows->Release(); // the manager keeps it
    return rows;
}

NqCategoryEntry* NqCategoryContent::rowEntry(int32_t row) {
    NqToggleSorter* sorted = fManager ? fManager->getSorter() : nullptr;
    NqCachingDataSource* entries = fManager ? fManager->getEntries() : nullptr;
    NqCategoryEntry* e = nullptr;
    if (sorted && entries && row >= 0 && row < sorted->getRowCount()) {
        int32_t source = sorted->mapRow(row);
        if (source >= 0 && source < entries->getRowCount())
            e = static_cast<NqCategoryEntry*>(entries->entryAt(source));
    }
    if (sorted) sorted->Release();
    if (entries) entries->Release();
    return e;
}

void NqCategoryContent::SortBy(int32_t command) {
    if (!fManager) return;
    switch (command) {
    case kCmdByName: fManager->SetSorter(NqCategoryCompareName); break;
    case kCmdByDate: fManager->SetSorter(NqCategoryCompareDate); break;
    case kCmdBySize: fManager->SetSorter(NqCategoryCompareSize); break;
    case kCmdByType: fManager->SetSorter(NqCategoryCompareType); break;
    default: break;
    }
}

void NqCategoryContent::setState(int32_t state) {
    if (state == fPendingState) return;
    if (fPendingState == kIdle) {
        if (fManager) fManager->DisableRefresh();
    } else if (state != kIdle) {
        NQ_ASSERT_MSG(false, "fPendingState == kIdle");
    }
    fPendingState = state;
    if (state == kIdle) {
        fPendingRows.SetCount(0);
        if (fRefreshPending) {
            // The storage changed during the operation: the peers and rows are read again.
            RefreshPeers();
            NQ_ASSERT_MSG(!fRefreshPending, "!fPendingRefreshPeers");
            if (!fHasPeers) tell(kTabsChanged); // with peers RefreshPeers told it
            tell(kReloaded);
            if (fManager) fManager->EnableRefresh();
        } else if (fManager) {
            fManager->EnableRefresh();
        }
    }
}

void NqCategoryContent::notice(uint32_t text) {
    NqString message;
    NqAppText(text, &message);
    NqCommonDialog::ShowNotice(message.text(), 0, nullptr, 3000);
}

void NqCategoryContent::Rename(int32_t row) {
    NqCategoryEntry* e = rowEntry(row);
    if (!e || e->fByte == NqCategoryEntry::kStaticRow || fPendingState != kIdle) return;
    bool file = e->fByte == NqCategoryEntry::kFileRow;
    if (!(file ? file_allows(e->fPath, kNqCategoryAttrRename)
               : folder_allows(e->fPath, kNqCategoryAttrRename))) {
        notice(file ? kTextRenameReadOnly : kTextFolderRenameFailed);
        return;
    }
    NqString initial;
    if (file) {
        // The initial text: the file's name without its extension.
        const char* slash = std::strrchr(e->fPath.text(), '/');
        initial.set(slash ? slash + 1 : e->fPath.text());
        int32_t extLength = 0;
        if (const char* ext = NqFsLastExtension(initial.text(), &extLength))
            initial.truncate(int32_t(ext - initial.text()) - 1);
    } else if (!NqCategory::GetDisplayName(e->fPath.text(), &initial, false) || initial.isEmpty()) {
        initial = e->fName;
    }
    NqString prompt;
    NqAppText(file ? kTextRenameFile : kTextRenameFolder, &prompt);
    setState(kRename);
    int32_t limit = kNqFsMaxPath - e->fPath.length() + initial.length();
    NqCommonDialog::ShowRename(new NqCategoryEvent(file ? NqCategoryEvent::kRenameFileAnswer
                                                        : NqCategoryEvent::kRenameFolderAnswer,
                                                   getSinkID(), row),
                               prompt.text(), initial.text(), limit, 4);
}

void NqCategoryContent::folderRenameAnswered(NqEvent* event, int32_t row) {
    if (fPendingState != kRename) return;
    if (dialog_answer(event) != 0) {
        setState(kIdle);
        return;
    }
    const char* typed = event->findString(NqCommonDialog::kNewNameEntry);
    NqCategoryEntry* e = rowEntry(row);
    int32_t typedLength = typed ? int32_t(std::strlen(typed)) : 0;
    NqString oldPath = e ? e->fPath : NqString();
    const char* slash = std::strrchr(oldPath.text(), '/');
    NqString newPath;
    if (!e || e->fByte != NqCategoryEntry::kFolderRow || !slash ||
        !NaSaveAsService::NameAllowed(typed, typedLength) ||
        NqCategory::RenameFolder(oldPath.text(), typed) != 0) {
        notice(kTextFolderRenameFailed);
        setState(kIdle);
        return;
    }
    newPath.setBytes(oldPath.text(), int32_t(slash - oldPath.text()) + 1);
    newPath.append(typed);
    renamed(row, e, newPath, typed, "cat:", kTextFolderRenamed);
}

void NqCategoryContent::DeleteFolder(int32_t row) {
    if (fPendingState != kIdle) return;
    NqString question;
    NqAppText(kTextDeleteFolderQuestion, &question);
    NqCommonDialog::ShowForEvent(
        new NqCategoryEvent(NqCategoryEvent::kDeleteFolderAnswer, getSinkID(), row),
        question.text(), NqCommonDialog::kYesNo, nullptr, 0, 3);
}

void NqCategoryContent::deleteFolderAnswered(NqEvent* event, int32_t row) {
    if (dialog_answer(event) != 0 || row < 0 || fPendingState != kIdle) return;
    NqCategoryEntry* e = rowEntry(row);
    if (!e || e->fByte != NqCategoryEntry::kFolderRow ||
        !folder_allows(e->fPath, kNqCategoryAttrDelete) ||
        NqCategory::DeleteFolder(e->fPath.text()) != 0) {
        NqFileDataCache::Flush();
        notice(kTextFolderNotDeleted);
        return;
    }
    NqFileDataCache::Flush();
    Refresh(kReloaded);
    notice(kTextFolderDeleted);
}

void NqCategoryContent::renameAnswered(NqEvent* event, int32_t row) {
    if (fPendingState != kRename) return;
    if (dialog_answer(event) != 0) {
        setState(kIdle);
        return;
    }
    const char* typed = event->findString(NqCommonDialog::kNewNameEntry);
    NqCategoryEntry* e = rowEntry(row);
    int32_t typedLength = typed ? int32_t(std::strlen(typed)) : 0;
    // A name that could reach the file layer as a path is refused like a failed rename.
    if (!e || !NaSaveAsService::NameAllowed(typed, typedLength)) {
        notice(kTextRenameFailed);
        setState(kIdle);
        return;
    }
    NqString oldPath = e->fPath;
    const char* slash = std::strrchr(oldPath.text(), '/');
    NqString folder(oldPath.text(), slash ? int32_t(slash - oldPath.text()) : 0);
    int32_t extLength = 0;
    const char* ext = NqFsLastExtension(slash ? slash + 1 : oldPath.text(), &extLength);
    // The old extension goes on only when there was one (no "name." for a bare name).
    NqString wanted;
    if (ext) wanted.format("%s.%s", typed, ext);
    else wanted.set(typed);
    NqString newPath;
    if (folder.isEmpty() || NqCategory::GetPath(folder.text(), wanted.text(), &newPath) < 0 ||
        NqFsRename(oldPath.text(), newPath.text()) != 0) {
        notice(kTextRenameFailed);
        setState(kIdle);
        return;
    }
    renamed(row, e, newPath, typed, "file:", kTextRenamed);
}

void NqCategoryContent::renamed(int32_t row, NqCategoryEntry* e, const NqString& newPath,
                                const char* name, const char* scheme, uint32_t text) {
    NqFileDataCache::Flush();
    e->fPath = newPath;
    e->fName.set(name);
    e->fURL = NqString::concat(scheme, newPath);
    NqToggleSorter* sorted = fManager->getSorter();
    NqCachingDataSource* entries = fManager->getEntries();
    if (sorted && entries) entries->setRow(sorted->mapRow(row), e);
    if (sorted) sorted->Release();
    if (entries) entries->Release();
    notice(text);
    setState(kIdle);
}

void NqCategoryContent::DeleteSelection(const int32_t* rows, int32_t count) {
    if (fPendingState != kIdle || !rows || count <= 0) return;
    if (count == 1) {
        NqCategoryEntry* e = rowEntry(rows[0]);
        if (!e) return;
        // A read-only file: no question, only the notice.
        if (!file_allows(e->fPath, kNqCategoryAttrDelete)) {
            notice(kTextDeleteReadOnly);
            return;
        }
    }
    for (int32_t i = 0; i < count; i++) fPendingRows.Append(rows[i]);
    setState(kDeleteSelection);
    NqString question;
    NqAppText(kTextConfirmDelete, &question);
    NqCommonDialog::ShowForEvent(new NqCategoryEvent(NqCategoryEvent::kDeleteAnswer, getSinkID(),
                                                     -1),
                                 question.text(), NqCommonDialog::kYesNo, nullptr, 0, 3);
}

int32_t NqCategoryContent::deletePaths(NqTArray<NqString*>& paths) {
    bool readOnly = false, failed = false;
    for (int32_t i = 0; i < paths.count(); i++) {
        if (!file_allows(*paths[i], kNqCategoryAttrDelete)) {
            readOnly = true;
            continue;
        }
        if (NqFsDelete(paths[i]->text()) != 0) failed = true;
    }
    NqFileDataCache::Flush();
    return failed ? kOpFailed : readOnly ? kOpReadOnly : kOpOk;
}

void NqCategoryContent::deleteAnswered(bool yes) {
    if (fPendingState != kDeleteSelection) return;
    if (!yes) {
        setState(kIdle);
        return;
    }
    NqTArray<NqString*> paths;
    for (int32_t i = 0; i < fPendingRows.count(); i++) {
        NqCategoryEntry* e = rowEntry(fPendingRows[i]);
        if (e && e->fByte == NqCategoryEntry::kFileRow && !e->fPath.isEmpty())
            paths.Append(new NqString(e->fPath));
    }
    bool one = paths.count() == 1;
    int32_t result = deletePaths(paths);
    for (int32_t i = 0; i < paths.count(); i++) delete paths[i];
    notice(result == kOpOk         ? (one ? kTextDeleted : kTextFilesDeleted)
           : result == kOpReadOnly ? (one ? kTextDeleteReadOnly : kTextSomeNotDeleted)
                                   : (one ? kTextDeleteFailed : kTextDeleteAllFailed));
    setState(kIdle);
    Refresh(kReloaded);
}

void NqCategoryContent::DeleteAll() {
    if (fPendingState != kIdle) return;
    NqString question;
    NqAppText(kTextDeleteAll, &question);
    NqCommonDialog::ShowForEvent(new NqCategoryEvent(NqCategoryEvent::kDeleteAllAnswer,
                                                     getSinkID(), -1),
                                 question.text(), NqCommonDialog::kYesNo, nullptr, 0, 3);
}

void NqCategoryContent::deleteAllAnswered(bool yes) {
    if (!yes || fPendingState != kIdle) return;
    setState(kDeleteAll);
    NqTArray<NqString*> paths;
    NqDataSource* rows = getEntries();
    // The walk over the rows can be cancelled: then nothing is deleted.
    NqString text;
    NqAppText(kTextGeneratingList, &text);
    bool cancelled = false;
    {
        NqProgressTransactionGuard progress;
        progress.set(
            NqProgressMgr::Begin(text.text(), NqProgressMgr::kCancellable_TransactionFlags));
        for (int32_t r = 0; rows && r < rows->getRowCount() && !cancelled; r++) {
            NqString path;
            if (rows->getInteger(8, r) == NqCategoryEntry::kFileRow &&
                rows->getString(&path, NqCategoryEntry::kPathString, r) && !path.isEmpty())
                paths.Append(new NqString(path));
            cancelled = !NqProgressMgr::Update(progress.get());
        }
    }
    if (cancelled) {
        for (int32_t i = 0; i < paths.count(); i++)
            delete paths[i];
        setState(kIdle);
        return;
    }
    int32_t result = deletePaths(paths);
    for (int32_t i = 0; i < paths.count(); i++) delete paths[i];
    notice(result == kOpOk ? kTextAllDeleted
           : result == kOpReadOnly ? kTextSomeNotDeleted
                                   : kTextDeleteAllFailed);
    setState(kIdle);
    Refresh(kReloaded);
}

void NqCategoryContent::clearClipboard() {
    for (int32_t i = 0; i < fClip.count(); i++) delete fClip[i];
    fClip.SetCount(0);
}

void NqCategoryContent::PickDestination(const int32_t* rows, int32_t count, bool move) {
    if (fPendingState != kIdle || !rows || count <= 0) return;
    clearClipboard();
    fClipCopy = !move;
    for (int32_t i = 0; i < count; i++) {
        NqCategoryEntry* e = rowEntry(rows[i]);
        if (e && e->fByte == NqCategoryEntry::kFileRow && !e->fPath.isEmpty())
            fClip.Append(new NqString(e->fPath));
    }
    if (!fClip.count()) return;
    NqString url = NqString::concat("cat:", fCategoryPath);
    NqFinderPicker::PickFiles(new NqCategoryEvent(NqCategoryEvent::kDestinationPicked,
                                                  getSinkID(), -1),
                              url.text(), nullptr, 1, nullptr, false, nullptr);
}

void NqCategoryContent::Paste(const char* folder) {
    if (!folder || !*folder || fPendingState != kIdle || !fClip.count()) return;
    bool copy = fClipCopy;
    setState(copy ? kCopyOp : kMoveOp);
    int32_t code = kOpOk, done = 0, count = fClip.count();
    for (int32_t i = 0; i < count; i++) {
        const NqString& source = *fClip[i];
        const char* slash = std::strrchr(source.text(), '/');
        const char* name = slash ? slash + 1 : source.text();
        char target[kNqFsMaxPath];
        NqFsStatus st{};
        // The listed name goes in as one component of the destination, never as a path.
        if (!NaSaveAsService::NameAllowed(name, int32_t(std::strlen(name))) ||
            NqFsJoinPath(folder, name, target) != 0) {
            code = kOpFailed;
            continue;
        }
        if (source.equals(target)) continue;
        if (NqFsStat(target, &st) == kNqFsErrOk) { // never over an existing file
            code = kOpFailed;
            continue;
        }
        if (!copy && !file_allows(source, kNqCategoryAttrDelete)) {
            if (code == kOpOk) code = kOpReadOnly;
            continue;
        }
        int32_t r = copy ? NqFsCopy(source.text(), target) : NqFsRename(source.text(), target);
        if (r != 0 && !copy) { // across devices: copy, then delete the source
            r = NqFsCopy(source.text(), target);
            if (r == 0 && NqFsDelete(source.text()) != 0) {
                NqFsDelete(target);
                r = -1;
            }
        }
        if (r != 0) code = kOpFailed;
        else done++;
    }
    if (!copy) clearClipboard();
    NqFileDataCache::Flush();
    auto* result = new NqCategoryEvent(copy ? NqCategoryEvent::kCopyResult
                                            : NqCategoryEvent::kMoveResult,
                                       getSinkID(), -1);
    result->addInt(kCountParam, count);
    result->addInt(kResultParam, code);
    (void)done;
    NqEvent::Post(result);
}

void NqCategoryContent::showResultNotice(int32_t code, int32_t count) {
    if (fPendingState != kMoveOp && fPendingState != kCopyOp) return;
    bool move = fPendingState == kMoveOp;
    if (code == kOpOk) return;
    uint32_t text;
    if (code == kOpReadOnly && move) text = kTextMoveReadOnly;
    else if (code == kOpCancelled) text = move ? kTextMoveCancelled : kTextCopyCancelled;
    else if (move) text = count > 1 ? kTextMovesFailed : kTextMoveFailed;
    else text = count > 1 ? kTextCopiesFailed : kTextCopyFailed;
    notice(text);
}

void NqCategoryContent::destinationPicked(NqEvent* event) {
    const char* pick = NqFinderPicker::GetPick(event);
    if (!pick || !*pick) return;
    NqString folder;
    NqFormatString::StripScheme(&folder, pick);
    // A trailing "/" names the same folder.
    while (folder.length() > 1 && folder.text()[folder.length() - 1] == '/')
        folder.truncate(folder.length() - 1);
    Paste(folder.text());
    tell(kStopMarking);
    if (fHasPeers && fPeers) {
        // The view goes to the tab holding the destination (its own, or the nearest folder
        // above it that is a tab), and in it to the destination.
        int32_t tab = -1;
        NqString at(folder);
        for (int32_t depth = 0; tab < 0 && !at.isEmpty() && depth < kNqFsMaxPath; depth++) {
            for (int32_t i = 0; i < fPeers->getRowCount() && tab < 0; i++)
                if (fPeers->path(i).equals(at)) tab = i;
            const char* slash = std::strrchr(at.text(), '/');
            if (!slash || slash == at.text()) break;
            at.truncate(int32_t(slash - at.text()));
        }
        NqFolderEvent to(kSwitchTo, 0);
        if (tab >= 0) to.addInt("categoryTabIndex", tab);
        NqEventSink::PostToListeners(this, &to);
        if (tab >= 0) {
            fCurrentPeer = tab;
            for (int32_t i = 0; i < fStack.count(); i++)
                delete fStack[i];
            fStack.SetCount(0);
            if (!fPeers->path(tab).equals(folder)) fStack.Append(new NqString(fPeers->path(tab)));
        }
        EnterFolder(folder.text(), kEntered);
        return;
    }
    NqFolderEvent to(kSwitchTo, 0);
    NqString url = NqString::concat("cat:", folder);
    to.addString("categoryURL", url.text());
    NqEventSink::PostToListeners(this, &to);
}

void NqCategoryContent::NewFolder() {
    if (fPendingState != kIdle) return;
    NqString prompt;
    NqAppText(kTextNewFolderPrompt, &prompt);
    NqCommonDialog::ShowRename(new NqCategoryEvent(NqCategoryEvent::kNewFolderAnswer,
                                                   getSinkID(), -1),
                               prompt.text(), "", kNqFsMaxPath, 4);
}

void NqCategoryContent::newFolderAnswered(NqEvent* event) {
    if (dialog_answer(event) != 0) return;
    const char* typed = event->findString(NqCommonDialog::kNewNameEntry);
    int32_t typedLength = typed ? int32_t(std::strlen(typed)) : 0;
    NqString path;
    if (!NaSaveAsService::NameAllowed(typed, typedLength) ||
        NqCategory::GetPath(getCurrentFolder().text(), typed, &path) < 0 ||
        NqCategory::CreateFolder(path.text()) < 0) {
        notice(kTextFolderNotCreated);
        return;
    }
    NqFileDataCache::Flush();
    notice(kTextFolderCreated);
    Refresh(kReloaded);
}

void NqCategoryContent::ChangeView(const char* url) {
    fViewURL.set(url ? url : "");
    tell(kViewChanged);
}

bool NqCategoryContent::selectionCommand(NqEvent* event, int32_t command) {
    switch (command) {
    case kCmdDelete:
    case kCmdRename:
    case kCmdMove:
    case kCmdCut:
    case kCmdCopy:
    case kCmdRenameFolder:
    case kCmdDeleteFolder:
        break;
    default:
        return false;
    }
    // The view adds the marked rows (or the current row) to the soft key's command.
    int32_t count = 0;
    NqMID* indices = event->findMid("selectionindices");
    if (!event->findInt("selectioncount", &count) || count < 0 || (count && !indices) ||
        (count && NqMidGetSize(indices) / int32_t(sizeof(int32_t)) < count)) {
        NQ_ASSERT_MSG(false, "selectioncount and selectionindices");
        return false;
    }
    NqTArray<int32_t> rows;
    for (int32_t i = 0; i < count; i++) {
        int32_t r = -1;
        NqMidRead(indices, i * int32_t(sizeof(int32_t)), int32_t(sizeof r), &r);
        rows.Append(r);
    }
    const int32_t* first = count ? &rows[0] : nullptr;
    bool one = count == 1;
    switch (command) {
    case kCmdDelete:
        DeleteSelection(first, count);
        break;
    case kCmdMove:
    case kCmdCut:
        PickDestination(first, count, true);
        break;
    case kCmdCopy:
        PickDestination(first, count, false);
        break;
    case kCmdRename:
    case kCmdRenameFolder:
        NQ_ASSERT_MSG(one, "cSelection == 1");
        if (one) Rename(rows[0]);
        break;
    case kCmdDeleteFolder:
        NQ_ASSERT_MSG(one, "cSelection == 1");
        if (one) DeleteFolder(rows[0]);
        break;
    default:
        break;
    }
    return true;
}

bool NqCategoryContent::HandleEvent(NqEvent* event) {
    if (event->getType() == kSysNotify_NqEvent) {
        // A storage change (a volume came or went): read the peers again, or after the file
        // operation under way.
        if (!(NqSysNotifyEvent::GetBits(event) & kNqStorageChangeBit)) return true;
        if (fPendingState != kIdle) {
            fRefreshPending = true;
        } else {
            RefreshPeers();
            if (!fHasPeers) tell(kTabsChanged); // with peers RefreshPeers told it
        }
        return true;
    }
    if (NqCategoryEvent* c = NqCategoryEvent::FromEvent(event)) {
        bool yes = dialog_answer(event) == 0;
        switch (c->getKind()) {
        case NqCategoryEvent::kNewFolderAnswer: newFolderAnswered(event); break;
        case NqCategoryEvent::kDestinationPicked: destinationPicked(event); break;
        case NqCategoryEvent::kMoveResult:
        case NqCategoryEvent::kCopyResult: {
            int32_t code = kOpFailed, count = 0;
            event->findInt(kResultParam, &code);
            event->findInt(kCountParam, &count);
            showResultNotice(code, count);
            if (fPendingState == kMoveOp || fPendingState == kCopyOp) setState(kIdle);
            Refresh(kReloaded);
            break;
        }
        case NqCategoryEvent::kDeleteAllAnswer: deleteAllAnswered(yes); break;
        case NqCategoryEvent::kRenameFileAnswer: renameAnswered(event, c->getRow()); break;
        case NqCategoryEvent::kRenameFolderAnswer:
            folderRenameAnswered(event, c->getRow());
            break;
        case NqCategoryEvent::kDeleteFolderAnswer:
            deleteFolderAnswered(event, c->getRow());
            break;
        case NqCategoryEvent::kDeleteAnswer: deleteAnswered(yes); break;
        default: break;
        }
        return true;
    }
    if (event->getType() == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        if (command >= uint32_t(kCmdByName) && command <= uint32_t(kCmdByType)) {
            SortBy(int32_t(command));
            return true;
        }
        switch (command) {
        case kCmdDeleteAll: DeleteAll(); return true;
        case kCmdNewFolder: NewFolder(); return true;
        case kCmdChangeView: ChangeView(event->findString("url")); return true;
        case kCmdPaste: destinationPicked(event); return true;
        case kCmdMark: tell(kMarkItems); return true;
        case kCmdStopMarking: tell(kStopMarking); return true;
        case kCmdSelect:
            NQ_ASSERT_MSG(fPickMode == NqCategoryDatasourceManager::kPickFolder,
                          "fPickMode == kMode_PickFolder");
            tell(kSelectFolder);
            return true;
        default:
            return selectionCommand(event, int32_t(command)) || NqFolderContent::HandleEvent(event);
        }
    }
    return NqFolderContent::HandleEvent(event);
}
