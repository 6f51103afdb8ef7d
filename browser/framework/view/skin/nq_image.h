// Images as the toolkit draws them until the image factories of the image service replace the
// skins' ones: the pixels of the images the stand-in factories make (PNG pictures and BMP ones,
// one frame, decoded whole), and a part of one drawn scaled.
#pragma once

#include <cstdint>

#include "browser/framework/image/NqImage.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqResources;

// Until the image service lands every image the toolkit is handed comes from the factories of
// NqImage (image_standin.cpp): a bitmap image of premultiplied 32-bit pixels, rows of width x 4
// bytes. These read it; nil and 0 for no image.
int32_t nq_image_width(const NqImage* image);
int32_t nq_image_height(const NqImage* image);
uint32_t* nq_image_pixels(const NqImage* image);
// Draws the part of the picture inside the source rectangle (whole pixels) scaled into the
// destination (16.16); nothing for an empty rectangle or a source outside the picture.
void nq_image_draw_rect(const NqImage* image, NqCanvas* canvas, const NqRect& srcPixels,
                        const NqRect& dst, uint8_t alpha);
