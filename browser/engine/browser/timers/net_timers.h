// The network and request layers' entries of the engine's timer table: 3 the transaction
// timer, 12 and 13 the network layer's, 15 the request layer's. A layer whose callback must run
// inside the engine's step (where the engine's records may be touched) starts it here; the
// table entry of its index runs it once when it is due.
#pragma once

#include <cstdint>

using EngineNetTimerProc = void (*)(void* data);

constexpr int32_t kNetTimerTransaction = 3, kNetTimerNetworkA = 12, kNetTimerNetworkB = 13,
                  kNetTimerRequest = 15;
constexpr int32_t kNetTimerRoom = 16; // pending callbacks at a time

// The engine timer's id, or 0 when nothing was started (an index that is not a network entry,
// no callback, all kNetTimerRoom records in use, or the engine's timers are full).
uint32_t EngineNetTimerStart(int32_t index, int32_t delay, EngineNetTimerProc proc, void* data);
// 0 when the callback was cancelled before it ran; -1 for an id that is not pending.
int32_t EngineNetTimerCancel(uint32_t id);
// Network callbacks pending.
int32_t EngineNetTimerCount();
// The table's entry index fired with argument (the record it names).
void EngineNetTimerFired(int32_t index, uint32_t argument);
// Every record forgotten (the engine's timers were reset: none of them fires).
void EngineNetTimerReset();
