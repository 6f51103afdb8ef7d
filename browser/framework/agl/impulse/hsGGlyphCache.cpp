// Glyph strikes and their idle list. The glyph lock guards scaler contexts and strike
// contents, the list lock the idle list; where both are taken the glyph lock comes first.
#include "browser/framework/agl/impulse/hsGGlyphCache.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

struct hsGGlyphCache::Outline {
    Outline* next;
    uint16_t code;
    hsPath path;
};

namespace {

NqMutex gGlyphLock;
NqMutex gListLock;

struct IdleList {
    int32_t count = 0;
    hsGGlyphCache* first = nullptr;
    NqReclaimer* reclaimer = nullptr;
};
IdleList* gIdle = nullptr;

class Locked : public NqStackCleanup {
  public:
    explicit Locked(NqMutex& m) : fMutex(m) { fMutex.lock(); }
    ~Locked() override { fMutex.unlock(); }

  private:
    NqMutex& fMutex;
};

int32_t reclaim_proc(int32_t bytes, int32_t level, void*) {
    return hsGGlyphCache::Reclaim(bytes, level);
}

hsGFixed vector_length(hsGFixed x, hsGFixed y) {
    double dx = x / 65536.0, dy = y / 65536.0;
    double len = __builtin_sqrt(dx * dx + dy * dy);
    return hsGFixed(len * 65536.0 + 0.5);
}

} // namespace

hsGGlyphCache::hsGGlyphCache(const hsGGlyphDescriptor* desc) {
    fDesc = hsGGlyphDescriptor::Copy(desc, nullptr);
    MakeScaler();
}

void hsGGlyphCache::MakeScaler() {
    uint32_t length = 0;
    hsGScalerFactory factory = nullptr;
    if (!hsGGlyphDescriptor::Find(fDesc, hsGTag("Sclr"), &length, &factory) ||
        length != sizeof factory || !factory)
        NqThrow("S32", 5000);
    hsGScalerContext* scaler = factory(fDesc);
    if (!scaler) NqThrow("S32", 5000);
    fScaler = scaler;
    fLookup.fScalerContext = scaler;
    fScaler->GetFontMetrics(&fAscent, &fDescent);
    const hsGTextRec& rec = scaler->Rec();
    hsGFixed len = vector_length(rec.fMatrix[0], rec.fMatrix[3]);
    fBaseline = len ? hsGPoint{nq_math_fixed_div(rec.fMatrix[0], len),
                               nq_math_fixed_div(rec.fMatrix[3], len)}
                    : hsGPoint{0, 0};
    fMaskType = scaler->GetMaskType();
    fKerning = scaler->Kerns();
    fEncoding = uint8_t(rec.fEncoding);
}

hsGGlyphCache::~hsGGlyphCache() {
    while (fOutlines) {
        Outline* o = fOutlines;
        fOutlines = o->next;
        delete o;
    }
    {
        Locked g(gGlyphLock);
        delete fScaler;
    }
    if (fImages) hsGMemFree(fImages);
    hsGGlyphDescriptor::Free(fDesc);
}

namespace {
// Equal over the length, compared a word at a time (descriptors are whole words), the check
// word first.
bool same_descriptor(const hsGGlyphDescriptor* a, const hsGGlyphDescriptor* b) {
    if (!a || !b) return false; // a strike left without its descriptor matches nothing
    if (a->fLength != b->fLength || a->fCheck != b->fCheck) return false;
    const uint32_t* x = reinterpret_cast<const uint32_t*>(a);
    const uint32_t* y = reinterpret_cast<const uint32_t*>(b);
    uint32_t words = a->fLength / 4;
    for (uint32_t i = 0; i < words; i++)
        if (x[i] != y[i]) return false;
    for (uint32_t i = words * 4; i < a->fLength; i++)
        if (a->Bytes()[i] != b->Bytes()[i]) return false;
    return true;
}
} // namespace

namespace {
uint32_t gPurges;
} // namespace

uint32_t hsGGlyphCache::Purges() {
    return gPurges;
}

hsGGlyphCache* hsGKeptStrike::Find(const hsGGlyphDescriptor* desc) {
    if (!fStrike || fPurges != hsGGlyphCache::Purges() || !same_descriptor(fStrike->Descriptor(), desc))
        return nullptr;
    fStrike->AddRef();
    return fStrike;
}

