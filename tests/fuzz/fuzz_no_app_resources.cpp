// The fuzz targets run without the applications' resource pack: every text reads
// "**not found**" and no icon is found.
#include "browser/apps/common/nq_app_resources.h"

const NqResourceDescriptor kNqAppResourceDescriptor = {nullptr, kNqResourceType_Empty};
