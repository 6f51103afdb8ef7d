// Filled paths and convex quadrilaterals into rows of a blitter.
#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGEdge.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/hsGCurve.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr hsGFixed kMaxLinePixels = 511 << 16;
constexpr int32_t kStackEdges = 16;

int32_t round_px(hsGFixed v) {
    return hsGClampCoord((int64_t(v) + 0x8000) >> 16);
}

// dx / dy in 16.16, rounded and saturated as nq_math_fixed_div does, with both differences in
// 64 bits so that points further apart than the 16.16 range keep their slope (dy > 0).
hsGFixed side_slope(int64_t dx, int64_t dy) {
    uint64_t ua = uint64_t(dx < 0 ? -dx : dx), ub = uint64_t(dy);
    uint64_t mag = ((ua << 16) + ub / 2) / ub;
    if (mag > 0x7FFFFFFF) mag = 0x7FFFFFFF;
    return dx < 0 ? -hsGFixed(mag) : hsGFixed(mag);
}

int32_t bit_count(uint32_t v) {
    int32_t n = 0;
    while (v) {
        n++;
        v >>= 1;
    }
    return n;
}

// The clip in force for a fill: null (none), or the region with its bounds as the culling
// rectangle.
struct FillClip {
    hsGRegion* region = nullptr;
    hsGIRect rect = {0, 0, 0, 0};
    const hsGIRect* cull() const { return region ? &rect : nullptr; }
};

// Decides the clip and the drawn bounds; false when nothing can be drawn.
bool setup_clip(const hsGIRect& bounds, hsGRegion* clip, hsGBlitter* blitter, bool notify,
                FillClip* out) {
    hsGIRect b = bounds;
    if (clip) {
        if (clip->IsEmpty()) return false;
        if (clip->IsRect() && clip->Bounds().Contains(b)) {
            clip = nullptr;
        } else {
            if (!b.Intersect(clip->Bounds())) return false;
            out->region = clip;
            out->rect = clip->Bounds();
        }
    }
    if (notify) blitter->BeginBounds(b);
    return true;
}

// Where the spans of a fill go: the blitter's row operation, or, for a blitter of one solid
// colour, straight into its device's rows.
struct BlitterRows {
    hsGBlitter* blitter;
    void operator()(int32_t y, int32_t x, int32_t w) const { blitter->BlitH(y, x, w); }
};
struct SolidRows16 {
    uint8_t* pixels;
    intptr_t rowBytes;
    uint16_t value;
    void operator()(int32_t y, int32_t x, int32_t w) const {
        hsGFill16(reinterpret_cast<uint16_t*>(pixels + y * rowBytes) + x, w, value);
    }
};
struct SolidRows32 {
    uint8_t* pixels;
    intptr_t rowBytes;
    uint32_t value;
    void operator()(int32_t y, int32_t x, int32_t w) const {
        hsGFill32(reinterpret_cast<uint32_t*>(pixels + y * rowBytes) + x, w, value);
    }
};

// Calls f with the row sink for the blitter.
template <typename F> void with_rows(hsGBlitter* blitter, F f) {
    uint32_t value = 0;
    const hsGBitmap* solid = blitter->GetSolidColor(&value);
    if (solid && solid->Pixels() && solid->BitsPerPixel() == 16)
        f(SolidRows16{solid->Pixels(), solid->RowBytes(), uint16_t(value)});
    else if (solid && solid->Pixels() && solid->BitsPerPixel() == 32)
        f(SolidRows32{solid->Pixels(), solid->RowBytes(), value});
    else
        f(BlitterRows{blitter});
}

// Emits [x0, x1) on row y through the clip's rectangle or spans.
template <typename Rows>
void emit_clipped(int32_t y, int32_t x0, int32_t x1, const FillClip& c, const Rows& rows) {
    if (y < c.rect.top || y >= c.rect.bottom) return;
    if (c.region->IsRect()) {
        if (x0 < c.rect.left) x0 = c.rect.left;
        if (x1 > c.rect.right) x1 = c.rect.right;
        if (x0 < x1) rows(y, x0, x1 - x0);
        return;
    }
    hsGRegionRowSpans(*c.region, y, x0, x1, [&](int32_t l, int32_t r) { rows(y, l, r - l); });
}

