// The build-time strings of the banner. The build passes the release, user and host; the date
// and compiler come from the compiler itself.
#include "ruda/omap/board/board_early.h"

#ifndef HANDSET_RELEASE
#define HANDSET_RELEASE "dev"
#endif
#ifndef HANDSET_BUILD_USER
#define HANDSET_BUILD_USER "unknown"
#endif
#ifndef HANDSET_BUILD_LABEL
#define HANDSET_BUILD_LABEL "dev"
#endif
#ifndef HANDSET_BT_FINGERPRINT
#define HANDSET_BT_FINGERPRINT "unknown"
#endif
#ifndef HANDSET_TEL_FINGERPRINT
#define HANDSET_TEL_FINGERPRINT "unknown"
#endif
#ifndef HANDSET_BUILD_HOST
#define HANDSET_BUILD_HOST "unknown"
#endif

const BuildInfo build_info = {"Veltra OS",        HANDSET_RELEASE,    __DATE__ " " __TIME__,
                              HANDSET_BUILD_USER, HANDSET_BUILD_HOST, "gcc " __VERSION__,
                              HANDSET_BUILD_LABEL, HANDSET_BT_FINGERPRINT,
                              HANDSET_TEL_FINGERPRINT};
