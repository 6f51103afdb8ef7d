// On the host the push application writes no console lines: the tools that show pushes install
// their own observer (PushSetObserver).
#include "browser/engine/framework/push/push_internal.h"

void PushConsoleStart() {}
