// NqTextTranscoder: converts between UTF-8 and one character set named by its IANA MIB number,
// in one direction per object and incrementally: a character cut at the end of one block is
// held back and completed by the next. Create is the factory for every supported set.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_text.h"

enum : int32_t {
    kFromUTF8 = 0,
    kToUTF8 = 1,
    kMaxLeftOverLength = 10,
    kIANA_US_ASCII = 3,
    kIANA_ISO_8859_1 = 4,
    kIANA_ISO_8859_2 = 5,
    kIANA_ISO_8859_3 = 6,
    kIANA_ISO_8859_7 = 10,
    kIANA_ISO_8859_9 = 12,
    kIANA_GB_2312_80 = 57,
    kIANA_UTF_8 = 106,
    kIANA_GBK = 113,
    kIANA_GB18030 = 114,
    kIANA_UCS_2 = 1000,
    kIANA_UTF_16BE = 1013,
    kIANA_UTF_16LE = 1014,
    kIANA_UTF_16 = 1015,
    kIANA_UTF_32 = 1017,
    kIANA_UTF_32BE = 1018,
    kIANA_UTF_32LE = 1019,
    kIANA_GB2312 = 2025,
    kIANA_Big5 = 2026,
    kIANA_Big5_HKSCS = 2101,
    kIANA_Windows_1250 = 2250,
    kIANA_Windows_1258 = 2258,
};

class NqTextTranscoder : public NqHeapObject {
  public:
    static NqTextTranscoder* Create(int32_t mib, int32_t direction);
    static int32_t ConvertToUTF8(int32_t mib, const void* source, int32_t size, char* output);
    static int32_t ConvertFromUTF8(int32_t mib, const char* source, int32_t size, void* output);

    virtual ~NqTextTranscoder() = default;
    virtual void reset() { fLeftOverCount = 0; }
    virtual int32_t maxUTF8Size(int32_t n) { return 2 * n; }
    virtual int32_t maxIANASize(int32_t n) { return n; }
    // Bytes consumed, 0 when the bytes end inside a character, negative on an error.
    virtual int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out);
    // Bytes written (or that would be written without out), 0 when cp has no encoding.
    virtual int32_t fromUnichar(NqUnichar cp, uint8_t* out);
    virtual int32_t convertToUTF8(const uint8_t* source, int32_t size, char* output);
    // Whether every byte below 0x80 stands for itself in every state (the conversion to UTF-8
    // then copies such runs as they are).
    virtual bool asciiTransparent() const { return false; }
    virtual int32_t convertFromUTF8(const char* source, int32_t size, uint8_t* output);

    // The UTF-8 bytes of a block (counted only without output); a null source gives an upper
    // bound for sizing a buffer; -1 in the wrong direction or on an error.
    int32_t toUTF8(const void* source, int32_t size, char* output);
    int32_t fromUTF8(const char* source, int32_t size, void* output);

    int32_t mib() const { return fMib; }
    int32_t direction() const { return fDirection; }

  protected:
    NqTextTranscoder(int32_t mib, int32_t direction) : fMib(mib), fDirection(direction) {}

    int32_t fMib;
    int32_t fDirection;
    uint32_t fLeftOverCount = 0;
    uint8_t fLeftOver[kMaxLeftOverLength] = {};
};
