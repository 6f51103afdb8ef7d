// The category folder's rows: listing, filtering, static rows and batches.
#include "browser/apps/ams/NqCategoryDatasourceManager.h"

#include <cstring>

#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategoryPreviewProxy.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/view/menu/NqMenuView.h"

namespace {
enum : uint32_t {
    kNoPermissionText = 17213,
    kGetNewText = 17700,
    kReadOnlyFolderText = 17710,
    kGetNewImage = 20208,
    kPickFolderImage = 20203,
};

// Rows are added up front: the provider makes none.
class RowProvider : public NqCachingDataSource::Provider {
  public:
    int32_t getFieldCount(int32_t kind) override {
        switch (kind) {
        case 0: return 18;
        case 1: return 5;
        case 2: return 7;
        case 3: return 13;
        default: return 0;
        }
    }
    NqPlugin* createEntry(int32_t) override { return nullptr; }
};

// What the finder's filter reads of an entry: its kind (1 a folder query, 2 a file query), its
// MIME type and size.
class FilterQuery : public NqPlugin {
  public:
    FilterQuery(const NqString& path, bool folder) : fPath(path), fFolder(folder) {}
    bool getString(NqString* out, int32_t number) override {
        if (number == kNqEntryMimeType_String) {
            NqString type;
            if (fFolder || !NqFileDataCache::MimeType(fPath, &type)) return false;
            if (out) *out = type;
            return true;
        }
        if (number == 0 || number == NqCategoryEntry::kPathString) {
            if (out) *out = fPath;
            return true;
        }
        return false;
    }
    NqImage* getImage(int32_t) override { return nullptr; }
    int32_t getInteger(int32_t number) override {
        if (number == kNqEntryKind_Integer) return fFolder ? 1 : 2;
        if (number == kNqEntrySize_Integer) {
            NqFsStatus st{};
            return NqFileDataCache::FileStat(fPath, &st) < 0 ? -1 : st.size;
        }
        if (number == kNqEntryCategoryBits_Integer) return int32_t(NqCategory::GetAttributes(fPath.text()));
        return 0;
    }

  private:
    NqString fPath;
    bool fFolder;
};

// Whether a listed path names one entry right below the folder: the folder, "/" and one
// component that is not empty, "." or "..". Anything else could lead a later copy, move or
// rename outside the folder and is no row.
bool direct_child(const NqString& folder, const NqString& path) {
    int32_t n = folder.length();
    const char* p = path.text();
    if (n == 0 || path.length() <= n + 1 || std::strncmp(p, folder.text(), size_t(n)) != 0)
        return false;
    const char* name = p + n;
    if (folder.text()[n - 1] != '/') {
        if (*name != '/') return false;
        name++;
    }
    if (!*name || std::strchr(name, '/') || std::strchr(name, '\\')) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The name as a row shows it: valid UTF-8 stays; a byte that starts no valid character, and a
// control character, shows as "%XX".
NqString shown_name(const NqString& name) {
    const char* p = name.text();
    const char* end = p + name.length();
    bool clean = true;
    for (const char* c = p; c < end && clean;) {
        NqUnichar u = 0;
        const char* at = c;
        clean = NqUTF8Next(&c, end, &u) && c > at && u >= 0x20 && u != 0x7F;
    }
    if (clean) return name;
    NqString out;
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* c = p; c < end;) {
        NqUnichar u = 0;
        const char* at = c;
        if (NqUTF8Next(&c, end, &u) && c > at && u >= 0x20 && u != 0x7F) {
            out.appendBytes(at, int32_t(c - at));
            continue;
        }
        c = at + 1;
        char hex[3] = {'%', kHex[uint8_t(*at) >> 4], kHex[uint8_t(*at) & 15]};
        out.appendBytes(hex, 3);
    }
    return out;
}

int32_t config_int(const char* key, int32_t fallback) {
    int32_t v = 0;
    return NqConfigGetInt(key, &v) ? v : fallback;
}

int32_t clamp_count(int32_t v) {
    return v < 1 ? 1 : v > 32767 ? 32767 : v;
}

// An image of the applications' pack, or nil.
NqImage* app_image(uint32_t id) {
    NqResources* pack = NqAppResourcesOpen();
    if (!pack) return nullptr;
    NqImage* image = NqImage::CreateFromResource(pack, uint16_t(id));
    pack->Release();
    return image;
}

NqCategoryEntry* new_entry() {
    return new NqCategoryEntry;
}
} // namespace

