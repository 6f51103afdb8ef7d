// Stand-in of the download module's OMA descriptor: its attribute names, the line form of the
// descriptor read by the base's parser, and the state as its status.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/download/nq_oma_descriptor.h"

namespace {

struct Name {
    const char* name;
    int32_t index;
};
const Name kNames[] = {
    {NqDescriptor::kDescriptorUrlHeader, NqDescriptor::kDescriptorURL},
    {"type", NqDescriptor::kType},
    {"name", NqDescriptor::kName},
    {"vendor", NqDescriptor::kVendor},
    {"objectURI", NqDescriptor::kObjectURI},
    {"size", NqDescriptor::kSize},
    {"installNotifyURI", NqDescriptor::kInstallNotifyURI},
    {"description", NqDescriptor::kDescription},
    {"infoURL", NqDescriptor::kInfoURL},
    {"iconURI", NqDescriptor::kIconURI},
    {"nextURL", NqDescriptor::kNextURL},
    {"DDVersion", NqDescriptor::kVersion},
};

} // namespace

NqOMADescriptor::NqOMADescriptor(const char* text, int32_t length, int32_t kind)
    : NqDescriptor(text, length, kind) {}

int32_t NqOMADescriptor::status() {
    return fState;
}

int32_t NqOMADescriptor::attributeIndex(const char* name) {
    for (const Name& n : kNames)
        if (nq_strcmp(n.name, name) == 0) return n.index;
    return kAttributeCount;
}

bool NqOMADescriptor::parse() {
    parseLines(fText, int32_t(fTextLength), true, false);
    return fState == 0;
}
