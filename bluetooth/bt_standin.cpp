// Least stand-ins for the service's request handling and the console inquiry test, until they
// are built: the stack is told nothing more, and the inquiry finds nobody.
#include "bluetooth/bt_neighbours.h"

void bt_service_stack_started(u8) {}

u32 bt_console_inquiry() {
    return 0;
}