NqCategoryDatasourceManager::NqCategoryDatasourceManager(const char* path,
                                                         const NqFsStatus& status,
                                                         NqFolderFilter* filter,
                                                         NqImage* folderImage, int32_t pickMode,
                                                         const char* pickLabel)
    : fFilter(filter), fFolderImage(folderImage), fPickLabel(pickLabel ? pickLabel : ""),
      fPickMode(pickMode), fCompare(NqCategoryCompareDefault) {
    if (fFilter) fFilter->AddRef();
    if (fFolderImage) fFolderImage->AddRef();
    NqFileDataCache::AddListener(getSinkID());
    Reset(path, status);
}

NqCategoryDatasourceManager::~NqCategoryDatasourceManager() {
    NqFileDataCache::RemoveListener(getSinkID());
    dropRows(&fPending);
    dropRows(&fDeferred);
    closeIterator();
    if (fSorter) fSorter->Release();
    if (fProxy) fProxy->Release();
    if (fEntries) fEntries->Release();
    if (fFilter) fFilter->Release();
    if (fFolderImage) fFolderImage->Release();
}

void NqCategoryDatasourceManager::dropRows(NqTArray<NqCategoryEntry*>* rows) {
    for (int32_t i = 0; i < rows->count(); i++) delete (*rows)[i];
    rows->SetCount(0);
}

void NqCategoryDatasourceManager::closeIterator() {
    if (fIterator) NqCategory::Destroy(fIterator);
    fIterator = nullptr;
}

void NqCategoryDatasourceManager::Reset(const char* path, const NqFsStatus& status) {
    fPath.set(path ? path : "");
    fStatus = status;
    Reload();
}

NqCachingDataSource* NqCategoryDatasourceManager::getEntries() {
    if (fEntries) fEntries->AddRef();
    return fEntries;
}

NqToggleSorter* NqCategoryDatasourceManager::getSorter() {
    if (fSorter) fSorter->AddRef();
    return fSorter;
}

bool NqCategoryDatasourceManager::Reload() {
    dropRows(&fDeferred);
    dropRows(&fPending);
    closeIterator();
    fReloadPending = false;
    if (fNoPermission.isEmpty()) NqAppText(kNoPermissionText, &fNoPermission);
    if (!fPath.isEmpty()) {
        NqCategoryFilter listing{0, kNqCategoryListDirs | kNqCategoryListFiles | kNqCategoryState0 |
                                           kNqCategoryState1 | kNqCategoryState2};
        fIterator = NqCategory::Create(listing, fPath.text());
    }
    fFileSeen = false;
    fFoldersShown = 0;
    if (fEntries) fEntries->reload();
    else fEntries = new NqCachingDataSource(new RowProvider);
    // A new preview proxy over the entries: the old one's previews and requests go with it.
    NqCategoryPreviewProxy* old = fProxy;
    fProxy = new NqCategoryPreviewProxy(fEntries);
    fProxy->attachListView(fListView);
    fProxy->setInFront(fInFront);
    if (!fSorter) {
        fSorter = new NqToggleSorter;
        fSorter->setSource(fProxy);
        NqToggleSorter::Compare compare = fCompare;
        fCompare = nullptr;
        SetSorter(compare);
    } else {
        fSorter->setSource(fProxy);
        fSorter->sort();
    }
    fProxy->setOrderSource(fSorter);
    if (old) old->Release();
    AddStaticRows();
    bool complete = LoadBatch(clamp_count(config_int("app:files.ui.initial-load-count", 1)));
    FlushPending();
    if (complete) finishListing();
    return complete;
}

