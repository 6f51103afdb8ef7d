// Stand-ins of the browser menu's page queries until the card display reports whether the
// page finished loading and the focused element's link: a page counts as loaded, and no link
// is focused.
#include "browser/engine/glue/tv_glue.h"

int32_t TVIsPageLoaded() {
    return 1;
}

NqMID* TVGetFocusedLinkUrl(NqMID*) {
    return nullptr;
}

// The page's secure connections are not reachable from the glue yet (the requests' certificate
// list of the shown page): no page shows a certificate.
TVCertBlock* TVGetSecurityInfo() {
    return nullptr;
}
