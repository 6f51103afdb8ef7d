// Compaction of a fragmented handle region with locked blocks, against a model of the region:
// after every compaction each block lies where the model's walk puts it (which blocks moved,
// where, the trimmed sizes, the top and the hole), every handle reads back its own bytes and a
// locked handle kept its address.
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "browser/framework/memory/mid_internal.h"
#include "suite_fixture.h"

using namespace nqmid;

namespace {

using MidCompactTest = Suite;

// A block of the model: its size and owner (an index into the test's handles, -1 when free).
struct ModelBlock {
    uint32_t size;
    int owner;
};

struct Model {
    std::map<uint32_t, ModelBlock> blocks; // by address, beg .. top
    uint32_t beg = 0, top = 0, hole = 0;
};

struct Handle {
    NqMID* mid = nullptr;
    uint8_t seed = 0;
    bool locked = false;
    uint32_t lockedAt = 0; // the data address while locked
};

Model read_region(NqMidRegion* r, const std::map<uint32_t, int>& ownerOf) {
    Model m;
    m.beg = r->beg;
    m.top = r->top;
    m.hole = r->hole;
    for (uint32_t p = r->beg; p < r->top; p += MID_BLOCK::at(p)->size) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        int owner = -1;
        if (b->mid) {
            auto it = ownerOf.find(b->mid);
            owner = it == ownerOf.end() ? -2 : it->second; // -2: not one of the test's handles
        }
        m.blocks[p] = {b->size, owner};
    }
    return m;
}

// The compaction as the region is meant to do it, one block at a time over the model.
bool model_compact(Model& m, const std::vector<Handle>& hs) {
    auto need = [&](int o) { return (uint32_t(NqMidGetSize(hs[size_t(o)].mid)) + 15) & ~7u; };
    auto movable = [&](int o) { return o >= 0 && !hs[size_t(o)].locked; };
    m.hole = m.beg;
    bool holeSet = false;
    uint32_t p = m.beg;
    while (p < m.top) {
        ModelBlock& b = m.blocks.at(p);
        if (b.owner >= 0) {
            uint32_t n = need(b.owner);
            if (b.size <= n) {
                p += b.size;
                continue;
            }
            m.blocks[p + n] = {b.size - n, -1};
            b.size = n;
            p += n;
        }
        ModelBlock& run = m.blocks.at(p);
        while (p + run.size != m.top && m.blocks.at(p + run.size).owner < 0) {
            uint32_t nx = p + run.size;
            run.size += m.blocks.at(nx).size;
            m.blocks.erase(nx);
        }
        if (p + run.size == m.top) {
            m.blocks.erase(p);
            m.top = p;
            if (m.hole > m.top) m.hole = m.beg;
            return true;
        }
        uint32_t runSize = run.size;
        int fit = -1;
        for (auto it = m.blocks.find(p + runSize); it != m.blocks.end(); ++it) {
            int o = it->second.owner;
            if (movable(o) && uint32_t(NqMidGetSize(hs[size_t(o)].mid)) + 8 <= runSize) {
                fit = o;
                it->second.owner = -1;
                break;
            }
        }
        if (fit >= 0) {
            run.owner = fit;
            continue;
        }
        ModelBlock after = m.blocks.at(p + runSize);
        if (movable(after.owner)) {
            m.blocks.erase(p + runSize);
            m.blocks[p] = after;
            m.blocks[p + after.size] = {runSize, -1};
            p += after.size;
            continue;
        }
        if (!holeSet) {
            m.hole = p;
            holeSet = true;
        }
        p += runSize;
    }
    return false;
}

void fill(const Handle& h) {
    uint8_t* p = static_cast<uint8_t*>(NqMidGetPtr(h.mid));
    for (int32_t i = 0; i < NqMidGetSize(h.mid); i++)
        p[i] = uint8_t(h.seed + i * 7);
}

bool holds(const Handle& h) {
    const uint8_t* p = static_cast<const uint8_t*>(NqMidGetPtr(h.mid));
    if (!p) return false;
    for (int32_t i = 0; i < NqMidGetSize(h.mid); i++)
        if (p[i] != uint8_t(h.seed + i * 7)) return false;
    return true;
}

