// Images as the toolkit draws them: the pixels of the pictures the image service's factories
// make (NqImagePixels.h, for the skins and widgets that cut parts out of them), and a part of
// one drawn scaled.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImagePixels.h"

class NqCanvas;
class NqResources;

// Draws the part of the picture inside the source rectangle (whole pixels) scaled into the
// destination (16.16); nothing for an empty rectangle or a source outside the picture.
void nq_image_draw_rect(const NqImage* image, NqCanvas* canvas, const NqRect& srcPixels,
                        const NqRect& dst, uint8_t alpha);
