// The boot splash and the boot image sequence: the built-in picture drawn while the handset
// starts, then the timed JPEG pictures listed in "jre/lib/images/boot.sequence" until the first
// screen update. Pictures are decoded with libjpeg into RGB565 and drawn centred at a point of
// the LCD text console's surface.
#pragma once

#include "ruda/port/types.h"

void splash_start();
void splash_stop();
void bootseq_start();
void bootseq_stop();

// Draws the JPEG picture centred at (x, y) of the console's surface (a negative coordinate: the
// surface's centre), its top-left corner kept on the surface, and flushes the surface.
void grl_put_image_at(const u8* data, u32 size, s32 x, s32 y);
void grl_put_image_centered(const u8* data, u32 size);
// Decodes a JPEG picture into a new heap array of width x height pixels with the three fields
// of the given bit widths packed red-green-blue from the top bit down. 1, or 0 when the data is
// not a whole picture (or memory runs short).
u32 grl_read_jpeg(const u8* data, u32 size, u32 red_bits, u32 green_bits, u32 blue_bits, u32* width,
                  u32* height, u16** pixels);

// The built-in splash picture (a JPEG in the image's read-only data).
extern const u8 splash_picture[];
extern const u32 splash_picture_size;

// The sequence thread's state, for tests: 1 while a sequence thread exists.
u32 bootseq_running();
