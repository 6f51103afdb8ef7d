// The toolkit's geometry: rectangles with placement of content in a box, points, the matrix
// face of hsGMatrix, and a path holder that makes its hsPath on first use.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/agl/utils/hsGTypes.h"

class hsPath;

struct NqRect {
    enum : int32_t { kLeft_Align = 0, kCenter_Align = 1, kRight_Align = 2 };
    enum : int32_t { kFill_Mode = 1, kFit_Mode = 2 };
    int32_t left, top, right, bottom;

    bool isEmpty() const { return left >= right || top >= bottom; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    void set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // False and unchanged when the two do not overlap with positive area.
    bool intersect(const NqRect& o) { return intersect(o.left, o.top, o.right, o.bottom); }
    bool intersect(int32_t l, int32_t t, int32_t r, int32_t b);
    // An empty other leaves the rectangle as it is.
    void join(const NqRect& o) { join(o.left, o.top, o.right, o.bottom); }
    void join(int32_t l, int32_t t, int32_t r, int32_t b);
    void setBounds(const hsGPoint points[], int32_t count);
    void setBounds(const hsGPoint& p0, const hsGPoint& p1);
    void toQuad(hsGPoint out[4]) const;
    static void round(const NqRect& fixed, NqRect* out);
    static int32_t alignOffset(int32_t length, int32_t available, int32_t align);
    // Content of width x height in the box: mode 1 fills it, mode 2 fits the content keeping its
    // proportions; then align bits 0-1 place it across and bits 2-3 down.
    static void place(NqRect* out, int32_t width, int32_t height, const NqRect& box, int32_t mode,
                      int32_t align);
};

struct NqPoint {
    hsGFixed x, y;
    hsGFixed length() const;
    // False (unchanged) for a length of 0 or less.
    bool normalize();
    bool normalize(hsGFixed nx, hsGFixed ny) {
        x = nx;
        y = ny;
        return normalize();
    }
};

struct NqMatrix : hsGMatrix {
    NqMatrix() { Reset(); }
    void reset() { Reset(); }
    void setTranslate(hsGFixed dx, hsGFixed dy) { SetTranslate(dx, dy); }
    void setScale(hsGFixed sx, hsGFixed sy) { SetScale(sx, sy, 0, 0); }
    void setRotate(hsGFixed degrees, hsGFixed px, hsGFixed py) { SetRotate(degrees, px, py); }
    void setSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py) { SetSkew(kx, ky, px, py); }
    void setReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1) {
        SetReflect(x0, y0, x1, y1);
    }
    void setRectToRect(const hsGRect& src, const hsGRect& dst) { SetRectToRect(src, dst); }
    void setConcat(const hsGMatrix& a, const hsGMatrix& b) { SetConcat(a, b); }
    void postTranslate(hsGFixed dx, hsGFixed dy) { PostTranslate(dx, dy); }
    // The translation concatenated before the receiver's mapping result: SetConcat(t, this).
    void postTranslateAffine(hsGFixed dx, hsGFixed dy);
    void postScale(hsGFixed sx, hsGFixed sy) { PostScale(sx, sy, 0, 0); }
    void postRotate(hsGFixed degrees, hsGFixed px, hsGFixed py) { PostRotate(degrees, px, py); }
    void postSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py) { PostSkew(kx, ky, px, py); }
    void postReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1) {
        PostReflect(x0, y0, x1, y1);
    }
    bool invert(NqMatrix* out) const { return Invert(out); }
    bool mapRect(const hsGRect& src, hsGRect* dst) const { return MapRect(src, dst); }
    void mapPoints(const hsGPoint src[], hsGPoint dst[], int32_t count) const {
        MapPoints(count, src, dst);
    }
    void mapVectors(const hsGPoint src[], hsGPoint dst[], int32_t count) const {
        MapVectors(count, src, dst);
    }
    // {scale x, skew y, skew x, scale y, translate x, translate y}.
    void setAffine(const hsGFixed v[6]);
    void getAffine(hsGFixed v[6]) const;
};

class NqPath {
  public:
    NqPath() = default;
    ~NqPath();
    NqPath(const NqPath& other);
    NqPath& operator=(const NqPath& other);
    NqPath& operator=(const hsPath& other);

    void reset();
    bool isEmpty() const;
    bool getBounds(hsGRect* out, bool exact) const;
    const hsPath* path() const { return fPath; }

    void moveTo(hsGFixed x, hsGFixed y);
    void lineTo(hsGFixed x, hsGFixed y);
    void polyline(const hsGPoint points[], int32_t count);
    void quadTo(const hsGPoint& c, const hsGPoint& end);
    void cubicTo(const hsGPoint& c1, const hsGPoint& c2, const hsGPoint& end);
    void close();
    void addRect(const hsGRect& r, bool ccw = false);
    void addOval(const hsGRect& r);
    void addCircle(hsGFixed cx, hsGFixed cy, hsGFixed r);
    void addRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry);
    void addArc(const hsGRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre);
    void addPoly(const hsGPoint points[], int32_t count, bool close);
    void addPath(const NqPath& other);
    void offset(hsGFixed dx, hsGFixed dy);
    void transform(const hsGMatrix& m);

  private:
    hsPath* make();
    hsPath* fPath = nullptr;
};