TEST_F(MidCompactTest, CompactionOfAFragmentedRegionMatchesTheModel) {
    int compactions = 0, moved = 0, lockedSeen = 0;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        uint32_t size = 0x6000;
        NqMidRegion* r = NqMidCreateDetachedRegion(&size);
        ASSERT_NE(r, nullptr);
        ASSERT_GT(NqMidAdoptRegion(r), 0);
        std::vector<Handle> hs;
        // Small runs and large blocks side by side, so that most runs fit nothing, some fit a
        // block far behind them, and locked blocks split the region.
        auto pick_size = [&]() {
            uint32_t k = rng() % 10;
            return int32_t(k < 4 ? rng() % 16 : k < 8 ? 16 + rng() % 120 : 200 + rng() % 500);
        };
        for (int step = 0; step < 700; step++) {
            uint32_t op = rng() % 100;
            if (op < 45 || hs.empty()) {
                Handle h;
                h.mid = NqMidAllocInRegion(r, pick_size());
                if (!h.mid) continue;
                h.seed = uint8_t(rng());
                fill(h);
                hs.push_back(h);
            } else if (op < 70) {
                size_t i = rng() % hs.size();
                if (hs[i].locked) NqMidUnlock(hs[i].mid);
                NqMidDelete(hs[i].mid);
                hs.erase(hs.begin() + long(i));
            } else if (op < 82) {
                Handle& h = hs[rng() % hs.size()];
                int32_t n = NqMidGetSize(h.mid);
                if (n > 0) {
                    ASSERT_TRUE(NqMidResize(h.mid, int32_t(rng() % uint32_t(n))));
                }
            } else if (op < 94) {
                Handle& h = hs[rng() % hs.size()];
                if (h.locked) {
                    NqMidUnlock(h.mid);
                    h.locked = false;
                } else if (rng() % 3 == 0) {
                    h.lockedAt = ptr_word(NqMidLock(h.mid));
                    h.locked = true;
                }
            } else {
                std::map<uint32_t, int> ownerOf;
                for (size_t i = 0; i < hs.size(); i++)
                    ownerOf[ptr_word(hs[i].mid)] = int(i);
                Model m = read_region(r, ownerOf);
                for (const auto& [addr, blk] : m.blocks)
                    ASSERT_NE(blk.owner, -2) << "a block of an unknown handle at " << addr;
                std::vector<uint32_t> before;
                for (const Handle& h : hs)
                    before.push_back(ptr_word(NqMidGetPtr(h.mid)));
                bool lowered = model_compact(m, hs);
                Lock();
                bool did = r->Compact();
                Unlock();
                compactions++;
                EXPECT_EQ(did, lowered);
                Model got = read_region(r, ownerOf);
                ASSERT_EQ(got.top, m.top);
                EXPECT_EQ(got.hole, m.hole);
                ASSERT_EQ(got.blocks.size(), m.blocks.size());
                for (auto it = m.blocks.begin(), jt = got.blocks.begin(); it != m.blocks.end();
                     ++it, ++jt) {
                    ASSERT_EQ(jt->first, it->first);
                    ASSERT_EQ(jt->second.size, it->second.size) << "block at " << it->first;
                    ASSERT_EQ(jt->second.owner, it->second.owner) << "block at " << it->first;
                }
                for (auto& [addr, blk] : got.blocks)
                    if (blk.owner >= 0 && ptr_word(NqMidGetPtr(hs[size_t(blk.owner)].mid)) !=
                                              addr + MID_BLOCK_OVERHEAD)
                        ADD_FAILURE() << "handle not pointing at its block";
                for (size_t i = 0; i < hs.size(); i++)
                    if (ptr_word(NqMidGetPtr(hs[i].mid)) != before[i]) moved++;
            }
            for (const Handle& h : hs) {
                ASSERT_TRUE(holds(h));
                if (h.locked) {
                    ASSERT_EQ(ptr_word(NqMidGetPtr(h.mid)), h.lockedAt);
                    lockedSeen++;
                }
            }
            ASSERT_TRUE(NqMidIntegrityCheck());
        }
        for (Handle& h : hs) {
            if (h.locked) NqMidUnlock(h.mid);
            NqMidDelete(h.mid);
        }
        NqMidCompactAll();
        EXPECT_TRUE(r->Empty());
        NqMidReclaimAllRegions();
    }
    EXPECT_GT(compactions, 300);
    EXPECT_GT(lockedSeen, 1000);
    EXPECT_GT(moved, 1000);
}

} // namespace
