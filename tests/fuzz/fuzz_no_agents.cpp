// The WAP sink's fuzzer makes no network agents: a step of an agent finds none in the table,
// as the agents' own step does with an empty table.
#include "browser/engine/framework/wsp/nags.h"

void NagsRunStep(NqMID*) {}
