// Safe file names and paths: cleaning a name of the characters no file name may hold, joining it
// to a folder, unique paths with numbered or pseudo-random suffixes, names taken from URLs, and
// the quota of a storage area.
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/nq_random.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/text/nq_text.h"

namespace {

enum : int32_t { kMoreCandidates = 61, kExtBytes = 32 };
const char kFallbackName[] = "klvn";

// A cleaned name: base then "." and the extension; the base's bytes and characters.
struct Cleaned {
    NqString base;
    NqString ext;
    int32_t baseChars = 0;
};

// Appends up to `limit` allowed characters of bytes [p, end) to out; the count appended.
int32_t copy_allowed(const char* p, const char* end, int32_t limit, NqString* out) {
    int32_t chars = 0;
    while (p < end && chars < limit) {
        NqUnichar c = 0;
        int32_t n = NqUTF8DecodeBounded(p, end, &c);
        if (n <= 0) { // a byte that starts no character is dropped
            p++;
            continue;
        }
        if (!NqCategory::IsForbidden(uint32_t(c))) {
            out->appendBytes(p, n);
            chars++;
        }
        p += n;
    }
    return chars;
}

bool clean(const char* name, const char* mimeType, Cleaned* out) {
    if (!name) return false;
    int32_t extLength = 0;
    const char* ext = NqFsLastExtension(name, &extLength);
    const char* baseEnd = ext ? ext - 1 : name + std::strlen(name);
    char own[kExtBytes] = {};
    if (ext && extLength < kExtBytes) std::memcpy(own, ext, size_t(extLength));
    if (mimeType && *mimeType) {
        if (const char* chosen = NqFsExtensionForType(mimeType, own[0] ? own : nullptr)) {
            ext = chosen;
            extLength = int32_t(std::strlen(chosen));
        }
    }
    out->baseChars = copy_allowed(name, baseEnd, kNqCategoryNameChars, &out->base);
    if (!out->baseChars) return false;
    if (ext) copy_allowed(ext, ext + extLength, kNqCategoryExtChars, &out->ext);
    return true;
}

void compose(const Cleaned& c, NqString* out) {
    *out = c.base;
    if (!c.ext.isEmpty()) {
        out->appendAsciiChar('.');
        out->append(c.ext.text());
    }
}

int32_t join(const char* folder, const NqString& name, NqString* out) {
    char path[kNqFsMaxPath];
    if (int32_t e = NqFsJoinPath(folder, name.text(), path)) return e;
    out->set(path);
    return kNqFsErrOk;
}

// The base cut to its first `chars` characters.
void cut_chars(NqString* base, int32_t chars) {
    const char* p = base->text();
    const char* end = p + base->length();
    for (int32_t i = 0; i < chars && p < end; i++) {
        int32_t n = NqUTF8DecodeBounded(p, end, nullptr);
        p += n > 0 ? n : 1;
    }
    base->truncate(int32_t(p - base->text()));
}

bool reserved_folder(const char* name) {
    return std::strcmp(name, "/sys") == 0 || std::strcmp(name, "/tmp") == 0 ||
           std::strcmp(name, "/msg") == 0 || std::strcmp(name, "sys") == 0 ||
           std::strcmp(name, "tmp") == 0 || std::strcmp(name, "msg") == 0;
}

bool same_ascii_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

} // namespace

bool NqCategory::IsForbidden(uint32_t c) {
    switch (c) {
    case '/': case '\\': case ':': case ';': case '*': case '?':
    case '"': case '<': case '>': case '|': case '.':
        return true;
    default:
        return false;
    }
}

bool NqCategory::CleanName(const char* name, const char* mimeType, NqString* out) {
    Cleaned c;
    if (!clean(name, mimeType, &c)) return false;
    if (out) compose(c, out);
    return true;
}

int32_t NqCategory::GetPath(const char* folder, const char* name, NqString* out) {
    Cleaned c;
    if (!clean(name, nullptr, &c)) return kNqCategoryErrEmptyName;
    NqString cleaned;
    compose(c, &cleaned);
    return out ? join(folder, cleaned, out) : kNqFsErrAny;
}

int32_t NqCategory::GetPathForType(const char* folder, const char* name, const char* mimeType,
                                   NqString* out) {
    Cleaned c;
    if (!clean(name, mimeType, &c)) {
        c = Cleaned{};
        const char* own = folder ? std::strrchr(folder, '/') : nullptr;
        if (!(own && clean(own + 1, mimeType, &c)) && !(folder && clean(folder, mimeType, &c))) {
            c = Cleaned{};
            clean(kFallbackName, mimeType, &c);
        }
    }
    NqString cleaned;
    compose(c, &cleaned);
    return out ? join(folder, cleaned, out) : kNqFsErrAny;
}

int32_t NqCategory::GetPathFromURL(const char* folder, const char* url, const char* mimeType,
                                   NqString* out) {
    NqString name;
    NameFromURL(url, &name);
    return GetPathForType(folder, name.text(), mimeType, out);
}

