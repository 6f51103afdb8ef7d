// Blitters into 32-bit renderers: ARGB targets (fbr_32_) and xRGB targets (fbr_32RGB_).
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/members.h"

using namespace fbr;

FBR_BLIT(fbr_32_blitS32Key) {
    return blit_s32key<Dest32>(r, img, region, position, flags, KeyRule::Low24);
}
FBR_SCALE(fbr_32_scaledS32Key) {
    return scale_s32key<Dest32>(r, dst_region, img, src_region, KeyRule::Low24);
}
FBR_BLIT(fbr_32_blitMask1) {
    return blit_mask1<Dest32>(r, img, region, position, flags, false);
}
FBR_AT(fbr_32_blitMask1_at) {
    return blit_mask1<Dest32>(r, img, at_region(img), grl_pack(x, y), flags, false);
}
FBR_BLIT(fbr_32_blitBitmap1) {
    return blit_mask1<Dest32>(r, img, region, position, flags, true);
}
FBR_SCALE(fbr_32_scaledBitmap1) {
    return scale_mask1<Dest32>(r, dst_region, img, src_region, true);
}
FBR_BLIT(fbr_32_blitS16Key) {
    return blit_s16<Dest32>(r, img, region, position, flags, view_of(img).key);
}
FBR_SCALE(fbr_32_scaledS16Key) {
    return scale_s16<Dest32>(r, dst_region, img, src_region);
}
FBR_BLIT(fbr_32_blitS32Alpha) {
    return blit_s32alpha<Dest32>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32_scaledS32Alpha) {
    return scale_s32alpha<Dest32>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32_blitS32Alpha_at) {
    return blit_s32alpha<Dest32>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_32_blitMask8) {
    return blit_mask8<Dest32>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32_scaledMask8) {
    return scale_mask8<Dest32>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32_blitMask8_at) {
    return blit_mask8<Dest32>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_32_blitIndexed8) {
    return blit_indexed8<Dest32>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32_scaledIndexed8) {
    return scale_indexed8<Dest32>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32_blitIndexed8_at) {
    return blit_indexed8<Dest32>(r, img, at_region(img), grl_pack(x, y), flags);
}

// --- xRGB targets ----------------------------------------------------------------------------

FBR_BLIT(fbr_32RGB_32RGB_blit) {
    if (flags == 0 && r->alpha >= 255)
        return copy_blocks<Dest32RGB, u32>(r, img, region, position, Dest32RGB(r));
    return blit_s32key<Dest32RGB>(r, img, region, position, flags, KeyRule::None);
}
FBR_BLIT(fbr_32RGB_32RGB_blitTransRectangular) {
    u32 key = key_or_report(img, "fbr_32RGB_32RGB_blitTransRectangular not transparent\n");
    if (key == 0xFFFFFFFFu) return fbr_32RGB_32RGB_blit(r, img, region, position, flags);
    return blit_s32key<Dest32RGB>(r, img, region, position, flags, KeyRule::Whole);
}
FBR_AT(fbr_32RGB_32RGB_blit_at) {
    return fbr_32RGB_32RGB_blit(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_SCALE(fbr_32RGB_scaledS32Key) {
    return scale_s32key<Dest32RGB>(r, dst_region, img, src_region, KeyRule::Whole);
}
FBR_BLIT(fbr_32RGB_blitMask1) {
    return blit_mask1<Dest32RGB>(r, img, region, position, flags, false);
}
FBR_AT(fbr_32RGB_blitMask1_at) {
    return blit_mask1<Dest32RGB>(r, img, at_region(img), grl_pack(x, y), flags, false);
}
FBR_BLIT(fbr_32RGB_blitBitmap1) {
    return blit_mask1<Dest32RGB>(r, img, region, position, flags, true);
}
FBR_SCALE(fbr_32RGB_scaledBitmap1) {
    return scale_mask1<Dest32RGB>(r, dst_region, img, src_region, true);
}
FBR_BLIT(fbr_32RGB_blitS16Key) {
    return blit_s16<Dest32RGB>(r, img, region, position, flags, view_of(img).key);
}
FBR_SCALE(fbr_32RGB_scaledS16Key) {
    return scale_s16<Dest32RGB>(r, dst_region, img, src_region);
}
FBR_BLIT(fbr_32RGB_blitS32Alpha) {
    return blit_s32alpha<Dest32RGB>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32RGB_scaledS32Alpha) {
    return scale_s32alpha<Dest32RGB>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32RGB_blitS32Alpha_at) {
    return blit_s32alpha<Dest32RGB>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_32RGB_blitMask8) {
    return blit_mask8<Dest32RGB>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32RGB_scaledMask8) {
    return scale_mask8<Dest32RGB>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32RGB_blitMask8_at) {
    return blit_mask8<Dest32RGB>(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_32RGB_blitIndexed8) {
    return blit_indexed8<Dest32RGB>(r, img, region, position, flags);
}
FBR_SCALE(fbr_32RGB_scaledIndexed8) {
    return scale_indexed8<Dest32RGB>(r, dst_region, img, src_region);
}
FBR_AT(fbr_32RGB_blitIndexed8_at) {
    return blit_indexed8<Dest32RGB>(r, img, at_region(img), grl_pack(x, y), flags);
}
