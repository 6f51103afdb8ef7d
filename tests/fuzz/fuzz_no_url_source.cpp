// The view fuzz targets run without the network: a URL source is never made.
#include "browser/framework/transfer/nq_content_source.h"

NqContentSource* NqContentSource::CreateURL(const char*, const char*, uint32_t, NqNetProxy*, uint32_t) {
    return nullptr;
}