bool NqCategoryDatasourceManager::LoadBatch(int32_t count) {
    int32_t read = 0;
    for (;;) {
        NqString path, name;
        if (!fIterator || !fIterator->nextEntry(&path, &name)) return true;
        read++;
        if (!direct_child(fPath, path)) continue;
        NqFsStatus st{};
        bool folder = NqFileDataCache::FileStat(path, &st) >= 0 && (st.attributes & kNqFsAttrDir);
        if (folder) {
            if (AddFolderRow(path, name)) {
                dropRows(&fDeferred);
                fFoldersShown++;
            }
        } else {
            fFileSeen = true;
            AddFileRow(path, name);
        }
        if ((fFileSeen || fFoldersShown > 1) && read >= count) {
            postContinue();
            return false;
        }
    }
}

void NqCategoryDatasourceManager::postContinue() {
    if (!fInFront || !fIterator || fContinuePosted) return;
    fContinuePosted = true;
    NqEvent::PostTo(new NqEvent(kContinueEvent, getSinkID()), getSinkID());
}

void NqCategoryDatasourceManager::continueListing() {
    fContinuePosted = false;
    if (!fInFront || !fIterator) return;
    if (fSubsequentLoad < 0)
        fSubsequentLoad = clamp_count(config_int("app:files.ui.subsequent-load-count", 1));
    if (fSubsequentUpdate < 0)
        fSubsequentUpdate = clamp_count(config_int("app:files.ui.subsequent-update-count", 50));
    bool complete = LoadBatch(fSubsequentLoad);
    if (!complete && fPending.count() < fSubsequentUpdate) return;
    FlushPending();
    if (complete) finishListing();
}

void NqCategoryDatasourceManager::AddFileRow(const NqString& path, const NqString& name) {
    bool disabled = false;
    NqString note;
    if (fFilter) {
        FilterQuery query(path, false);
        int32_t r = fFilter->accept(&query, &note);
        if (r == NqFolderFilter::kReject) return;
        disabled = r == NqFolderFilter::kRejectWithMessage;
    }
    bool hasStatus = false;
    if (!disabled) {
        NqFsStatus st{};
        int32_t r = NqFileDataCache::FileStat(path, &st);
        // A file gone since the listing named it (or one the layer cannot read) shows
        // disabled, without status, so nothing reads stale facts of it.
        if (r < 0) {
            disabled = true;
        } else {
            hasStatus = true;
            if (!(st.attributes & kNqCategoryAttrRead)) {
                disabled = true;
                note = fNoPermission;
            }
        }
    }
    NqCategoryEntry* e = new_entry();
    if (fPickMode == kPickFolder) {
        disabled = true;
        note.set(nullptr);
    }
    uint8_t flags = NqCategoryEntry::kPreviewWanted;
    if (disabled) flags |= NqCategoryEntry::kDisabled;
    if (hasStatus) flags |= NqCategoryEntry::kHasStatus;
    if (fPickMode != kPickFolder) flags |= NqCategoryEntry::kSelectable;
    e->fFlags = flags;
    e->fByte = NqCategoryEntry::kFileRow;
    if (disabled) e->fAltName = note;
    e->fName = shown_name(name);
    e->fPath = path;
    e->fURL = NqString::concat("file:", path);
    fPending.Append(e);
}

