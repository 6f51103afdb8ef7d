// Anti-aliased and one-bit shapes rendered into Java byte masks by FreeType's rasterisers: Java
// outlines, ellipses and round rectangles, filled or stroked. The mask's origin comes from the
// target object; FreeType's y axis points up, the mask's rows go down.
#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

enum TargetWord : u32 { kOriginX = 1, kOriginY = 2 };
enum OutlineWord : u32 {
    kContours = 3,
    kPoints = 4,
    kXY = 6,
    kTags = 7,
    kEnds = 8,
    kFlags = 9,
};
constexpr float kKappa = 0.5522847f;
constexpr float kNear = (1 - kKappa) / 2, kFar = (1 + kKappa) / 2;

u32* fields(u32 object) {
    return native_fields(native_object(object));
}

void raise(const char* cls, const char* message) {
    vm_throwByClassName(nullptr, cls, "%s", message);
}

// The mask and how it is rendered into.
struct Mask {
    u32 array;
    s32 offset, pitch, rows, grey_levels, pixel_mode, raster_flags;
};

Mask mask_at(const u32* p) {
    return {p[0], s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4]), s32(p[5]), s32(p[6])};
}

// Whether the mask's rows lie inside its byte[]; raises otherwise.
bool mask_ok(const Mask& m) {
    if (!m.array) {
        raise("java/lang/NullPointerException", "mask");
        return false;
    }
    s64 length = handle_array_length(native_object(m.array));
    if (m.offset < 0 || m.pitch <= 0 || m.rows < 0 ||
        s64(m.offset) + s64(m.pitch) * m.rows > length) {
        raise("java/lang/ArrayIndexOutOfBoundsException", "mask outside its array");
        return false;
    }
    return true;
}

struct Origin {
    s32 x, y;
};

Origin origin_of(u32 target) {
    const u32* f = fields(target);
    return {s32(f[kOriginX]), s32(f[kOriginY])};
}

void to_mask(FT_Vector* v, u32 n, Origin o, s32 rows) {
    for (u32 i = 0; i < n; i++) {
        v[i].x = v[i].x - FT_Pos(o.x) * 64;
        v[i].y = (FT_Pos(rows) + o.y) * 64 - v[i].y;
    }
}

void render(u32 library, FT_Outline* outline, const Mask& m) {
    FT_Bitmap target{};
    target.rows = u32(m.rows);
    target.width = u32(m.raster_flags & FT_RASTER_FLAG_AA ? m.pitch : m.pitch * 8);
    target.pitch = m.pitch;
    target.buffer = native_fields<u8>(native_object(m.array)) + m.offset;
    target.num_grays = u16(m.grey_levels);
    target.pixel_mode = u8(m.pixel_mode);
    FT_Raster_Params params{};
    params.target = &target;
    params.source = outline;
    params.flags = m.raster_flags;
    lock_acquire(&ft_lock);
    FT_Outline_Render(word_ptr<FT_LibraryRec_>(library), outline, &params);
    lock_release(&ft_lock);
}

// An outline built here: at most the round rectangle's 17 points.
struct Shape {
    FT_Vector points[17];
    char tags[17];
    short end;
    FT_Outline outline;
};

void add(Shape& s, float x, float y, bool on) {
    u32 n = u32(s.outline.n_points++);
    s.points[n].x = FT_Pos(x * 64.0f);
    s.points[n].y = FT_Pos(y * 64.0f);
    s.tags[n] = on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC;
}

void begin(Shape& s) {
    s.outline = FT_Outline{};
    s.outline.points = s.points;
    s.outline.tags = s.tags;
    s.outline.contours = &s.end;
    s.outline.n_contours = 1;
    s.outline.flags = FT_OUTLINE_HIGH_PRECISION;
}

void finish(Shape& s) {
    s.end = short(s.outline.n_points - 1);
}

void oval(Shape& s, float x, float y, float w, float h) {
    auto at = [&](float fx, float fy, bool on) { add(s, x + w * fx, y + h * fy, on); };
    begin(s);
    at(1, 0.5f, true), at(1, kFar, false), at(kFar, 1, false);
    at(0.5f, 1, true), at(kNear, 1, false), at(0, kFar, false);
    at(0, 0.5f, true), at(0, kNear, false), at(kNear, 0, false);
    at(0.5f, 0, true), at(kFar, 0, false), at(1, kNear, false);
    at(1, 0.5f, true);
    finish(s);
}

