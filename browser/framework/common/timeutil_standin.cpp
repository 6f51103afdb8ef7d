// The local time that the device's "phone:" store gives the time utilities ("phone:localtime",
// 4 bytes), set in the configuration for tests where no Java side serves that store.
#include "browser/framework/common/timeutil_standin.h"
#include "browser/framework/prov/config/nq_config.h"

void nq_standin_set_localtime(bool present, uint32_t seconds) {
    if (present)
        NqConfigSetBinary("phone:localtime", &seconds, 4);
    else
        NqConfigDelete("phone:localtime");
}
