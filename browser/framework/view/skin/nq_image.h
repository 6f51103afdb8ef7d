// Images as the toolkit draws them: the pixels of the pictures the image service's factories
// make (NqImagePixels.h, for the skins and widgets that cut parts out of them); a picture draws
// itself (NqImage::drawAt, drawIn, drawScaled).
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImagePixels.h"

class NqCanvas;
class NqResources;