void round_rect(Shape& s, float x, float y, float w, float h, float aw, float ah) {
    if (aw > w) aw = w;
    if (ah > h) ah = h;
    float rx = aw / 2, ry = ah / 2, kx = rx * kKappa, ky = ry * kKappa;
    float r = x + w, b = y + h;
    begin(s);
    add(s, r - rx, y, true), add(s, r - rx + kx, y, false), add(s, r, y + ry - ky, false);
    add(s, r, y + ry, true);
    add(s, r, b - ry, true), add(s, r, b - ry + ky, false), add(s, r - rx + kx, b, false);
    add(s, r - rx, b, true);
    add(s, x + rx, b, true), add(s, x + rx - kx, b, false), add(s, x, b - ry + ky, false);
    add(s, x, b - ry, true);
    add(s, x, y + ry, true), add(s, x, y + ry - ky, false), add(s, x + rx - kx, y, false);
    add(s, x + rx, y, true);
    add(s, r - rx, y, true);
    finish(s);
}

// The Java outline's arrays, checked against its counts: points as FreeType vectors (a copy),
// tags and contour ends as they are. False with an exception raised.
struct JavaOutline {
    s32* xy;
    FT_Outline outline;
};

bool read_outline(u32 object, JavaOutline* j) {
    if (!object) {
        raise("java/lang/NullPointerException", "outline");
        return false;
    }
    const u32* f = fields(object);
    u32 contours = f[kContours] & 0xFFFF, points = f[kPoints] & 0xFFFF;
    if (!f[kXY] || !f[kTags] || !f[kEnds]) {
        raise("java/lang/NullPointerException", "outline arrays");
        return false;
    }
    const ObjHandle* xy = native_object(f[kXY]);
    const ObjHandle* tags = native_object(f[kTags]);
    const ObjHandle* ends = native_object(f[kEnds]);
    bool ok = handle_array_length(xy) >= 2 * points && handle_array_length(tags) >= points &&
              handle_array_length(ends) >= contours && points <= 0x7FFF && contours <= 0x7FFF;
    const s16* end = native_fields<s16>(ends);
    for (u32 c = 0; ok && c < contours; c++)
        ok = end[c] >= (c ? end[c - 1] + 1 : 0) && u32(end[c]) < points;
    if (!ok) {
        raise("java/lang/ArrayIndexOutOfBoundsException", "outline counts outside its arrays");
        return false;
    }
    j->xy = native_fields<s32>(xy);
    j->outline = FT_Outline{};
    j->outline.n_contours = short(contours);
    j->outline.n_points = short(points);
    j->outline.tags = native_fields<char>(tags);
    j->outline.contours = native_fields<short>(ends);
    j->outline.flags = s32(f[kFlags]);
    return true;
}

// The Java outline's points as FreeType vectors on the kernel heap (null: none made).
FT_Vector* vectors_of(const JavaOutline& j) {
    u32 n = u32(j.outline.n_points);
    auto* v = static_cast<FT_Vector*>(emalloc(n ? n * sizeof(FT_Vector) : 1));
    if (is_error_ptr(v)) return nullptr;
    for (u32 i = 0; i < n; i++)
        v[i] = {j.xy[2 * i], j.xy[2 * i + 1]};
    return v;
}

struct Pen {
    float width;
    s32 cap, join;
    float miter;
};

Pen pen_at(const u32* p) {
    return {native_float(p[0]), s32(p[1]), s32(p[2]), native_float(p[3])};
}

// Strokes the outline (as an open path) and renders the stroke.
void stroke(u32 library, const FT_Outline& source, const Mask& m, Origin o, const Pen& pen) {
    FT_Stroker stroker = nullptr;
    lock_acquire(&ft_lock);
    FT_Error e = FT_Stroker_New(word_ptr<FT_LibraryRec_>(library), &stroker);
    lock_release(&ft_lock);
    if (e) return;
    FT_Stroker_Set(stroker, FT_Fixed(pen.width * 32), FT_Stroker_LineCap(pen.cap),
                   FT_Stroker_LineJoin(pen.join), FT_Fixed(pen.miter * 64));
    FT_UInt points = 0, contours = 0;
    FT_Outline out{};
    if (FT_Stroker_ParseOutline(stroker, const_cast<FT_Outline*>(&source), 1) == 0 &&
        FT_Stroker_GetCounts(stroker, &points, &contours) == 0 && points <= 0x7FFF &&
        contours <= 0x7FFF) {
        out.points = static_cast<FT_Vector*>(emalloc(points * sizeof(FT_Vector) + 1));
        out.tags = static_cast<char*>(emalloc(points + 1));
        out.contours = static_cast<short*>(emalloc(contours * 2 + 2));
        if (is_error_ptr(out.points)) out.points = nullptr;
        if (is_error_ptr(out.tags)) out.tags = nullptr;
        if (is_error_ptr(out.contours)) out.contours = nullptr;
        if (out.points && out.tags && out.contours) {
            FT_Stroker_Export(stroker, &out);
            to_mask(out.points, u32(out.n_points), o, m.rows);
        }
    }
    lock_acquire(&ft_lock);
    FT_Stroker_Done(stroker);
    lock_release(&ft_lock);
    if (out.points && out.tags && out.contours) render(library, &out, m);
    if (out.points) efree(out.points);
    if (out.tags) efree(out.tags);
    if (out.contours) efree(out.contours);
}

} // namespace

