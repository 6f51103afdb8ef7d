// The pixels of an image the image service made, for the toolkit parts that cut pieces out of
// a picture (skins, menus, dialogs, soft keys): its first frame drawn once at full size into
// premultiplied 32-bit pixels (A << 24 | B << 16 | G << 8 | R, rows of width x 4 bytes), kept
// with the image until it goes. The image must come from the service's factories (a proxy).
#pragma once

#include <cstdint>

class NqImage;

// Width and height in pixels of the drawn picture; 0 for nil and for a picture that could not
// be drawn whole (no data, bad data, out of memory), so that no part of it is ever cut out.
int32_t nq_image_width(const NqImage* image);
int32_t nq_image_height(const NqImage* image);
// The pixels, nil exactly when the width is 0.
uint32_t* nq_image_pixels(const NqImage* image);
