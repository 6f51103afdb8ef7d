// Default button labels.
#include "browser/engine/fugu/drawable_texts.h"

#include "browser/engine/fugu/layout.h"
#include "browser/engine/uitext/uitext_glue.h"

namespace {

constexpr int32_t kLabelBrowse = 6678, kLabelTo = 6679, kLabelReset = 6680, kLabelSubmit = 6681;

} // namespace

const char* DefaultButtonLabel(uint32_t kind, const char* value, int32_t pickerCode) {
    bool given = value && *value;
    switch (kind) {
    case kKindButton: case kKindReset: case kKindSubmit:
        if (pickerCode) return TVGetResource(pickerCode == kKindFile ? kLabelBrowse : kLabelTo);
        if (given) return value;
        if (kind == kKindReset) return TVGetResource(kLabelReset);
        if (kind == kKindSubmit) return TVGetResource(kLabelSubmit);
        return nullptr;
    case kKindButtonBox:
        return given ? value : nullptr;
    default:
        return nullptr;
    }
}