bool NqCategory::MakeUniquePath(const char* folder, const char* name, const char* mimeType,
                                NqString* out, bool random, uint32_t) {
    if (!out || !folder) return false;
    NqFsStatus st;
    if (NqFsStat(folder, &st) != kNqFsErrOk) return false;
    Cleaned c;
    if (!clean(name, mimeType, &c)) {
        c = Cleaned{};
        if (!clean(folder, mimeType, &c)) {
            c = Cleaned{};
            clean(kFallbackName, mimeType, &c);
        }
    }
    uint32_t x = 0;
    if (random) NqRandomFill(&x, int32_t(sizeof x));
    NqString candidate;
    compose(c, &candidate);
    for (int32_t attempt = 0; attempt <= kMoreCandidates; attempt++) {
        if (attempt) {
            uint32_t suffix = uint32_t(attempt);
            if (random) {
                x = x * 1664525u + 1013904223u;
                suffix = x;
            }
            char digits[12];
            int32_t n = 0;
            char reversed[12];
            do {
                reversed[n++] = char('0' + suffix % 10);
                suffix /= 10;
            } while (suffix);
            for (int32_t i = 0; i < n; i++) digits[i] = reversed[n - 1 - i];
            digits[n] = '\0';
            Cleaned next;
            next.base = c.base;
            next.ext = c.ext;
            if (c.baseChars + n > kNqCategoryNameChars)
                cut_chars(&next.base, kNqCategoryNameChars - n > 0 ? kNqCategoryNameChars - n : 0);
            next.base.append(digits);
            compose(next, &candidate);
        }
        NqString path;
        if (join(folder, candidate, &path) != kNqFsErrOk) return false;
        if (NqFsStat(path.text(), nullptr) == kNqFsErrNoFile) {
            *out = path;
            return true;
        }
    }
    return false;
}

bool NqCategory::MakeUniquePathFromURL(const char* folder, const char* url, const char* mimeType,
                                       NqString* out, bool random, uint32_t flags) {
    NqString name;
    NameFromURL(url, &name);
    return MakeUniquePath(folder, name.text(), mimeType, out, random, flags);
}

bool NqCategory::NameFromURL(const char* url, NqString* out) {
    if (!url || !out) return false;
    const char* query = std::strchr(url, '?');
    const char* end = query ? query : url + std::strlen(url);
    if (query) {
        for (const char* p = query + 1; *p;) {
            const char* stop = p + std::strcspn(p, ";&");
            if (std::strncmp(p, "name=", 5) == 0 && stop > p + 5) {
                out->setBytes(p + 5, int32_t(stop - p - 5));
                return true;
            }
            p = *stop ? stop + 1 : stop;
        }
    }
    const char* start = url;
    for (const char* p = url; p < end; p++)
        if (*p == '/') start = p + 1;
    if (start >= end) return false;
    out->setBytes(start, int32_t(end - start));
    return true;
}

bool NqCategory::GetQuota(const char* path, const char* type, int32_t* quota) {
    if ((!path && !type) || !quota) {
        NQ_ASSERT_MSG(false, "kFalse");
        return false;
    }
    if ((type && same_ascii_case(type, "snapshottype")) ||
        (path && same_ascii_case(path, "sys/snapshots/"))) {
        *quota = NqSavedPagesQuota();
        return true;
    }
    *quota = -1;
    return false;
}

namespace {
// Every file below a folder, at any depth, and (when asked) every folder below it, each before
// the folders inside it.
bool collect_files(const char* folder, NqTArray<NqString*>* out, int32_t depth,
                   NqTArray<NqString*>* foldersOut = nullptr) {
    if (depth > kNqCategoryDepth * 4) return false;
    NqFsListing* listing = NqFsListFolder(folder);
    if (!listing) return false;
    char path[kNqFsMaxPath];
    bool directory = false;
    NqTArray<NqString*> folders;
    while (NqFsListNext(listing, path, &directory)) {
        if (directory)
            folders.Append(new NqString(path));
        else
            out->Append(new NqString(path));
    }
    NqFsListClose(listing);
    bool ok = true;
    for (int32_t i = 0; i < folders.count(); i++) {
        if (foldersOut) foldersOut->Append(new NqString(*folders[i]));
        if (ok) ok = collect_files(folders[i]->text(), out, depth + 1, foldersOut);
        delete folders[i];
    }
    return ok;
}

// Removes the folders collected above, the innermost first; false when one stays.
bool remove_folders(NqTArray<NqString*>& folders) {
    bool ok = true;
    for (int32_t i = folders.count() - 1; i >= 0; i--)
        if (NqFsRemoveFolder(folders[i]->text()) != 0) ok = false;
    return ok;
}

void free_paths(NqTArray<NqString*>* paths) {
    for (int32_t i = 0; i < paths->count(); i++)
        delete (*paths)[i];
    paths->SetCount(0);
}

// A folder the file manager may change: below a category, never a category, the root or a
// reserved folder itself.
bool changeable_folder(const char* folder) {
    char name[kNqFsDisplayNameMax];
    NqFsStatus st{};
    return folder && folder[0] == '/' && folder[1] && !NqFsPathRefused(folder) &&
           !reserved_folder(folder) && !NqFsCategoryDisplayName(folder, name) &&
           NqFsStat(folder, &st) == kNqFsErrOk && (st.attributes & kNqFsAttrDir);
}
} // namespace