bool NqCategoryDatasourceManager::AddFolderRow(const NqString& path, const NqString& name) {
    bool direct = true, disabled = false;
    NqString note;
    if (fFilter) {
        FilterQuery folderQuery(path, true);
        int32_t r = fFilter->accept(&folderQuery, &note);
        if (r == NqFolderFilter::kAccept) {
            direct = true;
        } else if (r == NqFolderFilter::kRejectWithMessage) {
            NQ_ASSERT_MSG(false, "filter shouldn't disable folder");
            disabled = true;
        } else if (r == NqFolderFilter::kReject) {
            FilterQuery fileQuery(path, false);
            int32_t again = fFilter->accept(&fileQuery, &note);
            if (again == NqFolderFilter::kReject) return false;
            if (again == NqFolderFilter::kRejectWithMessage) {
                NQ_ASSERT_MSG(false, "why is a filter disabling a folder?");
                disabled = true;
            }
            direct = false;
            if (fFoldersShown > 0) return false;
        } else {
            NQ_ASSERT_MSG(false, "filter answer");
            return false;
        }
    }
    NqCategoryEntry* e = new_entry();
    if (fFolderImage) {
        fFolderImage->AddRef();
        e->fImage0 = fFolderImage;
    }
    e->fFlags = NqCategoryEntry::kFolder | NqCategoryEntry::kSelectable |
                (disabled ? NqCategoryEntry::kDisabled : 0);
    e->fByte = NqCategoryEntry::kFolderRow;
    e->fName = shown_name(name);
    if (disabled) e->fAltName = note;
    e->fPath = path;
    e->fURL = NqString::concat("cat:", path);
    if (direct) fPending.Append(e);
    else fDeferred.Append(e);
    return direct;
}

void NqCategoryDatasourceManager::AddStaticRows() {
    if (fPickMode == kPickFolder && fStatus.state != 2) {
        NqCategoryEntry* e = new_entry();
        e->fName = fPickLabel;
        e->fMime.set("text/plain");
        e->fOwnFlags = NqCategoryEntry::kPickTarget;
        e->fByte = NqCategoryEntry::kStaticRow;
        e->fImage0 = app_image(kPickFolderImage);
        NqString folder;
        bool found = NqCategory::GetPath(fPath.text(), "bogus", &folder) >= 0;
        // The path built for a name is the folder followed by "/" and the name: keep the folder.
        int32_t slash = -1;
        for (int32_t i = folder.length() - 1; found && i >= 0 && slash < 0; i--)
            if (folder.text()[i] == '/') slash = i;
        if (slash > 0) folder.truncate(slash);
        else found = false;
        e->fPath = folder;
        // The row's URL is what a pick of it answers: the folder it picks.
        if (found && !folder.isEmpty()) e->fURL = NqString::concat("file:", folder);
        if (!found || folder.isEmpty() || !(fStatus.attributes & kNqCategoryAttrRename)) {
            e->fFlags |= NqCategoryEntry::kDisabled;
            NqAppText(kReadOnlyFolderText, &e->fAltName);
        } else {
            e->fFlags |= NqCategoryEntry::kSelectable;
        }
        fPending.Append(e);
    }
    NqString key;
    if (fPickMode == kPickFile && FindCategoryKey(fPath.text(), &key)) {
        NqString links = NqString::concat(key, ".link");
        NqAutoConfigIterator it(links.text(), 16, true);
        while (it.Next()) {
            NqString base(it.Key());
            NqCategoryEntry* e = new_entry();
            e->fFlags = NqCategoryEntry::kFolder;
            e->fByte = NqCategoryEntry::kStaticRow;
            NqConfigGetNqString(NqString::concat(base, ".label").text(), &e->fName);
            NqConfigGetNqString(NqString::concat(base, ".url").text(), &e->fURL);
            NqString icon;
            if (NqConfigGetNqString(NqString::concat(base, ".icon").text(), &icon)) {
                int32_t id = 0;
                const char* end = icon.startsWith("res:") ? NqStringParseInt(icon.text() + 4, &id)
                                                          : nullptr;
                if (end && !*end && id > 0) e->fImage0 = app_image(uint32_t(id));
                else NQ_ASSERT_MSG(false, "res: icon");
            }
            fPending.Append(e);
        }
    }
}

void NqCategoryDatasourceManager::FlushPending() {
    if (!fEntries) return;
    // The batch in one event: the sorter merges it and the list follows it once.
    int32_t count = fPending.count();
    NqTArray<NqPlugin*> batch;
    batch.SetCount(count);
    for (int32_t i = 0; i < count; i++) {
        batch[i] = fPending[i];
        fPending[i] = nullptr;
    }
    fPending.SetCount(0);
    const int32_t before = fSorter ? fSorter->getRowCount() : 0;
    if (count > 0) fEntries->appendRows(&batch[0], count);
    // The first row is selected when the listing first has rows, or when nothing is; a later
    // batch leaves a selection of row 0 as it is (selecting it again redraws the soft keys).
    int32_t selected = getSelection();
    const int32_t rows = fSorter ? fSorter->getRowCount() : 0;
    if (rows > 0 && (selected < 0 || (selected == 0 && before == 0))) setSelection(0);
}

