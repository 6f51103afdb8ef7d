// The factory connection settings: the resource's bytes through NqWapProvDoc in one session.
#include "browser/framework/prov/wapbs/nq_wap_prov_factory.h"

#include <cstring>

#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_string.h"

const char kNqWapProvFactoryType[] = "application/vnd.wap.connectivity-wbxml";

namespace {

// The characteristic types in the order the bootstrap applies them.
const char* const kTypes[] = {"VENDORCONFIG",   "PXLOGICAL",   "NAPDEF", "BOOTSTRAP",
                              "CLIENTIDENTITY", "APPLICATION", "ACCESS"};

} // namespace

bool NqWapProvApplyDocument(const uint8_t* data, int32_t length) {
    NqWapProvDoc doc;
    if (doc.Open(data, length) != NqWapProvDoc::kOpened) return false;
    NqProvSessionImpl session("wp", "1.0", true);
    if (!session.LaunchBuiltIn()) return false;
    for (const char* type : kTypes)
        if (doc.Apply(&session, type) != NqWapProvDoc::kDone) {
            session.Close(); // nothing of this run is kept
            return false;
        }
    bool committed = session.Commit();
    session.Close();
    return committed;
}

NqWapProvFactoryResult NqWapProvFactoryStart() {
    if (NqConfigGetType("phone:napdef") != kNqConfigUndefined) return kNqWapProvFactoryNotNeeded;
    NqResources* r = NqResourceFactory::OpenSystem();
    if (!r) return kNqWapProvFactoryMissing;
    NqWapProvFactoryResult result = kNqWapProvFactoryMissing;
    NqResHandle h = r->getHandle(kNqWapProvFactoryResource);
    NqString type;
    if (!h.isEmpty()) r->getResourceType(h, &type);
    int32_t size = h.isEmpty() ? 0 : r->getResourceSize(h);
    if (size > 0 && !std::strcmp(type.text(), kNqWapProvFactoryType)) {
        const void* bytes = r->lock(h);
        if (bytes) {
            result = NqWapProvApplyDocument(static_cast<const uint8_t*>(bytes), size)
                         ? kNqWapProvFactoryApplied
                         : kNqWapProvFactoryFailed;
            r->unlock(h);
        }
    }
    NqRefCntLockedRelease(r);
    return result;
}
