// Least stand-in for the console inquiry test, until it is built: the inquiry finds nobody.
#include "bluetooth/bt_neighbours.h"

u32 bt_console_inquiry() {
    return 0;
}
