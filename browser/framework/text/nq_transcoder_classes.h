// The concrete transcoders that NqTextTranscoder::Create builds.
#pragma once

#include "browser/framework/text/CJK/nq_cjk_tables.h"
#include "browser/framework/text/nq_transcoder.h"
#include "browser/framework/text/nq_transcoder_tables.h"

enum : int32_t { kUnknownEndian = 0, kBEndian = 1, kLEndian = 2 };

// Single-byte sets through a code table (ISO-8859 and the Latin-1 identity).
class NqISO8859Transcoder : public NqTextTranscoder {
  public:
    NqISO8859Transcoder(int32_t mib, int32_t dir, const NqCharTable* table)
        : NqTextTranscoder(mib, dir), fTable(table) {}
    // A byte may stand for a character of three UTF-8 bytes (U+20AC, U+2018, ...).
    int32_t maxUTF8Size(int32_t n) override { return 3 * n; }
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    int32_t fromUnichar(NqUnichar cp, uint8_t* out) override;

  protected:
    const NqCharTable* fTable;
};

class NqCP125XTranscoder : public NqISO8859Transcoder {
  public:
    using NqISO8859Transcoder::NqISO8859Transcoder;
};

class NqASCIITranscoder : public NqTextTranscoder {
  public:
    NqASCIITranscoder(int32_t mib, int32_t dir) : NqTextTranscoder(mib, dir) {}
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    int32_t convertFromUTF8(const char* source, int32_t size, uint8_t* output) override;
};

class NqUTF8Transcoder : public NqTextTranscoder {
  public:
    NqUTF8Transcoder(int32_t mib, int32_t dir) : NqTextTranscoder(mib, dir) {}
    void reset() override;
    // Every malformed byte may become the three-byte replacement.
    int32_t maxUTF8Size(int32_t n) override { return 3 * (n + fPendingCount); }
    int32_t convertToUTF8(const uint8_t* source, int32_t size, char* output) override;
    int32_t convertFromUTF8(const char* source, int32_t size, uint8_t* output) override;

  private:
    uint8_t fReplacement[4] = {0xEF, 0xBF, 0xBD, 0};
    int32_t fReplacementLength = 3;
    uint8_t fPending[4] = {};
    int32_t fPendingCount = 0;
    bool fSkipping = false; // a malformed run may go on into the next block
};

class NqUTF16Transcoder : public NqTextTranscoder {
  public:
    NqUTF16Transcoder(int32_t mib, int32_t dir, int32_t state)
        : NqTextTranscoder(mib, dir), fState(state) {}
    // The bounds include the byte-order mark written first.
    int32_t maxIANASize(int32_t n) override { return 2 * n + (fState == kUnknownEndian ? 2 : 0); }
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    int32_t fromUnichar(NqUnichar cp, uint8_t* out) override;
    int32_t convertToUTF8(const uint8_t* source, int32_t size, char* output) override;
    int32_t convertFromUTF8(const char* source, int32_t size, uint8_t* output) override;
    int32_t state() const { return fState; }

  private:
    int32_t fState;
};

class NqUTF32Transcoder : public NqTextTranscoder {
  public:
    NqUTF32Transcoder(int32_t mib, int32_t dir, int32_t state)
        : NqTextTranscoder(mib, dir), fState(state) {}
    int32_t maxUTF8Size(int32_t n) override { return ((3 * n + 9) >> 1) + 1; }
    int32_t maxIANASize(int32_t n) override { return 4 * n + (fState == kUnknownEndian ? 4 : 0); }
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    int32_t fromUnichar(NqUnichar cp, uint8_t* out) override;
    int32_t convertToUTF8(const uint8_t* source, int32_t size, char* output) override;
    int32_t convertFromUTF8(const char* source, int32_t size, uint8_t* output) override;

  private:
    int32_t fState;
};

// GB2312, with the GBK extension for MIBs 113, 114 and 2025.
class NqGBTranscoder : public NqTextTranscoder {
  public:
    NqGBTranscoder(int32_t mib, int32_t dir) : NqTextTranscoder(mib, dir) {}
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    bool asciiTransparent() const override { return true; }
    int32_t fromUnichar(NqUnichar cp, uint8_t* out) override;
};

// Big5 with the Hong Kong supplement.
class NqBig5Transcoder : public NqTextTranscoder {
  public:
    NqBig5Transcoder(int32_t mib, int32_t dir) : NqTextTranscoder(mib, dir) {}
    int32_t toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) override;
    bool asciiTransparent() const override { return true; }
    int32_t fromUnichar(NqUnichar cp, uint8_t* out) override;
};
