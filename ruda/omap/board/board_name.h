// The name of this board: the CPU banner's first word and the board device's name.
#pragma once

inline constexpr char board_name[] = "crvl";
