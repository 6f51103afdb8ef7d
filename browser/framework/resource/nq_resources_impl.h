// NqResourcesImpl: the reader of one resource image, in memory or in a file (read through the
// suite's file streams). The image is checked whole when it opens.
#pragma once

#include "browser/framework/common/nq_istream.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/resource/ores_format.h"

class NqResourcesImpl : public NqResources {
  public:
    NqResourcesImpl() = default;
    ~NqResourcesImpl() override;

    bool openROM(const NqResImage* image);
    bool openFile(const char* path);

    bool getURI(uint32_t id, NqString* out) override;
    NqResHandle getHandle(uint32_t id) override;
    int32_t getResourceSize(NqResHandle res) override;
    void getResourceType(NqResHandle res, NqString* type) override;
    bool read(NqResHandle res, void* buffer) override;
    bool readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) override;
    const void* lock(NqResHandle res) override;
    void unlock(NqResHandle res) override;
    int32_t getCount() override;
    NqResHandle getHandleAt(int32_t index) override;
    int32_t getTypeFirst(const char* typeName) override;
    NqResHandle getHandleByType(const char* typeName, int32_t n) override;
    int32_t getTypeCount() override;
    void getTypeName(int32_t group, NqString* out) override;

    const void* imageData() const { return fImage.fData; } // null for a file
    const char* name() const { return fName.getTextOrNull(); }
    uint32_t getVersion() const { return fLayout.version; }
    int32_t lockedCount() const { return fLockedCount; }

  private:
    struct Entry {
        uint32_t dataPos; // byte position of the data
        uint32_t stored;  // stored size
        uint32_t group;
    };
    struct Locked {
        uint32_t entry;
        uint32_t aux;
        NqMID* mid;
    };
    static bool Fetch(void* self, uint32_t pos, void* out, uint32_t n);
    bool fetch(uint32_t pos, void* out, uint32_t n);
    uint32_t word(uint32_t pos);
    bool checkOpened();
    bool entryOf(NqResHandle res, Entry* e);
    uint32_t groupPos(uint32_t group);
    bool groupName(uint32_t group, char name[kOresTypeNameMax]);
    bool compressed(uint32_t group);
    NqMID* loadLocked(const Entry& e, int32_t size);

    NqResImage fImage{nullptr, 0};
    NqString fName;
    NqFileIStream fStream;
    bool fFileOpen = false;
    Locked* fLocked = nullptr;
    int32_t fLockedCount = 0;
    int32_t fLockedCapacity = 0;
    const uint8_t* fIds = nullptr; // into the image, or a heap copy for a file
    bool fIdsOwned = false;
    OresLayout fLayout{};
};