// Emits [x0, x1) on row y through the clip.
template <typename Rows>
inline void emit(int32_t y, int32_t x0, int32_t x1, const FillClip& c, const Rows& rows) {
    if (c.region) {
        emit_clipped(y, x0, x1, c, rows);
        return;
    }
    x0 = hsGClampCoord(x0);
    x1 = hsGClampCoord(x1);
    if (x0 < x1) rows(y, x0, x1 - x0);
}

class EdgeBuilder {
  public:
    EdgeBuilder(hsGEdge* edges, const hsGIRect* cull) : fEdges(edges), fCull(cull) {
        if (cull) {
            fTop = (int64_t(cull->top) - 1) << 16;
            fBottom = (int64_t(cull->bottom) + 1) << 16;
            fLeft = (int64_t(cull->left) - 1) << 16;
            fRight = (int64_t(cull->right) + 1) << 16;
        }
    }
    int32_t Count() const { return fCount; }

    void Line(const hsGPoint& a, const hsGPoint& b) {
        int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        if (dx < 0) dx = -dx;
        if (dy < 0) dy = -dy;
        hsGEdge* e = &fEdges[fCount];
        if (dx <= kMaxLinePixels && dy <= kMaxLinePixels) {
            e->fCurveCount = 0; // a line edge
            if (e->SetLine(a.x, a.y, b.x, b.y, 1, fCull)) fCount++;
            return;
        }
        int64_t m = dx > dy ? dx : dy;
        e->SetLongLine(a, b, 1 + bit_count(uint32_t(m >> 26)));
        if (e->NextLine(fCull)) fCount++;
    }

    void Quad(const hsGPoint p[3]) {
        if (fCull) {
            if (AllY(p, 3, true) || AllY(p, 3, false)) return;
            if (AllX(p, 3)) {
                Line(p[0], p[2]);
                return;
            }
        }
        hsGPoint cut[5] = {p[0]};
        int pieces = 1;
        if (hsGCurve::ChopQuadAtYExtrema(p, cut + 1)) {
            cut[4] = p[2];
            pieces = 2;
        } else {
            cut[1] = p[1];
            cut[2] = p[2];
        }
        for (int i = 0; i < pieces; i++) {
            hsGEdge* e = &fEdges[fCount];
            e->SetQuad(cut + 2 * i);
            if (e->NextLine(fCull)) fCount++;
        }
    }

    void Cubic(const hsGPoint p[4]) {
        if (fCull) {
            if (AllY(p, 4, true) || AllY(p, 4, false)) return;
            if (AllX(p, 4)) {
                Line(p[0], p[3]);
                return;
            }
        }
        hsGPoint cut[10] = {p[0]};
        int n = hsGCurve::ChopCubicAtYExtrema(p, cut + 1);
        if (n == 0) {
            cut[1] = p[1];
            cut[2] = p[2];
        }
        cut[3 * n + 3] = p[3];
        for (int i = 0; i <= n; i++) {
            hsGEdge* e = &fEdges[fCount];
            e->SetCubic(cut + 3 * i);
            if (e->NextLine(fCull)) fCount++;
        }
    }

  private:
    bool AllY(const hsGPoint* p, int n, bool above) const {
        for (int i = 0; i < n; i++)
            if (above ? p[i].y > fTop : p[i].y < fBottom) return false;
        return true;
    }
    bool AllX(const hsGPoint* p, int n) const {
        bool left = true, right = true;
        for (int i = 0; i < n; i++) {
            if (p[i].x > fLeft) left = false;
            if (p[i].x < fRight) right = false;
        }
        return left || right;
    }
    hsGEdge* fEdges;
    const hsGIRect* fCull;
    int32_t fCount = 0;
    int64_t fTop = 0, fBottom = 0, fLeft = 0, fRight = 0;
};

bool edge_less(const hsGEdge* a, const hsGEdge* b) {
    return a->fFirstRow < b->fFirstRow || (a->fFirstRow == b->fFirstRow && a->fX < b->fX);
}

void sift_down(hsGEdge** h, int32_t root, int32_t n) {
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && edge_less(h[child], h[child + 1])) child++;
        if (!edge_less(h[root], h[child])) return;
        hsGEdge* t = h[root];
        h[root] = h[child];
        h[child] = t;
        root = child;
    }
}

} // namespace

