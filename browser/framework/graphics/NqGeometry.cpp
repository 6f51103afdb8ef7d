// The toolkit's geometry types.
#include "browser/framework/graphics/NqGeometry.h"

#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/agl/utils/path/hsPath.h"

bool NqRect::intersect(int32_t l, int32_t t, int32_t r, int32_t b) {
    int32_t nl = l > left ? l : left, nt = t > top ? t : top;
    int32_t nr = r < right ? r : right, nb = b < bottom ? b : bottom;
    if (nl >= nr || nt >= nb) return false;
    set(nl, nt, nr, nb);
    return true;
}

void NqRect::join(int32_t l, int32_t t, int32_t r, int32_t b) {
    if (l >= r || t >= b) return;
    if (l < left) left = l;
    if (t < top) top = t;
    if (r > right) right = r;
    if (b > bottom) bottom = b;
}

void NqRect::setBounds(const hsGPoint points[], int32_t count) {
    if (count <= 0) return;
    set(points[0].x, points[0].y, points[0].x, points[0].y);
    for (int32_t i = 1; i < count; i++) {
        if (points[i].x < left) left = points[i].x;
        if (points[i].x > right) right = points[i].x;
        if (points[i].y < top) top = points[i].y;
        if (points[i].y > bottom) bottom = points[i].y;
    }
}

void NqRect::setBounds(const hsGPoint& p0, const hsGPoint& p1) {
    hsGPoint p[2] = {p0, p1};
    setBounds(p, 2);
}

void NqRect::toQuad(hsGPoint out[4]) const {
    out[0] = {left, top};
    out[1] = {right, top};
    out[2] = {right, bottom};
    out[3] = {left, bottom};
}

void NqRect::round(const NqRect& f, NqRect* out) {
    out->set((f.left + 0x8000) >> 16, (f.top + 0x8000) >> 16, (f.right + 0x8000) >> 16,
             (f.bottom + 0x8000) >> 16);
}

int32_t NqRect::alignOffset(int32_t length, int32_t available, int32_t align) {
    if (align == kLeft_Align) return 0;
    if (align == kCenter_Align) return (available - length) / 2;
    return available - length; // kRight_Align, and any invalid value
}

void NqRect::place(NqRect* out, int32_t width, int32_t height, const NqRect& box, int32_t mode,
                   int32_t align) {
    int32_t w = box.width(), h = box.height();
    if (mode == kFill_Mode) {
        *out = box;
        return;
    }
    if (mode == kFit_Mode) {
        int64_t a = int64_t(w) * height, b = int64_t(h) * width;
        if (a < b) {
            height = width ? int32_t(a / width) : 0;
            width = w;
        } else {
            width = height ? int32_t(b / height) : 0;
            height = h;
        }
    }
    out->left = box.left + alignOffset(width, w, align & 3);
    out->top = box.top + alignOffset(height, h, (align >> 2) & 3);
    out->right = out->left + width;
    out->bottom = out->top + height;
}

hsGFixed NqPoint::length() const {
    return nq_math_fixed_length(x, y);
}

bool NqPoint::normalize() {
    hsGFixed len = length();
    if (len <= 0) return false;
    x = nq_math_fixed_div(x, len);
    y = nq_math_fixed_div(y, len);
    return true;
}

void NqMatrix::postTranslateAffine(hsGFixed dx, hsGFixed dy) {
    hsGMatrix t;
    t.SetTranslate(dx, dy);
    SetConcat(t, *this);
    fMat[kPersp0] = 0;
    fMat[kPersp1] = 0;
    fMat[kPersp2] = kFractOne;
}

void NqMatrix::setAffine(const hsGFixed v[6]) {
    Reset();
    fMat[kScaleX] = v[0];
    fMat[kSkewY] = v[1];
    fMat[kSkewX] = v[2];
    fMat[kScaleY] = v[3];
    fMat[kTransX] = v[4];
    fMat[kTransY] = v[5];
}

void NqMatrix::getAffine(hsGFixed v[6]) const {
    v[0] = fMat[kScaleX];
    v[1] = fMat[kSkewY];
    v[2] = fMat[kSkewX];
    v[3] = fMat[kScaleY];
    v[4] = fMat[kTransX];
    v[5] = fMat[kTransY];
}

NqPath::~NqPath() {
    delete fPath;
}

NqPath::NqPath(const NqPath& other) : fPath(other.fPath ? new hsPath(*other.fPath) : nullptr) {}

NqPath& NqPath::operator=(const NqPath& other) {
    if (this == &other) return *this;
    hsPath* copy = other.fPath ? new hsPath(*other.fPath) : nullptr;
    delete fPath;
    fPath = copy;
    return *this;
}

NqPath& NqPath::operator=(const hsPath& other) {
    hsPath* copy = new hsPath(other);
    delete fPath;
    fPath = copy;
    return *this;
}

hsPath* NqPath::make() {
    if (!fPath) fPath = new hsPath();
    return fPath;
}

void NqPath::reset() {
    delete fPath;
    fPath = nullptr;
}

bool NqPath::isEmpty() const {
    return !fPath || fPath->IsEmpty();
}

bool NqPath::getBounds(hsGRect* out, bool exact) const {
    if (isEmpty()) return false;
    fPath->ComputeBounds(out, exact);
    return true;
}

void NqPath::moveTo(hsGFixed x, hsGFixed y) {
    make()->MoveTo(x, y);
}
void NqPath::lineTo(hsGFixed x, hsGFixed y) {
    make()->LineTo(x, y);
}
void NqPath::polyline(const hsGPoint points[], int32_t count) {
    make()->Polyline(count, points);
}
void NqPath::quadTo(const hsGPoint& c, const hsGPoint& e) {
    make()->QuadTo(c.x, c.y, e.x, e.y);
}
void NqPath::cubicTo(const hsGPoint& c1, const hsGPoint& c2, const hsGPoint& e) {
    make()->CubicTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
}
void NqPath::close() {
    make()->Close();
}
void NqPath::addRect(const hsGRect& r, bool ccw) {
    make()->AddRect(r, ccw);
}
void NqPath::addOval(const hsGRect& r) {
    make()->AddOval(r);
}
void NqPath::addCircle(hsGFixed cx, hsGFixed cy, hsGFixed r) {
    make()->AddCircle(cx, cy, r);
}
void NqPath::addRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry) {
    make()->AddRoundRect(r, rx, ry);
}
void NqPath::addArc(const hsGRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre) {
    make()->AddArc(oval, start, sweep, throughCentre);
}
void NqPath::addPoly(const hsGPoint points[], int32_t count, bool close) {
    if (count > 0) make()->AddPoly(count, points, close);
}
void NqPath::addPath(const NqPath& other) {
    if (other.fPath) make()->AddPath(*other.fPath);
}
void NqPath::offset(hsGFixed dx, hsGFixed dy) {
    if (fPath) fPath->Offset(dx, dy);
}
void NqPath::transform(const hsGMatrix& m) {
    if (fPath) fPath->Transform(&m);
}
