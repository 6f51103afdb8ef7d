// Media categories: the device layer's media folders with the bits of what they hold (4 images,
// 8 sounds, 16 video; 0x2000000 for a path in no category), listings of them with filters,
// display names, and safe, unique file paths inside a folder for what the suite saves.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/text/nq_string.h"

enum : uint32_t {
    kNqCategoryImages = 4,
    kNqCategorySounds = 8,
    kNqCategoryVideo = 16,
    kNqCategoryNone = 0x2000000,
};

// Attribute bits of a category status: rename, read, delete, folder operations, folders may be
// made, holds sub-categories.
enum : uint32_t {
    kNqCategoryAttrRename = 0x100,
    kNqCategoryAttrRead = 0x400,
    kNqCategoryAttrDelete = 0x800,
    kNqCategoryAttrFolderOps = 0x2000,
    kNqCategoryAttrCreateFolders = 0x4000,
    kNqCategoryAttrSubCategories = 0x8000,
};

// Listing flags: 1 directories, 2 files, 4 descend (at most 20 folders deep); 8, 16, 32 admit
// entries of state 1, 0, 2 (tested unless all three are set, or when 64 is set); 64 also asks
// for one of the attribute bits 0x900.
enum : uint32_t {
    kNqCategoryListDirs = 1,
    kNqCategoryListFiles = 2,
    kNqCategoryDescend = 4,
    kNqCategoryState1 = 8,
    kNqCategoryState0 = 16,
    kNqCategoryState2 = 32,
    kNqCategoryAttrs = 64,
};

struct NqCategoryFilter {
    uint32_t mask;
    uint32_t flags;
};
// The six predefined filters: {0, 62} the record database files of "/sys", {0, 57} the
// category folders, then 58, 11, 19 and 59.
extern const NqCategoryFilter kNqCategoryFilters[6];

// The device layer's limits of a cleaned name: characters of the base and of the extension.
enum : int32_t { kNqCategoryNameChars = 64, kNqCategoryExtChars = 8, kNqCategoryDepth = 20 };

// Results of the path builders besides the device layer's negative codes.
enum : int32_t { kNqCategoryErrEmptyName = -2, kNqCategoryErrReserved = -6 };

class NqCategory {
  public:
    // Over the folder when one is given and the mask is 0, else over all category folders.
    static NqCategory* Create(const NqCategoryFilter& filter, const char* folder = nullptr);
    static void Destroy(NqCategory* iterator);
    // The next admitted entry: its full path and, when asked, its name (a file's display-name
    // resource or its name without the extension; a folder's name). False at the end.
    bool nextEntry(NqString* path, NqString* name);
    void rewind();
    int32_t returned() const { return fReturned; }

    static uint32_t TypeMaskFromName(const char* name, uint32_t mask);
    // The first entry of the categories whose bits meet the type's content flags.
    static bool GetFirstEntry(const char* mimeType, const NqCategoryFilter& filter, NqString* path);
    static bool GetDisplayName(const char* category, NqString* out, bool full);
    static bool GetDescription(const char* category, int32_t which, NqString* out); // 1 or 2
    // The bits of the category holding the path; for nil the union of every category's bits.
    static uint32_t GetAttributes(const char* path);
    static bool GetNameFromPath(const char* path, NqString* out);
    // The status of a category folder: the folder's file status with the attribute bits of what
    // the suite may do there (kNqCategoryAttr*) and the state byte 1. False for any other path.
    static bool Stat(const char* path, NqFsStatus* out);

    // Cleaning: the base's allowed characters (at most kNqCategoryNameChars), "." and the
    // extension's allowed characters (at most kNqCategoryExtChars); the type, when given, may
    // choose the extension. False when the base cleans to nothing.
    static bool CleanName(const char* name, const char* mimeType, NqString* out);
    static bool IsForbidden(uint32_t c);
    // folder + "/" + the cleaned name: -2 when it cleans to nothing, the device layer's
    // negative code when the result does not fit.
    static int32_t GetPath(const char* folder, const char* name, NqString* out);
    // With a type choosing the extension and, for a name that cleans to nothing, the folder's
    // name or "klvn".
    static int32_t GetPathForType(const char* folder, const char* name, const char* mimeType,
                                  NqString* out);
    static int32_t GetPathFromURL(const char* folder, const char* url, const char* mimeType,
                                  NqString* out);
    // A path in the folder that names no file yet: the cleaned name, then up to 61 more with a
    // numbered (1, 2, ...) or, with random set, a pseudo-random suffix.
    static bool MakeUniquePath(const char* folder, const char* name, const char* mimeType,
                               NqString* out, bool random, uint32_t flags);
    static bool MakeUniquePathFromURL(const char* folder, const char* url, const char* mimeType,
                                      NqString* out, bool random, uint32_t flags);
    // The part after the last "/" before any "?", or the value of a "name=" parameter.
    static bool NameFromURL(const char* url, NqString* out);
    // The saved-pages store's quota for "snapshottype" or "sys/snapshots/"; else -1 and false.
    static bool GetQuota(const char* path, const char* type, int32_t* quota);
    // An empty folder at a path inside a category folder or one of its sub-folders: 0, -2 for a
    // last component that is no plain name as it stands, -6 for "/sys", "/tmp" and "/msg",
    // kNqFsErrExists for a taken path, else -1.
    static int32_t CreateFolder(const char* path);
    // A sub-folder of a category (never a category itself) is renamed in place by making the
    // new folder and its sub-folders and moving each file below it (0, or -2, -6,
    // kNqFsErrExists for a taken name, else negative; a failure moves back what moved) or
    // deleted with every file and folder below it (0 or negative).
    static int32_t RenameFolder(const char* folder, const char* name);
    static int32_t DeleteFolder(const char* folder);

    NqCategory(const NqCategory&) = delete;
    NqCategory& operator=(const NqCategory&) = delete;

  private:
    NqCategory() = default;
    ~NqCategory();
    bool admits(const char* path, bool directory, bool first);
    bool nextRaw(char* path, bool* directory);

    NqFsListing* fStack[kNqCategoryDepth] = {};
    int32_t fDepth = 0;
    char fFolder[kNqFsMaxPath] = {};
    bool fAll = false;
    uint32_t fMask = 0;
    uint32_t fFlags = 0;
    int32_t fReturned = 0;
};

void NqCategory_Start(); // makes the category cache
void NqCategory_Stop();
