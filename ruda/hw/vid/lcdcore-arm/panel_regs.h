// The LCD panel's serial command link, driven by software on GPIO lines, as the panel driver
// drives it and the panel's model answers: the data line is taken at each rising clock edge, the
// chip select and the reset are low active. A Toppoly panel answers a read of its register 0
// with PANEL_TOPPOLY_ID.
#pragma once

#include "ruda/port/types.h"

constexpr u32 PANEL_CLOCK_GPIO = 136, PANEL_DATA_GPIO = 137, PANEL_SELECT_GPIO = 138,
              PANEL_POWER_GPIO = 83, PANEL_RESET_GPIO = 19;
constexpr u8 PANEL_TOPPOLY_ID = 0x09;
