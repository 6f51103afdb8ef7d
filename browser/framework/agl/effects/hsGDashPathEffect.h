// The dash path effect: each contour becomes the pieces that fall on the "on" intervals of a
// repeating pattern (even intervals drawn, odd ones gaps), from a phase, optionally stretched
// to a whole number of repeats per contour.
#pragma once

#include "browser/framework/agl/effects/hsGEffect.h"

class hsGDashPathEffect : public hsGPathEffect {
  public:
    enum : int32_t { kMaxPieces = 100000 }; // beyond this a path is drawn undashed

    // A negative count, a positive count without intervals, or intervals whose sum is not
    // positive throw (kNqExceptionType, kAglErrBadState).
    hsGDashPathEffect(int32_t count, const hsGFixed intervals[], hsGFixed phase, bool fit, hsGFixed refSize);
    // The effect on the heap, its intervals checked first: a refused pattern throws before any
    // memory is taken, where `new` would lose the object's block to the exception.
    static hsGDashPathEffect* Make(int32_t count, const hsGFixed intervals[], hsGFixed phase,
                                   bool fit, hsGFixed refSize);
    hsGDashPathEffect(const uint8_t** cursor, hsGFixed targetSize);
    ~hsGDashPathEffect() override;
    static hsGEffect* CreateProc(const uint8_t** cursor, hsGFixed targetSize);

    hsGEffectFactory GetFactory() const override { return CreateProc; }
    int32_t Flatten(uint8_t* buffer) const override;
    bool FilterPath(const hsGMatrix& matrix, hsGFixed* width, const hsPath& src, hsPath* dst) override;

    int32_t Count() const { return fCount; }
    hsGFixed Period() const { return fPeriod; }

  private:
    // Throws as the constructor does for a pattern it refuses.
    static void Check(int32_t count, const hsGFixed intervals[]);
    void Init(int32_t count, const hsGFixed intervals[]);
    // The pieces of one contour of length len; false when the piece budget runs out.
    bool Contour(class hsGPathMeasure& m, hsGFixed len, hsGFixed period, hsPath* dst, int64_t* pieces);

    int32_t fCount = 0;
    hsGFixed* fIntervals = nullptr; // the given ones, then the working copy
    hsGFixed fPeriod = 0;
    hsGFixed fPhase = 0;
    bool fFit = false;
};
