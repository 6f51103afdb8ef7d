// Parameter maps: WBXML documents (resources 1000 to 1100 of type
// "application/vnd.kelvane.parammap-wbxml") that say what a provisioning name stands for on this
// handset: the configuration key behind it, its type, the rights a server has on it, the check a
// value must pass and the conversions on the way in and out. A lookup by (protocol, version,
// name) or by (namespace, key) walks the maps in ascending resource number and gives a
// descriptor of the first element that matches; the lower number wins.
//
// Maps are outside input: a map deeper than kNqProvMaxLevels, a pattern the regular-expression
// guard refuses (nq_prov_regex.h), an unknown function token or a broken structure makes the
// lookup in that map fail with a report, never read past the document.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/memory/nq_heap_object.h"

// Frees a suite heap block; nil is ignored.
void NqProvFree(void* block);

constexpr int32_t kNqProvMaxLevels = 16;
constexpr int32_t kNqProvMapFirst = 1000;
constexpr int32_t kNqProvMapLast = 1100;
constexpr int32_t kNqProvMaxCaptures = 9;
extern const char kNqProvParamMapType[]; // "application/vnd.kelvane.parammap-wbxml"

enum NqProvNamespace : int32_t {
    kNqProvNamespaceConfig = 0,
    kNqProvNamespaceFile = 1,
    kNqProvNamespaceCount = 2,
};

enum NqProvParamType : int32_t {
    kNqProvTypeNode = 0,
    kNqProvTypeInt = 1,
    kNqProvTypeChr = 2,
    kNqProvTypeBin = 3,
    kNqProvTypeXml = 4,
    kNqProvTypeBool = 5,
};

// Rights a map grants on a parameter.
enum : uint32_t {
    kNqProvAccessAdd = 1,
    kNqProvAccessDelete = 2,
    kNqProvAccessExec = 4,
    kNqProvAccessGet = 8,
    kNqProvAccessReplace = 16,
};

// The session's owner number; a root without an owner, or with owner "*", admits every owner.
constexpr uint16_t kNqProvOwnerAny = 0xFFFF;

// The value tokens of the system map functions: 0xC5 + number. Checks answer 1 (valid) or 0;
// conversions 2 (converted) or 1 (failed). A conversion's result is a heap block (NqFree).
constexpr int32_t kNqProvNumSystemFuncs = 7;
enum : int32_t {
    kNqProvFuncValidateWDPAddress = 0,
    kNqProvFuncCheckBearerSupported = 1,
    kNqProvFuncConvertPxAddr = 2,
    kNqProvFuncConvertRead = 3,
    kNqProvFuncConvertValidUntil = 4,
    kNqProvFuncBase64Read = 5,
    kNqProvFuncBase64Write = 6,
};
int32_t NqProvRunSystemFunc(int32_t number, const uint8_t* in, int32_t length, uint8_t** out,
                            int32_t* outLength);

// One map document by resource number.
struct NqProvMapDocument {
    int32_t number;
    const uint8_t* data;
    int32_t length;
};
// The maps searched: the shipped ones, or (tests, fuzzing) a list of the caller's that must
// outlive every descriptor made from it; nil restores the shipped maps.
void NqProvParamMapSetDocuments(const NqProvMapDocument* maps, int32_t count);
const NqProvMapDocument* NqProvParamMapShipped(int32_t* count);

class NqProvParamMap : public NqHeapObject {
  public:
    // A descriptor of the element that maps the name or the key, or nil.
    static NqProvParamMap* OpenByName(const char* protocol, const char* version, const char* name);
    static NqProvParamMap* OpenByKey(int32_t space, const char* key);
    // The root with the longest base that the name lies below: its base, owner (nil when the
    // root has none) and storage (heap blocks, NqFree). False when none; a nil name is success
    // with no root (all nil).
    static bool FindRoot(const char* name, char** base, char** owner, int32_t* storage);

    ~NqProvParamMap();
    bool Equal(const NqProvParamMap* other) const;
    int32_t Kind() const { return fSpace; }
    const char* Key() const { return fKey ? fKey : ""; }
    int32_t Type() const { return fType; }
    uint32_t Access() const { return fAccess; }
    int32_t MapNumber() const { return fMap; }
    // True when every requested right is granted and the owner is admitted by the root.
    bool AccessAllowed(uint16_t owner, uint32_t bits) const;
    // The descriptor's paramgroup range: true when its element gives min or max (and no set).
    bool IndexRange(int32_t* min, int32_t* max) const;
    // The validate expression over a value (for int a 4-byte little-endian number, for bool one
    // byte); true without one.
    bool Validate(const uint8_t* value, int32_t length) const;
    // Runs the read or write conversion: 0 none (out untouched), 2 converted (*out a heap
    // block), 1 failed.
    int32_t Convert(bool write, const uint8_t* in, int32_t length, uint8_t** out,
                    int32_t* outLength) const;
    const char* Capture(int32_t number) const; // 1-based; nil when that group did not match

  private:
    friend struct NqProvMapWalk;
    NqProvParamMap() = default;
    char* fKey = nullptr;
    int32_t fSpace = kNqProvNamespaceConfig;
    int32_t fMap = 0;
    uint32_t fElement = 0; // body offset of the param or paramgroup element
    int32_t fType = kNqProvTypeNode;
    uint32_t fAccess = 0;
    int32_t fOwner = -1; // -1 any
    const uint8_t* fDoc = nullptr;
    int32_t fDocLength = 0;
    WBXMLDesc fValidate = 0; // 0 none
    int32_t fRead = -1, fWrite = -1;
    bool fHasRange = false;
    int32_t fMin = 0, fMax = 2147483647;
    char* fCaptures[kNqProvMaxCaptures + 1] = {};
};
