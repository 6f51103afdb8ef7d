// libFuzzer target: MinML's document loop over any characters, with a document whose buffer and
// handlers check what the loop asks of them. The first byte chooses whether an error report lets
// the loop go on (as a Java fatalError that returns does) and whether a start tag fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "native/com/veltra/nih/minml/minml_machine.h"

// The numeric references' digits, as the character tables give them for ASCII.
s32 char_digit(u16 c, s32 radix) {
    s32 d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10
          : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
    return d >= 0 && d < radix ? d : -1;
}

namespace {

class FuzzDocument final : public MinmlDocument {
  public:
    FuzzDocument(const uint8_t* data, size_t size, uint8_t mode)
        : data_(data), size_(size), mode_(mode) {}

    s32 read() override {
        if (failed_) abort(); // the loop must stop at the first failure
        reads_++;
        if (at_ >= size_) return kMinmlEnd;
        u8 b = data_[at_++];
        // 0xFE and 0xFF start a character above the table's range.
        if (b >= 0xFE && at_ < size_) return 0x100 | data_[at_++];
        return b;
    }
    bool save(u16 c, bool) override {
        saved_.push_back(c);
        // A parse saves at most a few characters for each one it reads.
        if (saved_.size() > 3 * reads_ + 3) abort();
        return true;
    }
    void clear() override { saved_.clear(); }
    bool take_name() override { return take(); }
    bool add_name() override { return take(); }
    bool add_value() override { return take(); }
    bool start_tag() override {
        depth_++;
        if ((mode_ & 2) && depth_ == 3) return fail();
        return true;
    }
    s32 end_tag(u16 c) override {
        if (c == '/') return --depth_ <= 0 ? 1 : 0;
        saved_.clear();
        return --depth_ <= 0 ? 1 : 0;
    }
    bool flush() override {
        saved_.clear();
        return true;
    }
    bool fatal(const char* message, s32 line, s32 column) override {
        if (!message || !*message || line < 1 || column < 0) abort();
        return (mode_ & 1) != 0;
    }
    void position(s32 line, s32 column) override {
        if (line < line_ || line > s32(reads_) + 1) abort();
        line_ = line;
        (void)column;
    }

  private:
    bool take() {
        saved_.clear();
        return true;
    }
    bool fail() {
        failed_ = true;
        return false;
    }

    const uint8_t* data_;
    size_t size_, at_ = 0, reads_ = 0;
    uint8_t mode_;
    std::vector<u16> saved_;
    s32 depth_ = 0, line_ = 1;
    bool failed_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzDocument doc(data + 1, size - 1, data[0]);
    minml_parse(&doc);
    return 0;
}