// this, library, outline, mask, offset, pitch, rows, grey levels, pixel mode, raster flags
NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "renderOutline",
              "(ILcom/veltra/grl/freetype/FreeTypeOutline;[BIIIIII)V", ftRenderOutline) {
    Mask m = mask_at(p + 3);
    JavaOutline j;
    if (!mask_ok(m) || !read_outline(p[2], &j)) return p;
    Origin o = origin_of(p[0]);
    FT_Vector* v = vectors_of(j);
    if (!v) return p;
    to_mask(v, u32(j.outline.n_points), o, m.rows);
    for (s32 i = 0; i < j.outline.n_points; i++) { // the Java points move too
        j.xy[2 * i] = s32(v[i].x);
        j.xy[2 * i + 1] = s32(v[i].y);
    }
    j.outline.points = v;
    render(p[1], &j.outline, m);
    efree(v);
    return p;
}

// this, library, x, y, w, h, mask, offset, pitch, rows, grey levels, pixel mode, raster flags
NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "fillOval", "(IFFFF[BIIIIII)V",
              ftFillOval) {
    Mask m = mask_at(p + 6);
    if (!mask_ok(m)) return p;
    Shape s;
    oval(s, native_float(p[2]), native_float(p[3]), native_float(p[4]), native_float(p[5]));
    to_mask(s.points, u32(s.outline.n_points), origin_of(p[0]), m.rows);
    render(p[1], &s.outline, m);
    return p;
}

// this, library, x, y, w, h, arc width, arc height, mask, offset, pitch, rows, grey levels,
// pixel mode, raster flags
NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "fillRoundRect", "(IFFFFFF[BIIIIII)V",
              ftFillRoundRect) {
    Mask m = mask_at(p + 8);
    if (!mask_ok(m)) return p;
    Shape s;
    round_rect(s, native_float(p[2]), native_float(p[3]), native_float(p[4]), native_float(p[5]),
               native_float(p[6]), native_float(p[7]));
    to_mask(s.points, u32(s.outline.n_points), origin_of(p[0]), m.rows);
    render(p[1], &s.outline, m);
    return p;
}

// ... then line width, line cap, line join, miter limit
NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "strokeOutline",
              "(ILcom/veltra/grl/freetype/FreeTypeOutline;[BIIIIIIFIIF)V", ftStrokeOutline) {
    Mask m = mask_at(p + 3);
    JavaOutline j;
    if (!mask_ok(m) || !read_outline(p[2], &j)) return p;
    FT_Vector* v = vectors_of(j);
    if (!v) return p;
    j.outline.points = v;
    stroke(p[1], j.outline, m, origin_of(p[0]), pen_at(p + 10));
    efree(v);
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "strokeOval", "(IFFFF[BIIIIIIFIIF)V",
              ftStrokeOval) {
    Mask m = mask_at(p + 6);
    if (!mask_ok(m)) return p;
    Shape s;
    oval(s, native_float(p[2]), native_float(p[3]), native_float(p[4]), native_float(p[5]));
    stroke(p[1], s.outline, m, origin_of(p[0]), pen_at(p + 13));
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeRaster", "strokeRoundRect", "(IFFFFFF[BIIIIIIFIIF)V",
              ftStrokeRoundRect) {
    Mask m = mask_at(p + 8);
    if (!mask_ok(m)) return p;
    Shape s;
    round_rect(s, native_float(p[2]), native_float(p[3]), native_float(p[4]), native_float(p[5]),
               native_float(p[6]), native_float(p[7]));
    stroke(p[1], s.outline, m, origin_of(p[0]), pen_at(p + 15));
    return p;
}
