#include "native/javax/microedition/m3g/m3g_peers.h"

u32 m3g_compactPeers(const M3gPeerTable& t, u32 count) {
    u32 i = 0;
    while (i < count) {
        M3gObject* o = m3g_object(t.handle_at(t.owner, i));
        if (o && m3g_refCount(o) == 1) {
            count--;
            if (i != count) t.move(t.owner, count, i);
            t.clear(t.owner, count);
            continue;
        }
        i++;
    }
    return count;
}

bool m3g_copyArgb(M3gImage2D* img, const u32* pixels, u32 available, s32 x, s32 y, s32 width,
                  s32 height, bool alpha_from_luminance) {
    if (x < 0 || y < 0 || width < 0 || height < 0 || u64(x) + u64(width) > img->width ||
        u64(y) + u64(height) > img->height || u64(width) * u64(height) > available)
        return false;
    for (s32 row = 0; row < height; row++) {
        const u32* src = pixels + u32(row) * u32(width);
        u32 at = (u32(y) + u32(row)) * img->pitch + u32(x);
        for (s32 col = 0; col < width; col++, at++) {
            u32 p = src[col];
            u32 a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            u32 l = r * 19595 + g * 38470 + b * 7471; // luminance in 16.16
            u16 grey = u16((l >> 13 & 0x7e0) + (l >> 19) * 2049);
            switch (img->format) {
            case M3G_ALPHA:
                img->alpha[at] = u8(alpha_from_luminance ? l >> 16 : a);
                break;
            case M3G_LUMINANCE:
                img->colour[at] = grey;
                break;
            case M3G_LUMINANCE_ALPHA:
                img->colour[at] = grey;
                img->alpha[at] = u8(a);
                break;
            case M3G_RGB:
                img->colour[at] = u16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                break;
            case M3G_RGBA:
                img->colour[at] = u16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                img->alpha[at] = u8(a);
                break;
            default:
                return true;
            }
        }
    }
    return true;
}
