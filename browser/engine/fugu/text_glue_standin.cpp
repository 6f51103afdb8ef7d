// What the layout's text styles ask of the drawing glue, in its least form until the glue
// lands: the font family table, a default text font and a fixed-pitch one, both of base size
// 12 (the handset's text size), and a serif family.
// Waits for the WML interface manager, WMLScript and engine glue.
#include "browser/engine/fugu/drawatt.h"

const FontFamily* TVDrawGetDefaultFont(int32_t* count) {
    static const FontFamily kFamilies[] = {{"sans-serif", 12}, {"monospace", 12}, {"serif", 12}};
    if (count) *count = int32_t(sizeof kFamilies / sizeof kFamilies[0]);
    return kFamilies;
}
