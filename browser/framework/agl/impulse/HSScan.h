// Scan conversion: rectangles (integer and 16.16, frames, hairline frames,
// and rectangles with fractional edges whose border pixels get partial coverage) and filled
// paths (non-zero or even-odd winding, pixel centres sampled) into blitter calls.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/utils/hsGTypes.h"

class hsGBlitter;
class hsGRegion;
class hsPath;
struct hsGEdge;

namespace HSScan {

void FillIRect(int32_t left, int32_t top, int32_t right, int32_t bottom, hsGRegion* clip,
               hsGBlitter* blitter);
void FillRect(const hsGRect& r, bool onePixel, hsGRegion* clip, hsGBlitter* blitter);
void FrameRect(const hsGRect& r, hsGFixed wx, hsGFixed wy, hsGRegion* clip, hsGBlitter* blitter);
void FrameHairRect(const hsGRect& r, hsGRegion* clip, hsGBlitter* blitter);
void AntiFillRect(const hsGRect& r, hsGRegion* clip, hsGBlitter* coverage, hsGBlitter* opaque);

// A null path or blitter throws (kNqExceptionType, kAglErrBadState).
void FillPath(const hsPath& path, hsGRegion* clip, hsGBlitter* blitter, bool notify);
void FillQuad(const hsGPoint pts[4], hsGRegion* clip, hsGBlitter* blitter, bool notify);
bool IsTooBig(const hsGIRect& r);

// Anti-aliased fills by 4 x 4 supersampling: partial coverage through coverage, full coverage
// through opaque. Outlines beyond IsTooBig are filled aliased through opaque.
void AntiFillPath(const hsPath& path, hsGRegion* clip, hsGBlitter* coverage, hsGBlitter* opaque);
void AntiFillQuad(const hsGPoint pts[4], hsGRegion* clip, hsGBlitter* coverage, hsGBlitter* opaque);

// Hairlines: one pixel wide whatever the matrix; the anti-aliased form weights two pixels per
// step. Curves of a path are walked in line pieces.
void HairLine(const hsGPoint& p0, const hsGPoint& p1, hsGRegion* clip, hsGBlitter* blitter);
void AntiHairLine(const hsGPoint& p0, const hsGPoint& p1, hsGRegion* clip, hsGBlitter* blitter);
void HairPath(const hsPath& path, hsGRegion* clip, hsGBlitter* blitter, bool anti);
// Moves *pt towards anchor onto the rectangle; false when the line misses it.
bool ClipLineEnd(const hsGPoint& anchor, const hsGRect& r, hsGPoint* pt);

hsGEdge* SortEdges(int32_t count, hsGEdge* edges);
void EdgeRowRange(const hsGEdge* list, int32_t* first, int32_t* end);
void WalkEdges(hsGEdge* list, bool nonZero, hsGRegion* clip, hsGBlitter* blitter);

// The bounds of every point a walk of the path meets: its stored points, and the origin when its
// first segment has no move before it (the walk then starts at the origin).
void WalkBounds(const hsPath& path, hsGRect* out);

// The pixel rectangle of a 16.16 rectangle, each edge rounded ((v + 0x8000) >> 16).
inline hsGIRect Round(const hsGRect& r) {
    return hsGIRect{hsGClampCoord((int64_t(r.left) + 0x8000) >> 16), hsGClampCoord((int64_t(r.top) + 0x8000) >> 16),
                    hsGClampCoord((int64_t(r.right) + 0x8000) >> 16),
                    hsGClampCoord((int64_t(r.bottom) + 0x8000) >> 16)};
}

} // namespace HSScan