namespace {
// Text records are compared word by word: each is cleared before its fields are set.
bool same_rec(const hsGTextRec& a, const hsGTextRec& b) {
    static_assert(sizeof(hsGTextRec) % 4 == 0, "a text record is whole words");
    const uint32_t* x = reinterpret_cast<const uint32_t*>(&a);
    const uint32_t* y = reinterpret_cast<const uint32_t*>(&b);
    uint32_t differ = 0;
    for (size_t i = 0; i < sizeof(hsGTextRec) / 4; i++)
        differ |= x[i] ^ y[i];
    return differ == 0;
}
} // namespace

hsGGlyphCache* hsGKeptStrike::FindPlain(const hsGTextRec& rec) {
    if (!fStrike || !fPlain || fPurges != hsGGlyphCache::Purges() || !same_rec(fRec, rec)) return nullptr;
    fStrike->AddRef();
    return fStrike;
}

void hsGKeptStrike::Keep(hsGGlyphCache* strike, const hsGTextRec* rec) {
    if (strike != fStrike) {
        strike->AddRef();
        hsGGlyphCache* old = fStrike;
        fStrike = strike;
        if (old) old->Release();
    }
    fPurges = hsGGlyphCache::Purges();
    fPlain = rec != nullptr;
    if (rec) std::memcpy(&fRec, rec, sizeof fRec);
}

namespace {
NqMutex gKeptLock; // the records alive; taken before the glyph and list locks, never inside them
hsGKeptStrike* gKept;
} // namespace

hsGKeptStrike::hsGKeptStrike() {
    gKeptLock.lock();
    fNextKept = gKept;
    if (gKept) gKept->fPrevKept = this;
    gKept = this;
    gKeptLock.unlock();
}

hsGKeptStrike::~hsGKeptStrike() {
    gKeptLock.lock();
    if (fPrevKept)
        fPrevKept->fNextKept = fNextKept;
    else
        gKept = fNextKept;
    if (fNextKept) fNextKept->fPrevKept = fPrevKept;
    gKeptLock.unlock();
    Drop();
}

void hsGKeptStrike::DropAll() {
    gKeptLock.lock();
    for (hsGKeptStrike* k = gKept; k; k = k->fNextKept)
        k->Drop();
    gKeptLock.unlock();
}

void hsGKeptStrike::Drop() {
    KeepContext(nullptr);
    hsGGlyphCache* s = fStrike;
    fStrike = nullptr;
    fPlain = false;
    if (s) s->Release();
}

hsGGlyphCache* hsGGlyphCache::TakeIdle(const hsGGlyphDescriptor* desc) {
    for (hsGGlyphCache* s = gIdle->first; s; s = s->fNext) {
        if (same_descriptor(s->fDesc, desc)) {
            if (s->fPrev)
                s->fPrev->fNext = s->fNext;
            else
                gIdle->first = s->fNext;
            if (s->fNext) s->fNext->fPrev = s->fPrev;
            s->fPrev = s->fNext = nullptr;
            gIdle->count--;
            s->fRefCnt++;
            return s;
        }
    }
    return nullptr;
}

hsGGlyphCache* hsGGlyphCache::FindOrCreate(const hsGGlyphDescriptor* desc) {
    // An idle strike is found and taken off the list under the list lock alone: that touches
    // no strike's contents, and nothing in it throws.
    gListLock.lock();
    hsGGlyphCache* idle = gIdle ? TakeIdle(desc) : nullptr;
    gListLock.unlock();
    if (idle) return idle;
    Locked g(gGlyphLock);
    Locked l(gListLock);
    if (!gIdle) {
        gIdle = new IdleList;
        gIdle->reclaimer = NqMemAddReclaimer(reclaim_proc, nullptr);
    }
    // Another thread may have made it idle between the two lockings.
    if (hsGGlyphCache* s = TakeIdle(desc)) return s;
    hsGGlyphCache* s = new hsGGlyphCache(desc);
    s->fRefCnt = 2;
    return s;
}

