// Stand-in of the browser menu's certificate query until the engine keeps the certificates of
// the shown page's secure connections: no page shows a certificate.
#include "browser/engine/glue/tv_glue.h"

TVCertBlock* TVGetSecurityInfo() {
    return nullptr;
}
