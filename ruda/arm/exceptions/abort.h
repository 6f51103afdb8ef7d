// The data-abort vector entry.
#pragma once

// Install the data-abort entry in the vector page (after the vector page is mapped).
void abort_vector_install();
// The undefined-instruction and prefetch-abort entries: both stop the system with the fault.
void undefined_vector_install();
void prefetch_vector_install();