int32_t NqCategory::CreateFolder(const char* path) {
    if (!path) return kNqFsErrAny;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    NqString cleaned;
    if (!CleanName(name, nullptr, &cleaned)) return kNqCategoryErrEmptyName;
    if (reserved_folder(path) || reserved_folder(name) || reserved_folder(cleaned.text()))
        return kNqCategoryErrReserved;
    // The name is one plain component as it stands (the caller cleans it first).
    if (!cleaned.equals(name) || cleaned.equals(".") || cleaned.equals(".."))
        return kNqCategoryErrEmptyName;
    if (!slash || slash == path || NqFsPathRefused(path)) return kNqFsErrAny;
    NqString parent(path, int32_t(slash - path));
    char display[kNqFsDisplayNameMax];
    if (!NqFsCategoryDisplayName(parent.text(), display) && !changeable_folder(parent.text()))
        return kNqFsErrAny;
    NqFsStatus st{};
    if (NqFsStat(path, &st) == kNqFsErrOk) return kNqFsErrExists;
    return NqFsMakeFolder(path) == 0 ? 0 : kNqFsErrAny;
}

int32_t NqCategory::DeleteFolder(const char* folder) {
    if (!changeable_folder(folder)) return kNqFsErrAny;
    NqTArray<NqString*> files, folders;
    bool listed = collect_files(folder, &files, 0, &folders);
    int32_t result = listed ? 0 : kNqFsErrAny;
    for (int32_t i = 0; listed && i < files.count(); i++)
        if (NqFsDelete(files[i]->text()) != 0) result = kNqFsErrAny;
    // The emptied folders go too, the folder itself last.
    if (result == 0) folders.Insert(0, new NqString(folder));
    if (result == 0 && !remove_folders(folders)) result = kNqFsErrAny;
    free_paths(&files);
    free_paths(&folders);
    return result;
}

int32_t NqCategory::RenameFolder(const char* folder, const char* name) {
    NqString cleaned;
    if (!CleanName(name, nullptr, &cleaned)) return kNqCategoryErrEmptyName;
    if ((folder && reserved_folder(folder)) || reserved_folder(cleaned.text()))
        return kNqCategoryErrReserved;
    // The new name is one component beside the old folder, never a path.
    if (std::strchr(cleaned.text(), '/') || cleaned.equals(".") || cleaned.equals(".."))
        return kNqCategoryErrEmptyName;
    if (!changeable_folder(folder)) return kNqFsErrAny;
    const char* slash = std::strrchr(folder, '/');
    NqString parent(folder, int32_t(slash - folder));
    char target[kNqFsMaxPath];
    NqFsStatus st{};
    if (NqFsJoinPath(parent.isEmpty() ? "/" : parent.text(), cleaned.text(), target) != 0)
        return kNqFsErrAny;
    if (std::strcmp(target, folder) == 0) return 0;
    if (NqFsStat(target, &st) == kNqFsErrOk) return kNqFsErrExists;
    NqTArray<NqString*> files, folders;
    if (!collect_files(folder, &files, 0, &folders)) {
        free_paths(&files);
        free_paths(&folders);
        return kNqFsErrAny;
    }
    // The new folder and each folder inside the old one are made first (so empty ones move
    // too), then each file moves to the same place below the new name; a failure puts back what
    // moved and removes what was made.
    int32_t prefix = int32_t(std::strlen(folder));
    int32_t moved = 0, result = 0;
    NqTArray<NqString*> made;
    folders.Insert(0, new NqString(folder));
    for (int32_t i = 0; result == 0 && i < folders.count(); i++) {
        NqString to(target);
        to.append(folders[i]->text() + prefix);
        if (to.length() >= kNqFsMaxPath || NqFsMakeFolder(to.text()) != 0)
            result = kNqFsErrAny;
        else
            made.Append(new NqString(to));
    }
    for (; result == 0 && moved < files.count(); moved++) {
        NqString to(target);
        to.append(files[moved]->text() + prefix);
        if (to.length() >= kNqFsMaxPath || NqFsRename(files[moved]->text(), to.text()) != 0) {
            result = kNqFsErrAny;
            break;
        }
    }
    for (int32_t i = 0; result != 0 && i < moved; i++) {
        NqString to(target);
        to.append(files[i]->text() + prefix);
        NqFsRename(to.text(), files[i]->text());
    }
    if (result != 0)
        remove_folders(made);
    else
        remove_folders(folders); // the old folders, empty now
    free_paths(&files);
    free_paths(&folders);
    free_paths(&made);
    return result;
}
