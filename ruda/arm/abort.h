// The data-abort vector entry.
#pragma once

// Install the data-abort entry in the vector page (after the vector page is mapped).
void abort_vector_install();
