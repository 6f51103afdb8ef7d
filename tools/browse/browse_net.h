// browse net: scripts of the network layer's plumbing on the host (see browse_net.cpp).
#pragma once

extern const char kBrowseNetUsage[];
// The verb: 0 the script ran, 1 a line of it is not a command, 2 usage or file error.
int browse_net(int argc, char** argv);
