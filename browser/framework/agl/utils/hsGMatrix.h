// The engine's 3x3 transformation matrix in fixed point: nine terms in row order, the first two
// rows 16.16, the third row 2.30. Mapping and concatenation treat the third row as (0, 0, 1);
// PostTranslate respects it.
#pragma once

#include "browser/framework/agl/utils/hsGTypes.h"

struct hsGMatrix {
    enum {
        kScaleX,
        kSkewX,
        kTransX,
        kSkewY,
        kScaleY,
        kTransY,
        kPersp0,
        kPersp1,
        kPersp2,
    };
    // Type bits: which terms a mapping must apply. kUnknown_Type asks for them to be computed.
    enum : uint32_t {
        kIdentity_Type = 0,
        kTranslate_Type = 1,
        kScale_Type = 2,
        kAffine_Type = 4,
        kUnknown_Type = 128,
    };

    hsGFixed fMat[9];

    uint32_t ComputeType() const {
        uint32_t type = 0;
        if (fMat[kTransX] != 0 || fMat[kTransY] != 0) type |= kTranslate_Type;
        if (fMat[kScaleX] != 0x10000 || fMat[kScaleY] != 0x10000) type |= kScale_Type;
        if (fMat[kSkewX] != 0 || fMat[kSkewY] != 0) type |= kAffine_Type;
        return type;
    }

    void Reset();
    void SetTranslate(hsGFixed dx, hsGFixed dy);
    void SetScale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py);
    void SetSinCos(hsGFixed cosV, hsGFixed sinV, hsGFixed px, hsGFixed py);
    void SetRotate(hsGFixed degrees, hsGFixed px, hsGFixed py);
    void SetSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py);
    void SetReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1);
    // this = a x b (b applied first); this may be a or b.
    void SetConcat(const hsGMatrix& a, const hsGMatrix& b);

    void PostTranslate(hsGFixed dx, hsGFixed dy);
    void PostScale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py);
    void PostSinCos(hsGFixed cosV, hsGFixed sinV, hsGFixed px, hsGFixed py);
    void PostRotate(hsGFixed degrees, hsGFixed px, hsGFixed py);
    void PostSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py);
    void PostReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1);

    // The type passed decides the formula; source and destination may be the same array.
    void MapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[],
                   uint32_t type = kUnknown_Type) const;
    void MapVectors(int32_t count, const hsGPoint src[], hsGPoint dst[],
                    uint32_t type = kUnknown_Type) const;
    // dst = bounds of the mapped rectangle; false when a skewed mapping turns it inside out
    // partly (its corners do not keep one turning order).
    bool MapRect(const hsGRect& src, hsGRect* dst, uint32_t type = kUnknown_Type) const {
        if (type & kUnknown_Type) type = ComputeType();
        if ((type & kAffine_Type) || fMat[kScaleX] != 0x10000 || fMat[kScaleY] != 0x10000)
            return MapRectScaled(src, dst, type);
        // Unit scales: the products are the coordinates themselves.
        hsGFixed l = hsGAdd(fMat[kTransX], src.left), r = hsGAdd(fMat[kTransX], src.right);
        hsGFixed t = hsGAdd(fMat[kTransY], src.top), b = hsGAdd(fMat[kTransY], src.bottom);
        dst->Set(l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t);
        return true;
    }

    // True and the inverse in dst; false leaves dst as it was.
    bool Invert(hsGMatrix* dst) const;
    // Maps count (0 to 3) source points onto the destination points; false for 4 or more
    // points or a degenerate source, leaving the matrix as it was.
    bool SetPolyToPoly(int32_t count, const hsGPoint src[], const hsGPoint dst[]);
    void SetRectToRect(const hsGRect& src, const hsGRect& dst);

    bool operator==(const hsGMatrix& o) const;

  private:
    // MapRect with a scale or more; type known.
    bool MapRectScaled(const hsGRect& src, hsGRect* dst, uint32_t type) const;
};
