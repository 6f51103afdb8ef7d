// The listener list's housekeeping for the service's stop (nq_config_listeners.cpp).
#pragma once

// Drops the pending change event and ends any batch.
void NqConfigListenersReset();
// Frees every listener record (the service's stop: the records live on the suite heap).
void NqConfigListenersFree();
