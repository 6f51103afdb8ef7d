#include "browser/framework/common/nq_file_item.h"

#include "browser/framework/storage/posix/nq_mime_map.h"

const char* NqFileItemInfo::getString(int32_t property) {
    switch (property) {
    case kName:
        return fName ? fName->text() : nullptr;
    case kData:
        return static_cast<const char*>(fData);
    case kPath:
        return fPath ? fPath->text() : nullptr;
    case kMimeType:
        return fPath && !fPath->isEmpty() ? NqFsGetMimeType(fPath->text()) : nullptr;
    default:
        return nullptr;
    }
}

bool NqFileItemInfo::getInt(int32_t property, int32_t* out) {
    if (!out) return false;
    NqFsStatus status{};
    switch (property) {
    case kKind:
        *out = fFolder ? kFolder : kFile;
        return true;
    case kSize:
        if (fFolder) {
            *out = 0;
            return true;
        }
        if (!fPath || NqFsStat(fPath->text(), &status) != 0) return false;
        *out = status.size;
        return true;
    case kDate:
        if (!fPath || NqFsStat(fPath->text(), &status) != 0 || status.date == 0) return false;
        *out = int32_t(status.date);
        return true;
    case kCategoryAttributes:
        if (!fFolder || !fPath) return false;
        *out = int32_t(NqCategory::GetAttributes(fPath->text()));
        return true;
    default:
        return false;
    }
}
