// The local time the configuration store's stand-in holds for the time utilities
// ("phone:localtime", 4 bytes), for tests.
#include "browser/framework/common/timeutil_standin.h"
#include "browser/framework/view/nq_config.h"

void nq_standin_set_localtime(bool present, uint32_t seconds) {
    if (present)
        nq_config_standin_set_binary("phone:localtime", &seconds, 4);
    else
        nq_config_standin_remove("phone:localtime");
}
