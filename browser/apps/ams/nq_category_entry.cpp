// Category rows: names, paths and MIME types answered by number, status through the file data
// cache, and the sort orders over them.
#include "browser/apps/ams/NqCategoryEntry.h"

#include <cstring>

#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/NqIconRegistry.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_text.h"

bool NqCategoryEntry::getString(NqString* out, int32_t number) {
    if (number == kMimeString) {
        if (fMime.isEmpty() && !(fFlags & kFolder) && !fPath.isEmpty())
            NqFileDataCache::MimeType(fPath, &fMime);
        if (fMime.isEmpty()) return false;
        if (out) *out = fMime;
        return true;
    }
    if (number == kPathString) {
        if (out) *out = fPath;
        return !fPath.isEmpty();
    }
    return NqFolderEntry::getString(out, number);
}

int32_t NqCategoryEntry::getInteger(int32_t number) {
    NqFsStatus st{};
    switch (number) {
    case kPickTargetValue:
        return (fOwnFlags & kPickTarget) ? 1 : 0;
    case kRenameValue:
    case kDeleteValue:
    case kReadValue: {
        if (!entryStatus(&st)) return fByte == kStaticRow ? 0 : -1;
        uint32_t bit = number == kRenameValue   ? kNqCategoryAttrRename
                       : number == kDeleteValue ? kNqCategoryAttrDelete
                                                : kNqCategoryAttrRead;
        return (st.attributes & bit) ? 1 : 0;
    }
    case kSizeValue:
        return entryStatus(&st) ? st.size : 0;
    case kDateValue:
        return entryStatus(&st) ? int32_t(st.date) : 0;
    case kOperationsValue:
        if (!entryStatus(&st)) return 0;
        return (st.attributes & (fByte == kFolderRow ? kNqCategoryAttrFolderOps : 0x1u)) ? 1 : 0;
    default:
        return NqFolderEntry::getInteger(number);
    }
}

NqImage* NqCategoryEntry::getImage(int32_t number) {
    NqImage* image = NqFolderEntry::getImage(number);
    if (number != 0 || image || fByte != kFileRow || fPath.isEmpty()) return image;
    return NqIconRegistryGetForFile(fPath.text(), 0);
}

bool NqCategoryEntry::entryStatus(NqFsStatus* out) {
    if (fPath.isEmpty()) return false;
    if (fByte == kFolderRow) return NqFileDataCache::CategoryStat(fPath, out);
    if (fByte == kFileRow) return NqFileDataCache::FileStat(fPath, out) >= 0;
    return false;
}

bool NqCategoryEntry::mimeType(NqString* out) {
    return getString(out, kMimeString);
}

bool NqCategoryEntry::status(NqFsStatus* out) {
    if (!(fFlags & kHasStatus) || fPath.isEmpty()) return false;
    return NqFileDataCache::FileStat(fPath, out) >= 0;
}

namespace {
// The orders read the rows through the data source (the sorter's source may be a proxy).
int32_t kind_of(NqDataSource* source, int32_t row) {
    return source ? source->getInteger(8, row) : 0;
}

// -1 a before b, 1 after, 0 the same kind. Folders go before files (files first with
// "app:files.ui.files-first"); any other pair of kinds by the smaller kind (static rows first).
int group_order(NqDataSource* source, int32_t a, int32_t b) {
    int32_t ka = kind_of(source, a), kb = kind_of(source, b);
    if (ka == kb) return 0;
    bool grouped = (ka == NqCategoryEntry::kFileRow || ka == NqCategoryEntry::kFolderRow) &&
                   (kb == NqCategoryEntry::kFileRow || kb == NqCategoryEntry::kFolderRow);
    if (!grouped) return ka < kb ? -1 : 1;
    bool filesFirst = NqConfigIsTrue("app:files.ui.files-first");
    bool aFirst = (ka == NqCategoryEntry::kFileRow) == filesFirst;
    return aFirst ? -1 : 1;
}

NqString text_of(NqDataSource* source, int32_t number, int32_t row) {
    NqString s;
    source->getString(&s, number, row);
    return s;
}

int64_t stat_value(NqDataSource* source, int32_t row, int which) {
    NqString path = text_of(source, NqCategoryEntry::kPathString, row);
    NqFsStatus st{};
    if (path.isEmpty() || NqFileDataCache::FileStat(path, &st) < 0) return -1;
    return which == 0 ? int64_t(st.date) : int64_t(st.size);
}

template <typename F> bool ordered(NqDataSource* source, int32_t a, int32_t b, F less) {
    if (!source) return false;
    int g = group_order(source, a, b);
    if (g) return g < 0;
    return less(source, a, b);
}
} // namespace

bool NqCategoryCompareDefault(NqDataSource* source, int32_t a, int32_t b) {
    return ordered(source, a, b, [](NqDataSource*, int32_t, int32_t) { return false; });
}

bool NqCategoryCompareName(NqDataSource* source, int32_t a, int32_t b) {
    return ordered(source, a, b, [](NqDataSource* s, int32_t x, int32_t y) {
        // The suite's collation (letters before their capitals, case after the letters), bytes
        // only to order names it finds equal, so that the order is total.
        NqString nx = text_of(s, 0, x), ny = text_of(s, 0, y);
        int32_t c = NqUTF8Collate(nx.text(), ny.text());
        return c != 0 ? c < 0 : std::strcmp(nx.text(), ny.text()) < 0;
    });
}

// Static rows by name; the others newest first.
bool NqCategoryCompareDate(NqDataSource* source, int32_t a, int32_t b) {
    return ordered(source, a, b, [](NqDataSource* s, int32_t x, int32_t y) {
        if (kind_of(s, x) == NqCategoryEntry::kStaticRow) return NqCategoryCompareName(s, x, y);
        return stat_value(s, y, 0) < stat_value(s, x, 0);
    });
}

// File rows smaller first; the others by name.
bool NqCategoryCompareSize(NqDataSource* source, int32_t a, int32_t b) {
    return ordered(source, a, b, [](NqDataSource* s, int32_t x, int32_t y) {
        if (kind_of(s, x) != NqCategoryEntry::kFileRow) return NqCategoryCompareName(s, x, y);
        return stat_value(s, x, 1) < stat_value(s, y, 1);
    });
}

// File rows by MIME type, equal types by name; the others by name.
bool NqCategoryCompareType(NqDataSource* source, int32_t a, int32_t b) {
    return ordered(source, a, b, [](NqDataSource* s, int32_t x, int32_t y) {
        if (kind_of(s, x) != NqCategoryEntry::kFileRow) return NqCategoryCompareName(s, x, y);
        int c = std::strcmp(text_of(s, NqCategoryEntry::kMimeString, x).text(),
                            text_of(s, NqCategoryEntry::kMimeString, y).text());
        return c != 0 ? c < 0 : NqCategoryCompareName(s, x, y);
    });
}
