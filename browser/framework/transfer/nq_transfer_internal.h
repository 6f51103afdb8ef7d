// What the transfer layer's files share.
#pragma once

#include "browser/framework/transfer/nq_transfer.h"

// Posts a transfer event, counting it against its id until it is dispatched or dropped.
void NqTransferPost(NqTransfer* event);
