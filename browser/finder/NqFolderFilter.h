// Folder filters: which entries a folder lists while a picker runs. NqFolderFilter keeps entries
// by content-type flags, MIME prefixes and a size limit; NqFolderRoleFilter keeps entries whose
// category attribute bits meet every role mask. Four shared filters (any entry, images, sounds,
// video) are made on first use and released at the finder's shut-down.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

class NqPlugin;

// The entry properties the filters read (folder entries answer them by number).
enum : int32_t {
    kNqEntryMimeType_String = 3,
    kNqEntryKind_Integer = 4,
    kNqEntrySize_Integer = 5,
    kNqEntryCategoryBits_Integer = 7,
};
// The category bit of a path that is no category folder.
constexpr uint32_t kNqNotCategoryFolder_Bit = 0x2000000;
// The role bits a role picker may ask for.
constexpr uint32_t kNqPickableRoles_Mask = 0x39F809C;

class NqFolderFilter : public NqRefCnt {
  public:
    enum Result : int32_t { kReject = 0, kAccept = 1, kRejectWithMessage = 2 };
    // Content-type flags of the shared filters.
    enum : uint32_t { kImages_Mask = 4, kSounds_Mask = 8, kVideo_Mask = 0x10 };

    // maxSize 0: no limit.
    explicit NqFolderFilter(uint32_t typeMask = 0, int32_t maxSize = 0);
    ~NqFolderFilter() override;
    // Entries of kind 1 always pass; kind 2 entries pass the prefixes, the type mask and the
    // size limit (an entry must be smaller than the limit; one whose size is unknown, a negative
    // size, counts as too big). A rejection for size copies "File too big" into message.
    virtual int32_t accept(NqPlugin* entry, NqString* message);

    // The prefix text is copied.
    void addMimePrefix(const char* prefix);
    int32_t countMimePrefixes() const { return fMimePrefixes.count(); }
    uint32_t getTypeMask() const { return fTypeMask; }
    int32_t getMaxSize() const { return fMaxSize; }

    // The shared filters (no reference for the caller), made on first use.
    static NqFolderFilter* Any();
    static NqFolderFilter* Images();
    static NqFolderFilter* Sounds();
    static NqFolderFilter* Video();
    // How many shared filters were built since the last release (for the start-up checks).
    static int32_t SharedBuilt();
    static void ReleaseShared();

  private:
    uint32_t fTypeMask;
    NqTArray<char*> fMimePrefixes;
    int32_t fMaxSize;
};

class NqFolderRoleFilter : public NqRefCnt {
  public:
    // A filter of the one role mask.
    explicit NqFolderRoleFilter(uint32_t mask);
    // Takes over the masks of the list (the list is left empty).
    explicit NqFolderRoleFilter(NqTArray<uint32_t>* roles);
    ~NqFolderRoleFilter() override;
    // Kind 2 entries pass; kind 1 entries pass when their category bits meet every mask, or,
    // unless strict, when they mark a path that is no category folder.
    virtual int32_t accept(NqPlugin* entry, NqString* message, bool strict);
    int32_t countRoles() const { return fRoles.count(); }
    uint32_t roleAt(int32_t i) const { return const_cast<NqTArray<uint32_t>&>(fRoles)[i]; }

  private:
    NqTArray<uint32_t> fRoles;
};