hsGEdge* HSScan::SortEdges(int32_t count, hsGEdge* edges) {
    if (count <= 0) return nullptr;
    hsGEdge* stack[20];
    NqAutoTempBuffer temp;
    hsGEdge** h = stack;
    if (count > 20) {
        temp.Set(NqTempAlloc(int32_t(sizeof(hsGEdge*)) * count, kNqMemSeverityFatal));
        h = static_cast<hsGEdge**>(temp.get());
    }
    for (int32_t i = 0; i < count; i++)
        h[i] = &edges[i];
    for (int32_t i = count / 2 - 1; i >= 0; i--)
        sift_down(h, i, count);
    for (int32_t end = count - 1; end > 0; end--) {
        hsGEdge* t = h[0];
        h[0] = h[end];
        h[end] = t;
        sift_down(h, 0, end);
    }
    for (int32_t i = 0; i + 1 < count; i++)
        h[i]->fNext = h[i + 1];
    h[count - 1]->fNext = nullptr;
    return h[0];
}

void HSScan::EdgeRowRange(const hsGEdge* list, int32_t* first, int32_t* end) {
    int32_t f = INT32_MAX, e = INT32_MIN;
    for (const hsGEdge* p = list; p; p = p->fNext) {
        if (p->fFirstRow < f) f = p->fFirstRow;
        int32_t last = p->fFirstRow + p->fRowCount;
        if (p->fCurveCount != 0) {
            int32_t c = int32_t((int64_t(p->fEndY) + 0x8000) >> 16);
            if (c > last) last = c;
        }
        if (last > e) e = last;
    }
    *first = f;
    *end = e > kAglCoordMax + 1 ? kAglCoordMax + 1 : e;
}

namespace {

// Merges two lists ordered by x; on equal x the edges of a come first.
hsGEdge* merge_by_x(hsGEdge* a, hsGEdge* b) {
    hsGEdge* head = nullptr;
    hsGEdge** tail = &head;
    while (a && b) {
        if (a->fX <= b->fX) {
            *tail = a;
            a = a->fNext;
        } else {
            *tail = b;
            b = b->fNext;
        }
        tail = &(*tail)->fNext;
    }
    *tail = a ? a : b;
    return head;
}

// Orders a list by x, keeping the order of edges with equal x.
hsGEdge* sort_by_x(hsGEdge* list) {
    if (!list || !list->fNext) return list;
    hsGEdge* slow = list;
    for (hsGEdge* fast = list->fNext; fast && fast->fNext; fast = fast->fNext->fNext)
        slow = slow->fNext;
    hsGEdge* second = slow->fNext;
    slow->fNext = nullptr;
    return merge_by_x(sort_by_x(list), sort_by_x(second));
}

template <typename Rows>
void walk(hsGEdge* list, bool nonZero, const FillClip& c, const Rows& rows) {
    int32_t mask = nonZero ? -1 : 1;
    int32_t y, endRow;
    HSScan::EdgeRowRange(list, &y, &endRow);
    if (c.region && endRow > c.rect.bottom) endRow = c.rect.bottom;
    hsGEdge* pending = list;   // sorted by first row, then x
    hsGEdge* active = nullptr; // sorted by x
    while (y < endRow && (active || pending)) {
        if (!active && pending->fFirstRow > y) y = pending->fFirstRow;
        if (y >= endRow) break;
        // Edges starting on this row join the active list in x order, by one merge.
        if (pending && pending->fFirstRow <= y) {
            hsGEdge* starting = pending;
            hsGEdge* last = pending;
            bool sorted = true; // pending edges of one row come in x order
            while (last->fNext && last->fNext->fFirstRow <= y) {
                if (last->fNext->fX < last->fX) sorted = false;
                last = last->fNext;
            }
            pending = last->fNext;
            last->fNext = nullptr;
            active = merge_by_x(active, sorted ? starting : sort_by_x(starting));
        }
        int32_t w = 0, x0 = 0;
        bool unordered = false;
        hsGFixed lastX = INT32_MIN;
        for (hsGEdge** at = &active; *at;) {
            hsGEdge* e = *at;
            if (!(w & mask)) x0 = e->fX >> 16;
            w += e->fWinding;
            if (!(w & mask)) {
                int32_t x1 = e->fX >> 16;
                if (x0 < x1) emit(y, x0, x1, c, rows);
            }
            // The step saturates: an edge at the end of the 16.16 range must not wrap round
            // to the other side (its spans are cut to the coordinate range anyway).
            if (__builtin_add_overflow(e->fX, e->fDX, &e->fX))
                e->fX = e->fDX > 0 ? INT32_MAX : INT32_MIN;
            e->fRowCount--;
            if (e->fRowCount <= 0) {
                bool more = e->fCurveCount != 0 && e->NextLine(c.cull());
                if (!more) {
                    *at = e->fNext;
                    continue;
                }
                if (e->fFirstRow > y + 1) {
                    // A later piece: back to the pending list in order.
                    *at = e->fNext;
                    hsGEdge** p = &pending;
                    while (*p && !edge_less(e, *p))
                        p = &(*p)->fNext;
                    e->fNext = *p;
                    *p = e;
                    continue;
                }
            }
            if (e->fX < lastX) unordered = true;
            lastX = e->fX;
            at = &e->fNext;
        }
        if (unordered) {
            // Back in x order; a merge sort, so that thousands of crossing edges cost
            // n log n a row, not n squared.
            active = sort_by_x(active);
        }
        y++;
    }
}

} // namespace

