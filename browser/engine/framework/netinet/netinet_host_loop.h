// The suite's loop for host programs that run requests: events dispatched, due timers fired and
// the host's sockets polled for readiness (their events posted as the device posts them). Host
// builds only.
#pragma once

#include <cstdint>

// Runs until done(data) answers true; false when nothing more can happen (no event, timer or
// open socket is left) before that. The caller's application context is current again on return.
bool NetinetHostRun(bool (*done)(void* data), void* data);