void NqCategoryDatasourceManager::finishListing() {
    if (fPickMode == kPickFolder && fEntries) {
        for (int32_t i = 0; i < fDeferred.count(); i++) {
            fEntries->appendRow(fDeferred[i]);
            fDeferred[i] = nullptr;
            fFoldersShown++;
        }
        fDeferred.SetCount(0);
    }
    dropRows(&fDeferred);
    dropRows(&fPending);
    closeIterator();
}

void NqCategoryDatasourceManager::attachListView(NqMenuView* view) {
    fListView = view;
    if (fProxy) fProxy->attachListView(view);
}

int32_t NqCategoryDatasourceManager::getSelection() {
    return fListView ? fListView->getSelection() : fSelection;
}

void NqCategoryDatasourceManager::setSelection(int32_t row) {
    if (fListView) {
        fListView->setSelection(row);
    } else {
        fSelection = row;
        if (fProxy) fProxy->selectionChanged(row);
    }
}

void NqCategoryDatasourceManager::SetSorter(NqToggleSorter::Compare compare) {
    fCompare = compare;
    if (!fSorter) return;
    int32_t selected = getSelection();
    int32_t sourceRow = selected >= 0 ? fSorter->mapRow(selected) : -1;
    if (selected >= 0) NQ_ASSERT_MSG(sourceRow != -1, "sourceRow != -1");
    fSorter->setCompare(compare);
    if (sourceRow < 0) return;
    int32_t newRow = -1;
    for (int32_t i = 0; i < fSorter->getRowCount() && newRow < 0; i++)
        if (fSorter->mapRow(i) == sourceRow) newRow = i;
    NQ_ASSERT_MSG(newRow != -1, "newRow != -1");
    if (newRow >= 0) setSelection(newRow);
}

void NqCategoryDatasourceManager::DisableRefresh() {
    NQ_ASSERT_MSG(!fRefreshDisabled, "!fRefreshDisabled");
    fRefreshDisabled = true;
}

void NqCategoryDatasourceManager::EnableRefresh() {
    NQ_ASSERT_MSG(fRefreshDisabled, "fRefreshDisabled");
    fRefreshDisabled = false;
    if (fReloadPending) Reload();
}

void NqCategoryDatasourceManager::SetInFront(bool inFront) {
    fInFront = inFront;
    if (inFront) postContinue();
    if (fProxy) fProxy->setInFront(inFront);
}

bool NqCategoryDatasourceManager::FindCategoryKey(const char* path, NqString* key) {
    if (!path) return false;
    NqAutoConfigIterator it("app:files.categories", 64, true);
    while (it.Next()) {
        NqString child(it.Key());
        NqString value;
        if (NqConfigGetNqString(NqString::concat(child, ".path").text(), &value) &&
            value.equalsCString(path)) {
            if (key) *key = child;
            return true;
        }
    }
    return false;
}

bool NqCategoryDatasourceManager::HandleEvent(NqEvent* event) {
    if (event->getType() == kContinueEvent) {
        continueListing();
        return true;
    }
    if (event->getType() == kSysNotify_NqEvent) {
        if (!(NqSysNotifyEvent::GetBits(event) & NqSysNotifyEvent::kFlashCategory_ChangeBit))
            return true;
        const char* category = NqSysNotifyEvent::GetCategory(event);
        if (fPath.isEmpty() || (category && *category && !fPath.equalsCString(category)))
            return true;
        if (fRefreshDisabled) fReloadPending = true;
        else Reload();
        return true;
    }
    return NqEventSink::HandleEvent(event);
}
