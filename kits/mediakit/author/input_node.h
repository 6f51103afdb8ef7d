// The media input node: drives one capture component through the kit's media I/O interfaces
// (connect, transfer, commands) and passes what the component writes to its engine.
#pragma once

#include "kits/mediakit/mio.h"

class PvmfMediaInputNode;

// What a node tells its engine, on the engine thread.
class InputNodeSink {
  public:
    // One buffer from the component; the node completes the write when this returns.
    virtual void NodeData(PvmfMediaInputNode* node, const u8* data, u32 length, u32 stamp_ms) = 0;
    // A command's report from the component (MIO_CMD_* and its status).
    virtual void NodeCommandDone(PvmfMediaInputNode* node, u32 command, s32 status) = 0;

  protected:
    ~InputNodeSink() = default;
};

class PvmfMediaInputNode {
  public:
    KIT_HEAP_OBJECT
    static PvmfMediaInputNode* Create(MioControl* component); // null when memory is short
    static void Delete(PvmfMediaInputNode* node);
    ~PvmfMediaInputNode();
    PvmfMediaInputNode(const PvmfMediaInputNode&) = delete;
    PvmfMediaInputNode& operator=(const PvmfMediaInputNode&) = delete;

    // Connects the component and binds this node as its transfer peer. false on failure.
    bool Connect(InputNodeSink* sink);
    // The component's commands; each is reported later through NodeCommandDone.
    bool Command(u32 command);
    MioControl* Component() const { return component_; }
    u32 Writes() const { return writes_; }
    // Refuses the component's writes with the node's busy leave while set (for tests).
    void SetRefuse(bool refuse) { refuse_ = refuse; }

  private:
    explicit PvmfMediaInputNode(MioControl* component);

    class ObserverFace : public MioObserver {
      public:
        explicit ObserverFace(PvmfMediaInputNode* n) : n_(n) {}
        void commandCompleted(const MioCommandResponse& r) override;

      private:
        PvmfMediaInputNode* n_;
    };
    class PeerFace : public MioTransfer {
      public:
        explicit PeerFace(PvmfMediaInputNode* n) : n_(n) {}
        void bindPeer(MioTransferPeer*) override {}
        void offerAllocators() override {}
        u32 writeAsync(u8 format_type, u32 format_index, const u8* data, u32 length, u32 sequence,
                       const u32* timestamp, u32 flags, void* context) override;
        void writeComplete(s32, u32, void*) override {}
        u32 readRequest() override { return 0; }
        void readDone() override {}
        void statusUpdate(u32) override {}
        void cancelTransfer(u32) override {}
        void cancelAllTransfers() override {}

      private:
        PvmfMediaInputNode* n_;
    };

    MioControl* component_;
    MioTransfer* transfer_ = nullptr;
    void* session_ = nullptr;
    InputNodeSink* sink_ = nullptr;
    ObserverFace observer_{this};
    PeerFace peer_{this};
    u32 writes_ = 0;
    bool refuse_ = false;
};
