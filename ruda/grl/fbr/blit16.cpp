// Blitters into RGB565 renderers: the colour kind (fbr_16_) and the XOR kind (fbr_16x_).
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/members.h"

using namespace fbr;

namespace {

const char kNotTransparent16[] = "fbr_16_16_blitTransRectangular not transparent\n";

} // namespace

FBR_BLIT(fbr_16_blitS32Key) {
    return blit_s32key<Dest16>(r, img, region, position, flags, KeyRule::Low24Key);
}
FBR_SCALE(fbr_16_scaledS32Key) {
    return scale_s32key<Dest16>(r, dst_region, img, src_region, KeyRule::Low24Key);
}
FBR_BLIT(fbr_16_blitMask1) {
    return blit_mask1<Dest16>(r, img, region, position, flags, false);
}
FBR_AT(fbr_16_blitMask1_at) {
    return blit_mask1<Dest16>(r, img, at_region(img), grl_pack(x, y), flags, false);
}
FBR_BLIT(fbr_16_blitBitmap1) {
    return blit_mask1<Dest16>(r, img, region, position, flags, true);
}
FBR_SCALE(fbr_16_scaledBitmap1) {
    return scale_mask1<Dest16>(r, dst_region, img, src_region, true);
}

FBR_BLIT(fbr_16_16_blit) {
    if (r->alpha == 0) return 0;
    if (flags == 0 && r->alpha >= 255)
        return copy_blocks<Dest16, u16>(r, img, region, position, Dest16(r));
    return blit_s16<Dest16>(r, img, region, position, flags, 0xFFFFFFFFu);
}
FBR_BLIT(fbr_16_16_blitTransRectangular) {
    u32 key = key_or_report(img, kNotTransparent16);
    if (key == 0xFFFFFFFFu) return fbr_16_16_blit(r, img, region, position, flags);
    if (r->alpha == 0) return 0;
    return blit_s16<Dest16>(r, img, region, position, flags, key);
}
FBR_SCALE(fbr_16_scaledS16Key) {
    return scale_s16<Dest16>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16_16_blit_at) {
    return fbr_16_16_blit(r, img, at_region(img), grl_pack(x, y), flags);
}

FBR_BLIT(fbr_16_blitS32Alpha) {
    return blit_s32alpha<Dest16>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16_scaledS32Alpha) {
    return scale_s32alpha<Dest16>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16_blitS32Alpha_at) {
    return blit_s32alpha<Dest16>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16_blitMask8) {
    return blit_mask8<Dest16>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16_scaledMask8) {
    return scale_mask8<Dest16>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16_blitMask8_at) {
    return blit_mask8<Dest16>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16_blitIndexed8) {
    return blit_indexed8<Dest16>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16_scaledIndexed8) {
    return scale_indexed8<Dest16>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16_blitIndexed8_at) {
    return blit_indexed8<Dest16>(r, img, at_region(img), grl_pack(x, y), flags);
}

// --- XOR kind ------------------------------------------------------------------------------

FBR_BLIT(fbr_16x_blitS32Key) {
    return blit_s32key<Dest16x>(r, img, region, position, flags, KeyRule::Low24Key);
}
FBR_SCALE(fbr_16x_scaledS32Key) {
    return scale_s32key<Dest16x>(r, dst_region, img, src_region, KeyRule::Low24Key);
}
FBR_BLIT(fbr_16x_blitMask1) {
    return blit_mask1<Dest16x>(r, img, region, position, flags, false);
}
FBR_AT(fbr_16x_blitMask1_at) {
    return blit_mask1<Dest16x>(r, img, at_region(img), grl_pack(x, y), flags, false);
}
FBR_BLIT(fbr_16x_blitBitmap1) {
    return blit_mask1<Dest16x>(r, img, region, position, flags, true);
}
FBR_SCALE(fbr_16x_scaledBitmap1) {
    return scale_mask1<Dest16x>(r, dst_region, img, src_region, true);
}
FBR_BLIT(fbr_16x_blitS16) {
    return blit_s16<Dest16x>(r, img, region, position, flags, 0xFFFFFFFFu);
}
FBR_BLIT(fbr_16x_blitS16Key) {
    u32 key = key_or_report(img, kNotTransparent16);
    return blit_s16<Dest16x>(r, img, region, position, flags, key);
}
FBR_SCALE(fbr_16x_scaledS16Key) {
    return scale_s16<Dest16x>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16x_blitS16_at) {
    return fbr_16x_blitS16(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16x_blitS32Alpha) {
    return blit_s32alpha<Dest16x>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16x_scaledS32Alpha) {
    return scale_s32alpha<Dest16x>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16x_blitS32Alpha_at) {
    return blit_s32alpha<Dest16x>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16x_blitMask8) {
    return blit_mask8<Dest16x>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16x_scaledMask8) {
    return scale_mask8<Dest16x>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16x_blitMask8_at) {
    return blit_mask8<Dest16x>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16x_blitIndexed8) {
    return blit_indexed8<Dest16x>(r, img, region, position, flags);
}
FBR_SCALE(fbr_16x_scaledIndexed8) {
    return scale_indexed8<Dest16x>(r, dst_region, img, src_region);
}
FBR_AT(fbr_16x_blitIndexed8_at) {
    return blit_indexed8<Dest16x>(r, img, at_region(img), grl_pack(x, y), flags);
}
