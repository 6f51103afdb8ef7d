// A stream consumer's back-pressure on the transport that reads its action's response. While the
// reading is held the transport reads no more of the response from its connection (what it read
// already is still handed on); resuming wakes the transport to read again. A consumer that keeps
// the pieces it is given (posted to a queue, written later) holds the reading while it keeps too
// many and resumes once they are taken.
#pragma once

#include <cstdint>

struct NqMID;

void RequestHoldReading(NqMID* action);
void RequestResumeReading(NqMID* action);
bool RequestReadingHeld(NqMID* action); // false for nil and for an action not prepared

// How a transport that honours holds is woken when an action's reading resumes (it answers for
// the actions it reads and ignores the others). At most two; adding one twice adds it once.
using RequestReadingWake = void (*)(NqMID* action);
void RequestAddReadingWake(RequestReadingWake wake);
void RequestRemoveReadingWake(RequestReadingWake wake);
