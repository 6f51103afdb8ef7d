#include "tests/flash/cfi_model.h"

#include "sim/sim.h"

namespace {

enum class Mode {
    Array,
    Query,
    Status,
    ReadId,
    ProgramData,
    EraseConfirm,
    BufferCount,
    BufferData,
    BufferConfirm,
    LockConfirm
};

struct Chip {
    Mode mode = Mode::Array;
    uint32_t status = 0x80;
    uint32_t buffer_left = 0;
    uint32_t erase_block = 0;
    uint32_t lock_block = 0;
    std::vector<std::pair<uint32_t, uint32_t>> buffer; // chip word, value
};

struct Bank {
    CfiBank pub;
    std::vector<Chip> chips;
    std::vector<uint8_t> query;
    uint32_t chip_mask;
};

uint32_t chip_words(const CfiBank& b) {
    return (1u << b.config.size_log) / b.config.chip_bytes;
}

// The erase block of a chip word, counting blocks over all regions.
uint32_t block_of(const CfiBank& b, uint32_t word, uint32_t* first_word) {
    uint32_t start = 0, n = 0;
    for (auto& [count, bytes] : b.config.regions) {
        uint32_t words = bytes / b.config.chip_bytes;
        for (uint32_t k = 0; k < count; k++, n++) {
            if (word < start + words) {
                *first_word = start;
                return n;
            }
            start += words;
        }
    }
    *first_word = start;
    return n;
}

uint32_t block_words(const CfiBank& b, uint32_t block) {
    uint32_t n = 0;
    for (auto& [count, bytes] : b.config.regions)
        for (uint32_t k = 0; k < count; k++, n++)
            if (n == block) return bytes / b.config.chip_bytes;
    return 0;
}

uint32_t chip_read(Bank* bank, uint32_t c, uint32_t word) {
    Chip& chip = bank->chips[c];
    CfiBank& b = bank->pub;
    switch (chip.mode) {
    case Mode::Array:
        return word < b.memory[c].size() ? b.memory[c][word] : bank->chip_mask;
    case Mode::Query:
        return word < bank->query.size() ? bank->query[word] : 0;
    case Mode::ReadId: {
        uint32_t first;
        uint32_t block = block_of(b, word, &first);
        if (word == first + 2) return block < b.locked[c].size() && b.locked[c][block] ? 1 : 0;
        return word == 0 ? 0x89 : 0;
    }
    default:
        return chip.status;
    }
}

void chip_write(Bank* bank, uint32_t c, uint32_t word, uint32_t value, uint32_t bus_index,
                uint32_t bus_value) {
    Chip& chip = bank->chips[c];
    CfiBank& b = bank->pub;
    uint32_t cmd = value & 0xFF;
    auto program = [&](uint32_t w, uint32_t v) {
        uint32_t first;
        uint32_t block = block_of(b, w, &first);
        if (w >= b.memory[c].size() || (block < b.locked[c].size() && b.locked[c][block])) {
            chip.status = 0x80 | 0x10 | 0x02;
            return;
        }
        b.memory[c][w] &= v;
    };
    switch (chip.mode) {
    case Mode::ProgramData:
        if (c == 0) b.programs.push_back({bus_index, bus_value});
        program(word, value);
        chip.mode = Mode::Status;
        return;
    case Mode::EraseConfirm:
        chip.mode = Mode::Status;
        if (cmd != 0xD0) {
            chip.status = 0x80 | 0x30;
            return;
        }
        if (c == 0) b.erases++;
        {
            uint32_t first;
            uint32_t block = block_of(b, word, &first);
            if (block >= b.locked[c].size()) return;
            if (b.locked[c][block]) {
                chip.status = 0x80 | 0x20 | 0x02;
                return;
            }
            uint32_t n = block_words(b, block);
            for (uint32_t i = 0; i < n; i++)
                b.memory[c][first + i] = bank->chip_mask;
        }
        return;
    case Mode::BufferCount:
        chip.buffer_left = (value & bank->chip_mask) + 1;
        chip.buffer.clear();
        chip.mode = Mode::BufferData;
        return;
    case Mode::BufferData:
        chip.buffer.push_back({word, value});
        if (--chip.buffer_left == 0) chip.mode = Mode::BufferConfirm;
        return;
    case Mode::BufferConfirm:
        chip.mode = Mode::Status;
        if (cmd != 0xD0) {
            chip.status = 0x80 | 0x30;
            return;
        }
        if (c == 0) b.buffer_writes++;
        for (auto& [w, v] : chip.buffer)
            program(w, v);
        return;
    case Mode::LockConfirm: {
        chip.mode = Mode::Status;
        uint32_t first;
        uint32_t block = block_of(b, word, &first);
        if (block < b.locked[c].size()) b.locked[c][block] = cmd == 0x01;
        return;
    }
    default:
        break;
    }
    switch (cmd) {
    case 0xFF:
        chip.mode = Mode::Array;
        break;
    case 0x98:
        if (word == 0x55 && b.config.cfi) chip.mode = Mode::Query;
        break;
    case 0x70:
        chip.mode = Mode::Status;
        break;
    case 0x50:
        chip.status = 0x80;
        break;
    case 0x90:
        chip.mode = Mode::ReadId;
        break;
    case 0x40:
    case 0x10:
        chip.mode = Mode::ProgramData;
        break;
    case 0x20:
        chip.mode = Mode::EraseConfirm;
        break;
    case 0xE8:
        chip.mode = Mode::BufferCount;
        break;
    case 0x60:
        chip.mode = Mode::LockConfirm;
        break;
    default:
        break;
    }
}

uint32_t lane_mask(uint32_t bytes) {
    return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}

uint32_t bank_read(void* ctx, uint32_t offset, unsigned size) {
    Bank* bank = static_cast<Bank*>(ctx);
    CfiBank& b = bank->pub;
    uint32_t index = offset / b.bus_bytes, within = offset % b.bus_bytes;
    uint64_t word = 0;
    for (uint32_t c = 0; c < b.config.chips; c++)
        word |= uint64_t(chip_read(bank, c, index) & bank->chip_mask)
                << (8 * b.config.chip_bytes * c);
    return uint32_t(word >> (8 * within)) & lane_mask(size);
}

void bank_write(void* ctx, uint32_t offset, uint32_t value, unsigned size) {
    Bank* bank = static_cast<Bank*>(ctx);
    CfiBank& b = bank->pub;
    uint32_t index = offset / b.bus_bytes, within = offset % b.bus_bytes;
    for (uint32_t c = 0; c < b.config.chips; c++) {
        uint32_t lane = c * b.config.chip_bytes;
        if (lane < within || lane + b.config.chip_bytes > within + size) continue; // not covered
        uint32_t v = (value >> (8 * (lane - within))) & bank->chip_mask;
        chip_write(bank, c, index, v, index, value);
    }
}

const sim::DeviceOps kBankOps = {bank_read, bank_write};

} // namespace