void HSScan::WalkEdges(hsGEdge* list, bool nonZero, hsGRegion* clip, hsGBlitter* blitter) {
    if (!list) return;
    FillClip c;
    if (clip) {
        if (clip->IsEmpty()) return;
        c.region = clip;
        c.rect = clip->Bounds();
    }
    with_rows(blitter, [&](const auto& rows) { walk(list, nonZero, c, rows); });
}

namespace {

// Builds the path's edges into the slots and walks them.
void fill_edges(const hsPath& path, const FillClip& c, hsGEdge* edges, hsGBlitter* blitter) {
    EdgeBuilder builder(edges, c.cull());
    hsPath::Iter it(path, true);
    hsGPoint pts[4];
    hsPath::Verb v;
    while ((v = it.Next(pts)) != hsPath::kDone_Verb) {
        if (v == hsPath::kLine_Verb)
            builder.Line(pts[0], pts[1]);
        else if (v == hsPath::kQuad_Verb)
            builder.Quad(pts);
        else if (v == hsPath::kCubic_Verb)
            builder.Cubic(pts);
    }
    if (builder.Count() == 0) return;
    hsGEdge* list = HSScan::SortEdges(builder.Count(), edges);
    HSScan::WalkEdges(list, !(path.Flags() & 1), c.region, blitter);
}

} // namespace

void HSScan::WalkBounds(const hsPath& path, hsGRect* out) {
    path.ComputeBounds(out, false);
    if (path.IsEmpty() || path.CountVerbs() == 0 || path.Verbs()[0] == hsPath::kMove_Verb) return;
    if (out->left > 0) out->left = 0;
    if (out->top > 0) out->top = 0;
    if (out->right < 0) out->right = 0;
    if (out->bottom < 0) out->bottom = 0;
}

void HSScan::FillPath(const hsPath& path, hsGRegion* clip, hsGBlitter* blitter, bool notify) {
    if (!blitter) hsGThrowBadState();
    if (path.IsEmpty()) return;
    if (clip && clip->IsEmpty()) return;
    FillClip c;
    if (clip || notify) {
        hsGRect b;
        WalkBounds(path, &b);
        hsGIRect ib = {round_px(b.left), round_px(b.top), round_px(b.right), round_px(b.bottom)};
        if (!setup_clip(ib, clip, blitter, notify, &c)) return;
    }
    // Edge slots: 1 per line, 2 per quadratic, 3 per cubic, contours closed. No verb needs more
    // than 3 (a move at most its contour's closing line), so a short path's edges fit a stack
    // array without counting; longer paths are counted and take temporary memory.
    if (int64_t(path.CountVerbs()) * 3 <= kStackEdges) {
        hsGEdge edges[kStackEdges];
        fill_edges(path, c, edges, blitter);
        return;
    }
    int64_t slots = 0;
    {
        hsPath::Iter it(path, true);
        hsGPoint pts[4];
        hsPath::Verb v;
        while ((v = it.Next(pts)) != hsPath::kDone_Verb)
            slots += v == hsPath::kLine_Verb    ? 1
                     : v == hsPath::kQuad_Verb  ? 2
                     : v == hsPath::kCubic_Verb ? 3
                                                : 0;
    }
    if (slots == 0) return;
    if (slots * int64_t(sizeof(hsGEdge)) > INT32_MAX) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
    NqAutoTempBuffer temp(
        NqTempAlloc(int32_t(slots * int64_t(sizeof(hsGEdge))), kNqMemSeverityFatal));
    fill_edges(path, c, static_cast<hsGEdge*>(temp.get()), blitter);
}

