// The system resources: the device's own set, the texts of the nine locales (en_US's the
// default) and the common image with the compiled documents.
#include "browser/framework/resource/nq_resources.h"

extern const NqResImage kNqSysRes_en_US, kNqSysRes_en_GB, kNqSysRes_fr_FR, kNqSysRes_de_DE,
    kNqSysRes_es_ES, kNqSysRes_it_IT, kNqSysRes_zh_CN, kNqSysRes_zh_HK, kNqSysRes_zh_TW,
    kNqSysResCommon;
extern const NqResourceDescriptor kNqSystemResourceDescriptor;

namespace {

const NqResourceLocaleEntry kLocaleTexts[] = {
    {&kNqSysRes_en_US, kNqResourceType_ROM, 3},  {&kNqSysRes_en_GB, kNqResourceType_ROM, 4},
    {&kNqSysRes_fr_FR, kNqResourceType_ROM, 10}, {&kNqSysRes_de_DE, kNqResourceType_ROM, 1},
    {&kNqSysRes_es_ES, kNqResourceType_ROM, 7},  {&kNqSysRes_it_IT, kNqResourceType_ROM, 13},
    {&kNqSysRes_zh_CN, kNqResourceType_ROM, 57}, {&kNqSysRes_zh_HK, kNqResourceType_ROM, 58},
    {&kNqSysRes_zh_TW, kNqResourceType_ROM, 59}, {nullptr, kNqResourceType_None, kNqLocale_nil},
};

const NqResourceDescriptor kSystemChain[] = {
    {"NqSysRes", kNqResourceType_Device},
    {kLocaleTexts, kNqResourceType_Locale},
    {&kNqSysResCommon, kNqResourceType_ROM},
    {nullptr, kNqResourceType_None},
};

} // namespace

const NqResourceDescriptor kNqSystemResourceDescriptor = {kSystemChain, kNqResourceType_ResChain};
