// An alert's image: its URI names a resource of an open chain (or of the system's), read
// through the suite's resources.
#include "browser/framework/alert/nq_alert_impl.h"

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/resource/nq_resource_chain.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_string.h"

NqImage* NqAlertImpl::getImage() const {
    NqString uri;
    if (!getText(kNqAlertFieldImage, &uri) || uri.length() == 0) return nullptr;
    uint32_t id = 0;
    NqResources* r = NqResourceChain::OpenURI(uri.text(), &id);
    if (!r) return nullptr;
    NqImage* image = id ? r->getImage(id) : nullptr;
    NqRefCntLockedRelease(r);
    return image;
}