void hsGGlyphCache::Release() {
    if (--fRefCnt != 1) {
        if (fRefCnt < 1) NqThrow("S32", 5000);
        return;
    }
    // Going idle destroys strikes when the list is full or this strike's images failed, and a
    // strike is destroyed under the glyph lock: then the glyph lock is taken first, as wherever
    // both are held, so that a thread holding the glyph lock and waiting for the list (an
    // outline strike found while an image is made) is never waited on by a thread holding the
    // list. The list shut down while the strike was in use: it goes at once. Nothing in the
    // first look throws, so its lock needs no cleanup record.
    gListLock.lock();
    bool shutDown = !gIdle;
    bool idle = !shutDown && gIdle->count < kMaxIdle && !fImageFailure;
    if (idle) GoIdle();
    gListLock.unlock();
    if (idle) return;
    if (shutDown) {
        delete this;
        return;
    }
    Locked g(gGlyphLock);
    Locked l(gListLock);
    if (!gIdle) {
        delete this;
        return;
    }
    if (gIdle->count >= kMaxIdle) PurgeWalk();
    GoIdle();
    if (fImageFailure) PurgeWalk();
}

void hsGGlyphCache::GoIdle() {
    fPrev = nullptr;
    fNext = gIdle->first;
    if (fNext) fNext->fPrev = this;
    gIdle->first = this;
    gIdle->count++;
}

int32_t hsGGlyphCache::PurgeWalk() {
    gPurges++;
    if (!gIdle) return 0;
    hsGGlyphCache* last = gIdle->first;
    while (last && last->fNext)
        last = last->fNext;
    int32_t freed = 0;
    for (hsGGlyphCache* s = last; s;) {
        hsGGlyphCache* prev = s->fPrev;
        if (s->fRefCnt == 1) {
            if (s->fPrev)
                s->fPrev->fNext = s->fNext;
            else
                gIdle->first = s->fNext;
            if (s->fNext) s->fNext->fPrev = s->fPrev;
            gIdle->count--;
            freed += s->GetMemorySize();
            delete s;
        }
        s = prev;
    }
    return freed;
}

int32_t hsGGlyphCache::PurgeIdle() {
    Locked g(gGlyphLock);
    Locked l(gListLock);
    return PurgeWalk();
}

int32_t hsGGlyphCache::Reclaim(int32_t, int32_t severity) {
    if (severity <= 1) return 0;
    return PurgeIdle();
}

void hsGGlyphCache::Shutdown() {
    // The drawing targets' kept strikes go first (they take the locks below as they release).
    hsGKeptStrike::DropAll();
    Locked g(gGlyphLock);
    Locked l(gListLock);
    if (!gIdle) return;
    PurgeWalk();
    // Strikes still in use leave the list and are destroyed by their last release.
    for (hsGGlyphCache* s = gIdle->first; s;) {
        hsGGlyphCache* next = s->fNext;
        s->fPrev = s->fNext = nullptr;
        s = next;
    }
    NqMemRemoveReclaimer(gIdle->reclaimer);
    delete gIdle;
    gIdle = nullptr;
}

int32_t hsGGlyphCache::IdleCount() {
    Locked l(gListLock);
    return gIdle ? gIdle->count : 0;
}

void hsGGlyphCache::GetGlyphs(int32_t count, const uint16_t codes[], hsGGlyph out[]) {
    Locked g(gGlyphLock);
    for (int32_t i = 0; i < count; i++)
        out[i] = *fLookup.FindGlyph(codes[i]);
}

hsGFixed hsGGlyphCache::GetAdvance(uint16_t code) {
    Locked g(gGlyphLock);
    return fLookup.GetAdvance(code);
}

uint8_t* hsGGlyphCache::GetGlyphImage(uint16_t code) {
    Locked g(gGlyphLock);
    hsGGlyph* glyph = fLookup.FindGlyph(code);
    if (!MakeImage(glyph)) return nullptr;
    fImageLocks++;
    return fImages + glyph->fImage;
}

