// The toolkit's canvas.
#pragma once

// Gives back what the drawing keeps between calls (the idle glyph strikes).
void nq_canvas_Stop();
