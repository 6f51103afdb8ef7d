// NqDescriptor: a download descriptor parsed from its text: a private copy of the text, up to
// fourteen known attributes by index (pointers into the copy) and any others by name, with the
// validated version and size, and the comparison of two descriptors of one object.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"

class NqDescriptor : public NqRefCnt {
  public:
    enum : int32_t {
        kDescriptorURL = 0,
        kName = 1,
        kVendor = 2,
        kVersion = 3,
        kDescription = 4,
        kType = 5,
        kObjectURI = 6,
        kSize = 7,
        kInstallNotifyURI = 8,
        kInfoURL = 9,
        kIconURI = 10,
        kNextURL = 12,
        kAttributeCount = 14,
    };
    enum : int32_t { kStored = 0, kPresent = 1, kRejected = 2 };
    enum : int32_t { kNotComparable = 2 };
    static constexpr char kDescriptorUrlHeader[] = "Klvn-Descriptor-Url";

    // Only kind 3 (the OMA descriptor) is made; null for other kinds and texts that fail.
    static NqDescriptor* Create(int32_t kind, const char* text, int32_t length, const char* url);
    static NqDescriptor* Create(int32_t kind, NqMID* text, const char* url);

    NqDescriptor(const char* text, int32_t length, int32_t kind);
    NqDescriptor(NqMID* text, int32_t kind);
    ~NqDescriptor() override;

    virtual int32_t status() = 0;
    virtual int32_t compare(NqDescriptor* other);
    virtual int32_t attributeIndex(const char* name) = 0; // kAttributeCount when unknown
    virtual bool parse() = 0;
    virtual int32_t setAttribute(const char* name, char* value, bool overwrite);

    int32_t setAttributeAt(int32_t index, char* value, bool overwrite);
    bool parseLines(char* text, int32_t length, bool continuation, bool strict);
    const char* attributeAt(int32_t index) const;
    const char* attribute(const char* name); // known or other; null when absent

    int32_t size() const { return fSize; }
    uint8_t major() const { return fMajor; }
    uint8_t minor() const { return fMinor; }
    uint8_t micro() const { return fMicro; }
    int32_t kind() const { return fKind; }
    int32_t state() const { return fState; }
    char* text() const { return fText; }
    uint32_t textLength() const { return fTextLength; }

    static bool parseVersion(const char* text, uint8_t* major, uint8_t* minor, uint8_t* micro);
    static char* trim(char* text);

  protected:
    bool appendURL(const char* url);
    int32_t fSize = 0;
    uint8_t fMajor = 0, fMinor = 0, fMicro = 0;
    uint8_t fKind;
    int32_t fState = 0;
    char* fText = nullptr;
    uint32_t fTextLength = 0;
    char* fAttrs[kAttributeCount] = {};
    NqMDict fOthers;

  private:
    void copyText(const void* text, int32_t length);
};