int32_t hsGGlyphCache::GetGlyphsAndImages(int32_t count, const uint16_t codes[], hsGGlyph records[],
                                          uint8_t* images[]) {
    Locked g(gGlyphLock);
    // Most texts find every image made: records and images are taken in one pass (each record
    // copied at once, since finding a new glyph may move the records).
    int32_t given = 0;
    int32_t i = 0;
    for (; i < count; i++) {
        const hsGGlyph* glyph = fLookup.FindGlyph(codes[i]);
        if (glyph->fWidth != 0 && glyph->fImage < 0) break;
        records[i] = *glyph;
        images[i] = glyph->fWidth != 0 ? fImages + glyph->fImage : nullptr;
        if (images[i]) given++;
    }
    if (i == count) {
        fImageLocks += given;
        return given;
    }
    // Otherwise all images first: making one may move the block the others lie in (or, short
    // of memory, drop them).
    bool any = false;
    for (i = 0; i < count; i++)
        any |= MakeImage(fLookup.FindGlyph(codes[i]));
    given = 0;
    for (i = 0; i < count; i++) {
        const hsGGlyph* glyph = fLookup.FindGlyph(codes[i]);
        records[i] = *glyph;
        images[i] = any && glyph->fWidth != 0 && glyph->fImage >= 0 ? fImages + glyph->fImage : nullptr;
        if (images[i]) given++;
    }
    fImageLocks += given;
    return given;
}

void hsGGlyphCache::UnlockImages(int32_t n) {
    fImageLocks = fImageLocks > n ? fImageLocks - n : 0;
}

bool hsGGlyphCache::MakeImage(hsGGlyph* glyph) {
    if (glyph->fWidth == 0) return false;
    if (glyph->fImage < 0) {
        int32_t size = int32_t(glyph->fHeight) * glyph->fRowBytes;
        if (fImageSize + size > fImageCapacity) {
            int32_t cap = fImageCapacity * 2 > fImageSize + size ? fImageCapacity * 2
                                                                 : fImageSize + size + 256;
            uint8_t* grown = static_cast<uint8_t*>(hsGMemAllocOrNull(cap));
            if (!grown && fImageLocks == 0) {
                // Make room by dropping this strike's own images.
                if (fImages) hsGMemFree(fImages);
                fImages = nullptr;
                fImageSize = fImageCapacity = 0;
                fLookup.ForgetImages();
                cap = size;
                grown = static_cast<uint8_t*>(hsGMemAllocOrNull(cap));
            }
            if (!grown) {
                fImageFailure = true;
                return false;
            }
            if (fImageSize) std::memcpy(grown, fImages, fImageSize);
            if (fImages) hsGMemFree(fImages);
            fImages = grown;
            fImageCapacity = cap;
        }
        int32_t offset = fImageSize;
        volatile bool failed = false;
        NQ_TRY(frame) {
            fScaler->GlyphImage(*glyph, fImages + offset);
        }
        NQ_CATCH(frame) {
            failed = true;
        }
        NQ_END_TRY
        if (failed) {
            fImageFailure = true;
            return false;
        }
        fImageSize += size;
        glyph->fImage = offset;
    }
    return true;
}

void hsGGlyphCache::UnlockImage() {
    if (fImageLocks > 0) fImageLocks--;
}

const hsPath* hsGGlyphCache::GetGlyphPath(const hsGGlyph& glyph) {
    if (glyph.fWidth == 0) return nullptr;
    Locked g(gGlyphLock);
    for (Outline* o = fOutlines; o; o = o->next)
        if (o->code == glyph.fCode) return &o->path;
    Outline* o = new Outline;
    o->code = glyph.fCode;
    o->next = fOutlines;
    fOutlines = o;
    fScaler->GlyphPath(glyph, &o->path);
    return &o->path;
}

void hsGGlyphCache::GetFontMetrics(hsGPoint* ascent, hsGPoint* descent, hsGPoint* baseline) {
    if (ascent) *ascent = fAscent;
    if (descent) *descent = fDescent;
    if (baseline) *baseline = fBaseline;
}

void hsGGlyphCache::Kern(int32_t count, const uint16_t codes[], hsGGlyph glyphs[],
                         hsGPoint positions[]) {
    Locked g(gGlyphLock);
    fScaler->Kern(count, codes, glyphs, positions);
}

void hsGGlyphCache::Reset() {
    if (fRefCnt > 1) PurgeIdle();
    Locked g(gGlyphLock);
    if (fImages) hsGMemFree(fImages);
    fImages = nullptr;
    fImageSize = fImageCapacity = 0;
    fLookup.ForgetImages();
    delete fScaler;
    fScaler = nullptr;
    MakeScaler();
}
