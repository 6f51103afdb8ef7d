// Module-private links between the event module's files.
#pragma once

#include <cstdint>

void nq_event_types_stop();
void nq_event_clear_receivers();
void nq_event_sink_reset_ids();
void nq_event_sink_reclaimer_start();
void nq_event_sink_reclaimer_stop();
