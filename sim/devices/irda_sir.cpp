// SIR wrapping and unwrapping (see irda_sir.h).
#include "sim/devices/irda_sir.h"

namespace sim {

namespace {

constexpr uint8_t kBof = 0xC0, kEof = 0xC1, kEsc = 0x7D, kEscXor = 0x20;

void put_escaped(std::vector<uint8_t>& out, uint8_t b) {
    if (b == kBof || b == kEof || b == kEsc) {
        out.push_back(kEsc);
        out.push_back(uint8_t(b ^ kEscXor));
    } else {
        out.push_back(b);
    }
}

} // namespace

uint16_t sir_fcs_update(uint16_t fcs, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; i++) {
        fcs ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            fcs = (fcs & 1) ? uint16_t((fcs >> 1) ^ 0x8408) : uint16_t(fcs >> 1);
    }
    return fcs;
}

std::vector<uint8_t> sir_wrap(const uint8_t* data, size_t count, unsigned extra_bofs) {
    std::vector<uint8_t> out(extra_bofs + 1, kBof);
    for (size_t i = 0; i < count; i++)
        put_escaped(out, data[i]);
    uint16_t fcs = uint16_t(~sir_fcs_update(0xFFFF, data, count));
    put_escaped(out, uint8_t(fcs));
    put_escaped(out, uint8_t(fcs >> 8));
    out.push_back(kEof);
    return out;
}

SirDeframer::Event SirDeframer::take(uint8_t byte) {
    if (byte == kBof) {
        // A BOF starts a frame, or restarts one that had bytes (the frame before it is lost).
        in_frame_ = true;
        escaped_ = over_ = false;
        bytes_.clear();
        fcs_ = 0xFFFF;
        return kNone;
    }
    if (!in_frame_) return kNone;
    if (byte == kEof) {
        in_frame_ = false;
        if (escaped_) return kAbort; // 0x7D then EOF: the sender aborted the frame
        frame_.swap(bytes_);
        bytes_.clear();
        fcs_ok_ = !over_ && frame_.size() >= 2 && fcs_ == kSirFcsGood;
        too_long_ = over_;
        return kFrame;
    }
    if (byte == kEsc) {
        escaped_ = true;
        return kNone;
    }
    if (escaped_) {
        byte ^= kEscXor;
        escaped_ = false;
    }
    fcs_ = sir_fcs_update(fcs_, &byte, 1);
    if (bytes_.size() < limit_)
        bytes_.push_back(byte);
    else
        over_ = true;
    return kNone;
}

} // namespace sim
