// The file manager's small types: string pairs, the progress guard, thumbnails, entry rows and
// their columns, and the counted string blocks of the list sink.
#include "browser/apps/ams/NqCategorySupport.h"

#include <new>

#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqProgressMgr.h"

NqStringPairRef::NqStringPairRef(const char* first, const char* second)
    : fFirst(first ? first : ""), fSecond(second ? second : "") {}

NqStringPairRef::~NqStringPairRef() = default;

NqProgressTransactionGuard::~NqProgressTransactionGuard() {
    if (fTransaction != kNoTransaction) NqProgressMgr::End(fTransaction);
}

NaFileThumbnailContent::NaFileThumbnailContent(NqImage* image) : fImage(image) {
    if (fImage) fImage->AddRef();
}

NaFileThumbnailContent::~NaFileThumbnailContent() {
    if (fImage) fImage->Release();
}

uint32_t NaFileThumbnailContent::getCapabilities() {
    return fImage ? uint32_t(kCanImage) : 0;
}

NqImage* NaFileThumbnailContent::getImage() {
    if (fImage) fImage->AddRef();
    return fImage;
}

NqCategoryEntryItem::NqCategoryEntryItem(const char* name, const char* path)
    : fName(name ? name : ""), fPath(path ? path : "") {}

NqCategoryEntryItem::~NqCategoryEntryItem() {
    if (fIcon) fIcon->Release();
}

bool NqCategoryEntryItem::getString(NqString* out, int32_t column) {
    if (!out) return true;
    if (column == 0) *out = fName;
    if (column == 1) *out = fPath;
    return true;
}

NqImage* NqCategoryEntryItem::getImage(int32_t number) {
    NQ_ASSERT_MSG(number == kImage_Icon, "imageNum == kImage_Icon");
    if (!fIcon) {
        // The kind the file data cache knows: a file (0), a category folder (1), or neither.
        NqFsStatus status{};
        uint32_t id = 0;
        if (NqFileDataCache::FileStat(fPath, &status) >= 0)
            id = (status.attributes & kNqFsAttrDir) ? 0u : uint32_t(kFileIcon);
        if (!id && NqFileDataCache::CategoryStat(fPath, &status)) id = kFolderIcon;
        if (id) {
            if (NqResources* res = NqAppResourcesOpen()) {
                NqImage* image = NqImage::CreateFromResource(res, uint16_t(id));
                if (fIcon) fIcon->Release();
                fIcon = image;
                NqRefCntLockedRelease(res);
            }
        }
    }
    if (!fIcon) return nullptr;
    NQ_ASSERT_MSG(fIcon->RefCount() >= 1 && fIcon->RefCount() < 32767,
                  "fIcon->RefCount() >= 1 && fIcon->RefCount() < 32767");
    fIcon->AddRef();
    return fIcon;
}

int32_t NqCategoryColumnProvider::getFieldCount(int32_t column) {
    switch (column) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 2;
    default: return 0;
    }
}

bool NqCountedStrings::allocate(int32_t count) {
    clear();
    if (count < 0 || count > 65535) return false;
    auto* block = static_cast<int32_t*>(
        NqMalloc(int32_t(sizeof(int64_t)) + count * int32_t(sizeof(NqString))));
    if (!block) return false;
    block[0] = count;
    fStrings = reinterpret_cast<NqString*>(reinterpret_cast<char*>(block) + sizeof(int64_t));
    for (int32_t i = 0; i < count; i++) new (&fStrings[i]) NqString();
    return true;
}

void NqCountedStrings::clear() {
    if (!fStrings) return;
    int32_t n = count();
    for (int32_t i = n - 1; i >= 0; i--) fStrings[i].~NqString();
    NqFree(reinterpret_cast<char*>(fStrings) - sizeof(int64_t));
    fStrings = nullptr;
}

int32_t NqCountedStrings::count() const {
    return fStrings ? *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(fStrings) -
                                                          sizeof(int64_t))
                    : 0;
}

NqString* NqCountedStrings::at(int32_t index) {
    return index >= 0 && index < count() ? &fStrings[index] : nullptr;
}
