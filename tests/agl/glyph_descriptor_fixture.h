// A glyph descriptor of the two entries the text context writes first: the text record and the
// scaler factory, each padded as the descriptor lays them out, with its length and check.
#pragma once

#include <cstring>

#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGScalerContext.h"

inline hsGGlyphDescriptor* text_and_scaler_descriptor(const hsGTextRec& rec,
                                                      hsGScalerFactory factory) {
    uint32_t lengths[2] = {sizeof rec, sizeof factory};
    hsGGlyphDescriptor* d = hsGGlyphDescriptor::AllocFor(2, lengths);
    uint32_t* w = reinterpret_cast<uint32_t*>(d);
    d->fCount = 2;
    uint32_t at = hsGGlyphDescriptor::kHeaderSize / 4;
    w[at++] = hsGTag("TRec");
    w[at++] = sizeof rec;
    std::memcpy(&w[at], &rec, sizeof rec);
    at += hsGGlyphDescriptor::Pad(sizeof rec) / 4;
    w[at++] = hsGTag("Sclr");
    w[at++] = sizeof factory;
    std::memset(&w[at], 0, hsGGlyphDescriptor::Pad(sizeof factory));
    std::memcpy(&w[at], &factory, sizeof factory);
    d->fLength = hsGGlyphDescriptor::ComputeSize(2, lengths);
    hsGGlyphDescriptor::ComputeCheck(d);
    return d;
}
