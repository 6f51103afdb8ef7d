// IrLMP as IrLAP reaches it.
#pragma once

#include "ruda/port/types.h"

struct IrFrame;

// An in-sequence I-frame's information (the receiver owns the frame).
void lmp_input(IrFrame* frame);
// The link came up (secondary: after the UA) or closed with a reason (1 normal, 3 lost, 0xFF).
void lmp_link_up();
void lmp_link_closed(u8 reason);
