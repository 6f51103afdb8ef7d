// The drawing glue's font family table for fuzz targets that run without the toolkit: a default
// text font and a fixed-pitch one, both of base size 12 (the handset's text size), and a serif
// family.
#include "browser/engine/fugu/drawatt.h"

const FontFamily* TVDrawGetDefaultFont(int32_t* count) {
    static const FontFamily kFamilies[] = {{"default-font", 12}, {"monospace", 12}, {"serif", 12}};
    if (count) *count = int32_t(sizeof kFamilies / sizeof kFamilies[0]);
    return kFamilies;
}
