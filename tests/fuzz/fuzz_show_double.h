// The fuzz targets' show control and card display for the style module (fuzz_show_double.cpp).
#pragma once

#include "browser/engine/browser/show/show.h"

// The source later sheet loads are served from (null: none); the asked URLs and the mark cleared.
void fuzz_show_reset(ShowSheetSource source);
