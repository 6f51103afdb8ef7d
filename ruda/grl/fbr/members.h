// The renderer members as templates over the destination kind; each named operation of the
// 16- and 32-bit renderers is one instance of these.
#pragma once

#include "ruda/grl/fbr/engine.h"
#include "ruda/port/print/print.h"

namespace fbr {

inline u32 at_region(const GrlImage* img) {
    return img->bounds;
}

template <typename D>
u32 blit_s32key(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags, KeyRule rule) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r), SrcS32Key(im, r->alpha, im.key, rule));
}
template <typename D>
u32 scale_s32key(const Fbr* r, u32 dg, const GrlImage* img, u32 sg, KeyRule rule) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), SrcS32Key(im, r->alpha, im.key, rule));
}

template <typename D> SrcMask1 mask1_source(const Fbr* r, const ImageView& im, bool bg) {
    return SrcMask1(im, D::colour(r->colour), r->alpha, bg, D::colour(r->bg_colour), r->bg_alpha);
}
template <typename D>
u32 blit_mask1(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags, bool bg) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r), mask1_source<D>(r, im, bg));
}
template <typename D> u32 scale_mask1(const Fbr* r, u32 dg, const GrlImage* img, u32 sg, bool bg) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), mask1_source<D>(r, im, bg));
}

// key: the 16-bit value skipped, -1 for none.
template <typename D>
u32 blit_s16(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags, u32 key) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r), SrcS16(im, r->alpha, key));
}
template <typename D> u32 scale_s16(const Fbr* r, u32 dg, const GrlImage* img, u32 sg) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), SrcS16(im, r->alpha, im.key));
}

template <typename D>
u32 blit_s32alpha(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r), SrcS32Alpha(im, r->alpha));
}
template <typename D> u32 scale_s32alpha(const Fbr* r, u32 dg, const GrlImage* img, u32 sg) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), SrcS32Alpha(im, r->alpha));
}

template <typename D> SrcMask8 mask8_source(const Fbr* r, const ImageView& im) {
    return SrcMask8(im, r->alpha, D::colour(r->colour), r->mode == FBR_MODE_CLEAR);
}
template <typename D> u32 blit_mask8(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r), mask8_source<D>(r, im));
}
template <typename D> u32 scale_mask8(const Fbr* r, u32 dg, const GrlImage* img, u32 sg) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), mask8_source<D>(r, im));
}

template <typename D>
u32 blit_indexed8(const Fbr* r, const GrlImage* img, u32 g, u32 pos, u32 flags) {
    ImageView im = view_of(img);
    return blit(r, im, g, pos, flags, D(r),
                SrcIndexed8(im, r->alpha, r->mode == FBR_MODE_RAW_PALETTE));
}
template <typename D> u32 scale_indexed8(const Fbr* r, u32 dg, const GrlImage* img, u32 sg) {
    ImageView im = view_of(img);
    return scale(r, dg, im, sg, D(r), SrcIndexed8(im, r->alpha, false));
}

// The key of a keyed copy, or -1 after the message that the image has none.
inline u32 key_or_report(const GrlImage* img, const char* message) {
    u32 key = view_of(img).key;
    if (key == 0xFFFFFFFFu) kprintf("%s", message);
    return key;
}

} // namespace fbr
