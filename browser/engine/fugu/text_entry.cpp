// The layout engine's inline text entry with the focus: this system lays no inline entry out (no
// caller creates one), so the interface manager and the clipboard never reach a live field.
#include "browser/engine/uitext/uitext_glue.h"

GlueMID FuguGetActiveTextEntry() {
    return nullptr;
}
