// Effects that attributes carry and glyph descriptors flatten: the base with its reference
// size and scale, path effects (rewrite an outline before it is stroked or filled) and mask
// filters (rewrite an 8-bit coverage mask before it is blitted).
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsPath;
struct hsGMask;
class hsGEffect;

// Reads a flattened effect at *cursor (advanced past it) for a target text size.
typedef hsGEffect* (*hsGEffectFactory)(const uint8_t** cursor, hsGFixed targetSize);

class hsGEffect : public hsGRefObject {
  public:
    explicit hsGEffect(hsGFixed refSize);
    hsGEffect(const uint8_t** cursor, hsGFixed targetSize);
    virtual hsGEffectFactory GetFactory() const { return nullptr; }
    // Writes the flattened form when buffer is not null; returns its byte size.
    virtual int32_t Flatten(uint8_t* buffer) const;
    hsGFixed RefSize() const { return fRefSize; }
    hsGFixed Scale() const { return fScale; }
    // The text size the effect was made for (its reference size unless re-created for a target).
    hsGFixed MadeForSize() const { return fMadeFor; }

  protected:
    hsGFixed fRefSize;
    hsGFixed fScale;
    hsGFixed fMadeFor;
};

class hsGPathEffect : public hsGEffect {
  public:
    using hsGEffect::hsGEffect;
    virtual bool DrawsTextAsPaths(int32_t byteLength, uint32_t flags) const;
    // *width below 0 means the outline is filled; false leaves the path alone.
    virtual bool FilterPath(const hsGMatrix& matrix, hsGFixed* width, const hsPath& src,
                            hsPath* dst) = 0;
};

class hsGMaskFilter : public hsGEffect {
  public:
    using hsGEffect::hsGEffect;
    // Throws (kNqExceptionType, kAglErrBadState) for missing masks or a bad source.
    virtual void FilterMask(const hsGMatrix& matrix, const hsGMask& src, hsGMask* dst) = 0;
    virtual void ComputeBounds(const hsGMatrix& matrix, hsGIRect* bounds) = 0;
};

// Little-endian words of flattened forms.
void hsGEffectPut32(uint8_t* p, uint32_t v);
uint32_t hsGEffectGet32(const uint8_t* p);