void HSScan::FillQuad(const hsGPoint pts[4], hsGRegion* clip, hsGBlitter* blitter, bool notify) {
    if (!blitter) hsGThrowBadState();
    if (clip && clip->IsEmpty()) return;
    FillClip c;
    if (clip || notify) {
        hsGRect b;
        b.SetBounds(pts, 4);
        hsGIRect ib = {round_px(b.left), round_px(b.top), round_px(b.right), round_px(b.bottom)};
        if (!setup_clip(ib, clip, blitter, notify, &c)) return;
    }
    struct Side {
        int64_t x;
        hsGFixed dx;
        int32_t first, count;
    };
    Side s[4];
    int32_t n = 0;
    for (int i = 0; i < 4; i++) {
        hsGPoint a = pts[i], b = pts[(i + 1) & 3];
        int32_t ra = round_px(a.y), rb = round_px(b.y);
        if (ra == rb) continue;
        if (rb < ra) {
            hsGPoint t = a;
            a = b;
            b = t;
            int32_t r = ra;
            ra = rb;
            rb = r;
        }
        hsGFixed dx = side_slope(int64_t(b.x) - a.x, int64_t(b.y) - a.y);
        int64_t x = int64_t(a.x) + ((((int64_t(ra) << 16) + 0x8000 - a.y) * dx) >> 16) + 0x8000;
        Side e = {x, dx, ra, rb - ra};
        if (c.region) {
            if (e.first < c.rect.top) {
                int32_t skip = c.rect.top - e.first;
                if (skip >= e.count) continue;
                e.x += int64_t(dx) * skip;
                e.first += skip;
                e.count -= skip;
            }
            if (e.first + e.count > c.rect.bottom) e.count = c.rect.bottom - e.first;
            if (e.count <= 0) continue;
        }
        s[n++] = e;
    }
    if (n < 2) return;
    for (int i = 0; i < n; i++)
        for (int j = 0; j + 1 < n - i; j++)
            if (s[j].first > s[j + 1].first) {
                Side t = s[j];
                s[j] = s[j + 1];
                s[j + 1] = t;
            }
    int li = 0, ri = 1;
    if (s[1].x < s[0].x || (s[1].x == s[0].x && s[1].dx < s[0].dx)) {
        li = 1;
        ri = 0;
    }
    // The chains: each record followed by the one that continues it (-1 none).
    int next[4] = {-1, -1, -1, -1};
    if (n == 4) {
        int big = s[2].dx > s[3].dx ? 2 : 3, small = big == 2 ? 3 : 2;
        next[li] = big;
        next[ri] = small;
    } else if (n == 3) {
        int shorter = s[li].count < s[ri].count ? li : ri;
        next[shorter] = 2;
    }
    Side L = s[li], R = s[ri];
    int lcur = li, rcur = ri;
    // Both chains at one row: a chain whose record is used up takes its next one, and a record
    // that starts above the row is stepped down to it. A convex quadrilateral's chains meet
    // row for row; any other shape is cut to the rows both sides cover, so that no span is
    // ever drawn on a row its sides do not reach.
    int32_t y = L.first > R.first ? L.first : R.first;
    auto meet = [&]() {
        for (;;) {
            if (L.count <= 0) {
                if (next[lcur] < 0) return false;
                lcur = next[lcur];
                L = s[lcur];
            }
            if (R.count <= 0) {
                if (next[rcur] < 0) return false;
                rcur = next[rcur];
                R = s[rcur];
            }
            if (L.first > y) y = L.first;
            if (R.first > y) y = R.first;
            Side* both[2] = {&L, &R};
            for (Side* e : both)
                if (e->first < y) {
                    int32_t skip = y - e->first;
                    e->x += int64_t(e->dx) * (skip < e->count ? skip : e->count);
                    e->first = y;
                    e->count -= skip;
                }
            if (L.count > 0 && R.count > 0) return true;
        }
    };
    while (meet()) {
        int32_t rows = L.count < R.count ? L.count : R.count;
        for (int32_t k = 0; k < rows; k++, y++) {
            int32_t x0 = int32_t(L.x >> 16), x1 = int32_t(R.x >> 16);
            if (x0 < x1) emit(y, x0, x1, c, BlitterRows{blitter});
            L.x += L.dx;
            R.x += R.dx;
        }
        L.count -= rows;
        R.count -= rows;
        L.first += rows;
        R.first += rows;
    }
}
