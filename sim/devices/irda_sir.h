// The SIR wrapping of infrared frames as the IrDA controller puts them on the air and takes them
// off it: BOFs, the frame's bytes and its FCS-16 with 0xC0, 0xC1 and 0x7D escaped, the EOF. Plain
// functions without the models, so that the fuzz target can run the deframer alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// FCS-16 of SIR and HDLC (reflected polynomial 0x8408, start 0xFFFF), not yet complemented.
uint16_t sir_fcs_update(uint16_t fcs, const uint8_t* data, size_t count);
constexpr uint16_t kSirFcsGood = 0xF0B8; // the update over a frame and its own FCS

// The wire bytes of one frame: extra_bofs + 1 BOFs, the bytes and their FCS escaped, the EOF.
std::vector<uint8_t> sir_wrap(const uint8_t* data, size_t count, unsigned extra_bofs);

// Takes wire bytes one at a time and reports completed frames.
class SirDeframer {
  public:
    enum Event { kNone, kFrame, kAbort };
    // limit: the longest frame kept (its bytes with the FCS); longer ones are cut and flagged.
    explicit SirDeframer(size_t limit) : limit_(limit) {}
    Event take(uint8_t byte);
    // The frame just reported: its bytes with the two FCS bytes (at most limit), whether its FCS
    // checked, whether it ran over the limit.
    const std::vector<uint8_t>& frame() const { return frame_; }
    bool fcs_ok() const { return fcs_ok_; }
    bool too_long() const { return too_long_; }
    void set_limit(size_t limit) { limit_ = limit; }

  private:
    size_t limit_;
    bool in_frame_ = false, escaped_ = false, over_ = false;
    uint16_t fcs_ = 0xFFFF;
    std::vector<uint8_t> bytes_, frame_;
    bool fcs_ok_ = false, too_long_ = false;
};

} // namespace sim
