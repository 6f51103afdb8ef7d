// Glyph strikes: one per distinct glyph descriptor, holding its scaler context, glyph records,
// rendered images and outlines. Strikes nobody uses wait on a global idle list of at most 128
// until they are found again, purged or reclaimed.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGScalerContext.h"
#include "browser/framework/memory/nq_heap_object.h"

struct hsGGlyphDescriptor;

class hsGGlyphCache : public NqHeapObject {
  public:
    enum : int32_t { kMaxIdle = 128 };

    // The strike for the descriptor with a reference for the caller; throws ("S32", 5000) when
    // the descriptor names no usable scaler factory.
    static hsGGlyphCache* FindOrCreate(const hsGGlyphDescriptor* desc);
    void AddRef() { fRefCnt++; }
    void Release();
    int32_t RefCount() const { return fRefCnt; }

    void GetGlyphs(int32_t count, const uint16_t codes[], hsGGlyph out[]);
    hsGFixed GetAdvance(uint16_t code);
    // The glyph's image (height x rowBytes bytes of the strike's mask type), or null. When not
    // null the image memory stays locked once for the caller, who calls UnlockImage after drawing.
    uint8_t* GetGlyphImage(uint16_t code);
    void UnlockImage();
    // The records of count character codes (as GetGlyphs) and their images (as GetGlyphImage;
    // null where a glyph has none) under one taking of the glyph lock, so a text visits the
    // strike once. The memory stays locked once for each image given, UnlockImages(n) gives it
    // back. Answers how many were given.
    int32_t GetGlyphsAndImages(int32_t count, const uint16_t codes[], hsGGlyph records[],
                               uint8_t* images[]);
    void UnlockImages(int32_t n);
    // The glyph's outline, owned by the strike; null for a glyph of width 0.
    const hsPath* GetGlyphPath(const hsGGlyph& glyph);
    void GetFontMetrics(hsGPoint* ascent, hsGPoint* descent, hsGPoint* baseline);
    void Kern(int32_t count, const uint16_t codes[], hsGGlyph glyphs[], hsGPoint positions[]);
    // Re-creates the scaler and forgets the images.
    void Reset();

    int32_t MaskType() const { return fMaskType; }
    uint8_t TextEncoding() const { return fEncoding; }
    bool Kerns() const { return fKerning; }
    const hsGGlyphDescriptor* Descriptor() const { return fDesc; }
    const hsG16BitLookup& Lookup() const { return fLookup; }
    int32_t GetMemorySize() const { return fImageSize + fLookup.GetMemorySize() + 200; }

    // Destroys every idle strike; the bytes freed.
    static int32_t PurgeIdle();
    // The memory manager's reclaimer: severity above 1 purges the idle strikes.
    static int32_t Reclaim(int32_t bytesWanted, int32_t severity);
    // Destroys the idle list and its strikes (the canvas's stop hook).
    static void Shutdown();
    static int32_t IdleCount();
    // How many purges and shutdowns ran: a strike kept past its use is taken again only while
    // this is unchanged.
    static uint32_t Purges();

  private:
    explicit hsGGlyphCache(const hsGGlyphDescriptor* desc);
    ~hsGGlyphCache();
    static int32_t PurgeWalk();
    static hsGGlyphCache* TakeIdle(const hsGGlyphDescriptor* desc);
    void GoIdle(); // to the front of the idle list, under the list lock
    void MakeScaler();

    hsGGlyphCache* fPrev = nullptr;
    hsGGlyphCache* fNext = nullptr;
    int32_t fRefCnt = 1;
    uint8_t* fImages = nullptr;
    int32_t fImageSize = 0, fImageCapacity = 0, fImageLocks = 0;
    // Makes the glyph's image under the glyph lock; false when it has none.
    bool MakeImage(hsGGlyph* glyph);
    hsG16BitLookup fLookup;
    struct Outline;
    Outline* fOutlines = nullptr;
    hsGScalerContext* fScaler = nullptr;
    hsGPoint fAscent = {0, 0}, fDescent = {0, 0}, fBaseline = {0, 0};
    hsGGlyphDescriptor* fDesc = nullptr;
    int32_t fMaskType = 1;
    uint8_t fEncoding = 0;
    bool fKerning = false;
    bool fImageFailure = false;
};

class hsGTextContext;

// The strike and the text context of a drawing target's last text, kept in use between its
// texts: the next text with the same descriptor takes the strike without visiting the idle list
// (a text without effects knows it by its text record alone, without building the descriptor),
// and the context is made anew in place of a new one. After a purge the strike is not taken
// again but let go at the next text; the shutdown lets every record's strike and context go.
class hsGKeptStrike {
  public:
    hsGKeptStrike();
    hsGKeptStrike(const hsGKeptStrike&) = delete;
    hsGKeptStrike& operator=(const hsGKeptStrike&) = delete;
    ~hsGKeptStrike();
    // The kept strike with a reference for the caller when it is the descriptor's, else null.
    hsGGlyphCache* Find(const hsGGlyphDescriptor* desc);
    // The kept strike with a reference for the caller when its descriptor is the text record's
    // alone (no effect entries), else null.
    hsGGlyphCache* FindPlain(const hsGTextRec& rec);
    // Keeps the strike (a reference of its own) in place of the one kept; rec is its
    // descriptor's text record when the descriptor holds nothing else, else null.
    void Keep(hsGGlyphCache* strike, const hsGTextRec* rec = nullptr);
    // The kept context when nobody else holds it (a reference for the caller; the caller sets
    // every field), else null.
    hsGTextContext* TakeContext();
    // Keeps the context (a reference of its own) for the next text, letting the old one go.
    void KeepContext(hsGTextContext* ctx);
    void Drop();

    // Every record lets its strike and context go (the cache's shutdown: a drawing target may
    // outlive the suite's life, its strike may not).
    static void DropAll();

  private:
    hsGGlyphCache* fStrike = nullptr;
    hsGTextContext* fContext = nullptr;
    hsGKeptStrike* fPrevKept = nullptr; // the records alive, for DropAll
    hsGKeptStrike* fNextKept = nullptr;
    uint32_t fPurges = 0;
    bool fPlain = false;
    hsGTextRec fRec;
};
