// Texture blitters into RGB565 renderers (fbr_16t_): the image is a mask, the colour comes from
// the renderer's tiled texture under each pixel.
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/fbr/members.h"

using namespace fbr;

FBR_BLIT(fbr_16t_blitMask1) {
    ImageView im = view_of(img);
    return blit(r, im, region, position, flags, Dest16(r), SrcTexMask1(im, r, false));
}
FBR_BLIT(fbr_16t_blitBitmap1) {
    ImageView im = view_of(img);
    return blit(r, im, region, position, flags, Dest16(r), SrcTexMask1(im, r, true));
}
FBR_SCALE(fbr_16t_scaledBitmap1) {
    ImageView im = view_of(img);
    return scale(r, dst_region, im, src_region, Dest16(r), SrcTexMask1(im, r, true));
}
FBR_AT(fbr_16t_blitMask1_at) {
    return fbr_16t_blitMask1(r, img, at_region(img), grl_pack(x, y), flags);
}
FBR_BLIT(fbr_16t_blitMask8) {
    ImageView im = view_of(img);
    return blit(r, im, region, position, flags, Dest16(r), SrcTexMask8(im, r));
}
FBR_SCALE(fbr_16t_scaledMask8) {
    ImageView im = view_of(img);
    return scale(r, dst_region, im, src_region, Dest16(r), SrcTexMask8(im, r));
}
FBR_AT(fbr_16t_blitMask8_at) {
    return fbr_16t_blitMask8(r, img, at_region(img), grl_pack(x, y), flags);
}
