// Posting to one of the network layer's sinks from any thread: the sink's id is read under the
// sinks' lock, so a stop that runs meanwhile either comes first (the post is refused and the
// event freed) or after (the queue drops an event whose sink has gone).
#pragma once

#include <cstdint>

class NqEvent;
class NqEventSink;

// Installs or clears *slot (and the fixed receiver) under the lock; answers the old sink.
NqEventSink* NetSinkExchange(NqEventSink** slot, NqEventSink* sink, int32_t receiver);
// Posts the event to *slot's sink; false (the event freed) when there is none.
bool NetSinkPost(NqEventSink* const* slot, NqEvent* event);
// A custom event (type 6) with the code and 32-bit payload, not posted.
NqEvent* NetSinkCustomEvent(int32_t code, uint32_t payload);
