// The suite's resources: every built-in text, number, colour, image and compiled document is a
// resource with a numeric id in a resource image ("ORES", see ores_format.h). NqResources is
// the reference-counted interface of a set of resources: a reader over one image
// (NqResourcesImpl) or a chain of sets (NqResourceChain). Code names resources through
// descriptors, which the factory opens for a locale.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

using NqColor = uint32_t; // 0xAARRGGBB

class NqImage;

// A found resource: fEntry is the entry's word index within its image (0: none); fAux is 0 for
// an image, the member's position inside a chain.
struct NqResHandle {
    uint32_t fEntry;
    uint32_t fAux;
    bool isEmpty() const { return fEntry == 0; }
};

class NqResources : public NqRefCnt {
  public:
    // "res:..." naming resource id (non-zero); false when this set cannot be named.
    virtual bool getURI(uint32_t id, NqString* out);
    virtual NqResHandle getHandle(uint32_t id) = 0;
    virtual int32_t getResourceSize(NqResHandle res) = 0;
    virtual void getResourceType(NqResHandle res, NqString* type) = 0;
    virtual bool read(NqResHandle res, void* buffer) = 0;
    // False (nothing read) when offset + length passes the resource's size.
    virtual bool readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) = 0;
    // The resource's bytes until the matching unlock; null when they cannot be had.
    virtual const void* lock(NqResHandle res) = 0;
    virtual void unlock(NqResHandle res) = 0;
    // Enumeration; images in memory only (the base reports "not implemented").
    virtual int32_t getCount();
    virtual NqResHandle getHandleAt(int32_t index);
    virtual int32_t getTypeFirst(const char* typeName);
    virtual NqResHandle getHandleByType(const char* typeName, int32_t n);
    virtual int32_t getTypeCount();
    virtual void getTypeName(int32_t group, NqString* out);

    // Typed reads: false (or 0, with an assertion report) when the id is absent.
    bool getS32(uint32_t id, int32_t* value);
    int32_t getS32(uint32_t id);
    bool getBool(uint32_t id, bool* value);
    bool getBool(uint32_t id);
    bool getColor(uint32_t id, NqColor* color);
    NqColor getColor(uint32_t id);
    bool getString(uint32_t id, NqString* out);
    NqImage* getImage(uint32_t id);
    NqMID* loadMID(uint32_t id); // a new handle with a copy of the bytes, or null
};

// Where resources come from: data's meaning depends on the type.
enum : uint32_t {
    kNqResourceType_None = 0,
    kNqResourceType_Device = 1,   // data: the device set's name
    kNqResourceType_ResChain = 2, // data: descriptors ended by one of type 0
    kNqResourceType_Locale = 3,   // data: NqResourceLocaleEntry records ended by locale -1
    kNqResourceType_Empty = 4,
    kNqResourceType_ROM = 5,      // data: an NqResImage
    kNqResourceType_File = 6,     // data: the path
    kNqResourceType_Callback = 7, // data: an NqResourceCallback
};
enum : int32_t { kNqLocale_nil = -1 };

struct NqResourceDescriptor {
    const void* fData;
    uint32_t fType;
};
struct NqResourceLocaleEntry {
    const void* fData;
    uint32_t fType;
    int32_t fLocale;
};
// An image in memory: its bytes and their count (every offset is checked against it).
struct NqResImage {
    const void* fData;
    uint32_t fSize;
};
using NqResourceCallback = NqResources* (*)(const NqResourceDescriptor* descriptor, int32_t locale);

class NqResourceFactory {
  public:
    // Each returns one reference, or null.
    static NqResources* OpenROM(const NqResImage* image);
    static NqResources* OpenFile(const char* path);
    static NqResources* Open(const NqResourceDescriptor* descriptor);
    static NqResources* OpenForLocale(const NqResourceDescriptor* descriptor, int32_t locale);
    static NqResources* OpenSystem();
    static NqResources* OpenSystemForLocale(int32_t locale);
    // The descriptor OpenSystem opens (tests put their own chain in front); returns the
    // previous one. Null restores the built-in system descriptor.
    static const NqResourceDescriptor* SetSystemDescriptor(const NqResourceDescriptor* descriptor);
    static const NqResourceDescriptor* SystemDescriptor();
};

// A string resource held locked: the text stays valid until the next find or the destructor.
class NqResString : public NqStackCleanup {
  public:
    explicit NqResString(NqResources* resources);
    NqResString(NqResources* resources, uint32_t id);
    ~NqResString() override;
    bool find(uint32_t id); // false: the text becomes "**not found**"
    const char* get(uint32_t id);
    const char* text() const { return fText; }

  private:
    void release();
    NqResources* fResources;
    NqResHandle fHandle{0, 0};
    const char* fText;
};

// The text of a system resource for the current locale, cut to size - 1 bytes; false when
// absent.
bool NqSystemResources_GetText(int32_t id, char* buffer, int32_t size);

void NqResources_Start();
void NqResources_Stop();

// Reference calls for objects shared between threads (the resource registry's lock).
void NqRefCntLockedAddRef(NqRefCnt* object);
void NqRefCntLockedRelease(NqRefCnt* object);
