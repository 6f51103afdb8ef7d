// The handset's factory connection settings: a client provisioning document carried among the
// suite's resources and applied through the document processing as one provisioning session,
// the same way a pushed document is, but without a question or a PIN (it is part of the
// software, not something that arrived from outside).
#pragma once

#include <cstdint>

// The resource number and type of the factory document.
constexpr uint32_t kNqWapProvFactoryResource = 1521;
extern const char kNqWapProvFactoryType[]; // "application/vnd.wap.connectivity-wbxml"

// Applies a provisioning document: every characteristic in the bootstrap's order, committed
// as a whole. False (nothing written) when the document cannot be read or a step fails.
bool NqWapProvApplyDocument(const uint8_t* data, int32_t length);

// Results of NqWapProvFactoryStart.
enum NqWapProvFactoryResult : int32_t {
    kNqWapProvFactoryApplied = 0,
    kNqWapProvFactoryNotNeeded = 1, // the configuration already holds an access point
    kNqWapProvFactoryMissing = 2,   // no factory document among the resources
    kNqWapProvFactoryFailed = 3,    // the document was refused; nothing was written
};

// Applies the factory document when the configuration holds no access point (phone:napdef).
NqWapProvFactoryResult NqWapProvFactoryStart();
