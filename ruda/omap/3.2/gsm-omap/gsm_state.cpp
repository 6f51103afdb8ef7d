// The modem link's state.
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"

GsmLink gsm;
u32 omap_run_mode = GSM_MODE_UNSTARTED;
