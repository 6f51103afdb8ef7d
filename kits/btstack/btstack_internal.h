// Between the stack's own files.
#pragma once

void btstack_link_start();
void btstack_link_up();
