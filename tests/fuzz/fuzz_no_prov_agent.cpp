// The fuzz targets run without the provisioning agent: the registry's "provagent" factory
// finds no sink, as it does while the agent is stopped.
#include "browser/framework/apps/nq_apps_neighbours.h"

uint32_t provagent(int32_t, const char*, void*, NqEvent*) {
    return 0;
}