CfiBank* cfi_bank_map(uint32_t phys, const CfiBankConfig& config) {
    Bank* bank = new Bank;
    CfiBank& b = bank->pub;
    b.config = config;
    b.bus_bytes = config.chip_bytes * config.chips;
    bank->chip_mask = lane_mask(config.chip_bytes);
    bank->chips.resize(config.chips);
    uint32_t blocks = 0;
    for (auto& r : config.regions)
        blocks += r.first;
    b.memory.assign(config.chips, std::vector<uint32_t>(chip_words(b), bank->chip_mask));
    b.locked.assign(config.chips, std::vector<bool>(blocks, false));
    auto& q = bank->query;
    q.assign(0x2d + 4 * config.regions.size() + 8, 0);
    q[0x10] = 'Q';
    q[0x11] = 'R';
    q[0x12] = 'Y';
    q[0x13] = uint8_t(config.command_set);
    q[0x14] = uint8_t(config.command_set >> 8);
    q[0x15] = 0x31;
    q[0x1b] = 0x27;
    q[0x1c] = 0x36;
    q[0x1f] = 4;
    q[0x20] = uint8_t(config.buffer_time);
    q[0x21] = 10;
    q[0x23] = 1;
    q[0x24] = 2;
    q[0x25] = 1;
    q[0x27] = uint8_t(config.size_log);
    q[0x28] = 2;
    q[0x2a] = uint8_t(config.buffer_log);
    q[0x2c] = uint8_t(config.regions.size());
    for (size_t i = 0; i < config.regions.size(); i++) {
        uint32_t count = config.regions[i].first - 1, units = config.regions[i].second / 256;
        q[0x2d + 4 * i] = uint8_t(count);
        q[0x2e + 4 * i] = uint8_t(count >> 8);
        q[0x2f + 4 * i] = uint8_t(units);
        q[0x30 + 4 * i] = uint8_t(units >> 8);
    }
    sim::map_device(phys, (1u << config.size_log) * config.chips, &kBankOps, bank, "cfi bank");
    return &b;
}
