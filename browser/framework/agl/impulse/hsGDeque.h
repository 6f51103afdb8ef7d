// A double-ended queue of fixed-size elements in blocks of elements-per-block elements. Blocks
// at the back fill upwards from their start; a block made for the front fills downwards from
// its limit. Throws ("S32", 5000) for negative bulk counts.
#pragma once

#include <cstdint>

class hsGDeque {
  public:
    struct Block {
        Block* fNext;
        Block* fPrev;
        uint8_t* fBegin;
        uint8_t* fEnd;
        uint8_t* fLimit;
        uint8_t* Start() { return reinterpret_cast<uint8_t*>(this + 1); }
    };

    hsGDeque(int32_t elemSize, int32_t elemsPerBlock);
    ~hsGDeque() { Reset(); }
    hsGDeque(const hsGDeque&) = delete;
    hsGDeque& operator=(const hsGDeque&) = delete;

    int32_t Count() const { return fCount; }
    bool Empty() const { return fCount == 0; }
    int32_t ElemSize() const { return fElemSize; }

    void* PushBack();
    void* PushBack(const void* elem);
    void PushBack(int32_t n, const void* data);
    void* PushFront();
    void* PushFront(const void* elem);
    bool PopFront(void* out);
    int32_t PopFront(int32_t n, void* out);
    bool PopBack(void* out);
    void* Front() const;
    void* Back() const;
    void Reset();
    void Assign(const hsGDeque& other);
    int32_t CopyAll(void* out) const;

    class Iter {
      public:
        explicit Iter(const hsGDeque& q);
        void* Next();
        bool Next(void* out);
        int32_t Next(int32_t n, void* out);
        // The position and the number of elements left in the block; moves to the next block.
        void* NextBlock(int32_t* count);

      private:
        const hsGDeque* fQueue;
        Block* fBlock;
        uint8_t* fPos;
    };

    class ReverseIter {
      public:
        explicit ReverseIter(const hsGDeque& q);
        void* Prev();

      private:
        const hsGDeque* fQueue;
        Block* fBlock;
        uint8_t* fPos; // just past the element Prev returns next
    };

    int32_t BlockCount() const;

  private:
    Block* NewBlock();
    void FreeBlock(Block* b);
    Block* fHead = nullptr;
    Block* fTail = nullptr;
    int32_t fElemSize;
    int32_t fElemsPerBlock;
    int32_t fCount = 0;
};
