// The content layer's lock (the default resources of memory contents are opened under it).
#pragma once

void NqContentLock_Enter();
void NqContentLock_Leave();
