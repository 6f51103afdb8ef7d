// The applications' resource pack: the images oresgen built, one per locale (en_US the
// default).
#include "browser/apps/common/nq_app_resources.h"

extern const NqResImage kNqAppRes_en_US;

namespace {
const NqResourceLocaleEntry kLocaleTexts[] = {
    {&kNqAppRes_en_US, kNqResourceType_ROM, 3},
    {nullptr, kNqResourceType_None, kNqLocale_nil},
};
const NqResourceDescriptor kAppChain[] = {
    {kLocaleTexts, kNqResourceType_Locale},
    {nullptr, kNqResourceType_None},
};
} // namespace

const NqResourceDescriptor kNqAppResourceDescriptor = {kAppChain, kNqResourceType_ResChain};
