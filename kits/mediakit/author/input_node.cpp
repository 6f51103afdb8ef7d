#include "kits/mediakit/author/input_node.h"

#include "kits/mediakit/kit_leave.h"

PvmfMediaInputNode::PvmfMediaInputNode(MioControl* component) : component_(component) {}

PvmfMediaInputNode::~PvmfMediaInputNode() {
    if (component_ && session_) {
        if (transfer_) component_->closeTransfer(session_, transfer_);
        component_->disconnect(session_);
    }
}

PvmfMediaInputNode* PvmfMediaInputNode::Create(MioControl* component) {
    return component ? new PvmfMediaInputNode(component) : nullptr;
}

void PvmfMediaInputNode::Delete(PvmfMediaInputNode* node) {
    delete node;
}

bool PvmfMediaInputNode::Connect(InputNodeSink* sink) {
    if (sink_) return false;
    if (component_->connect(&session_, &observer_) != MIO_SUCCESS) return false;
    transfer_ = component_->openTransfer(session_);
    if (!transfer_) return false;
    transfer_->bindPeer(&peer_);
    component_->ThreadLogon(); // the component runs on this thread's scheduler
    sink_ = sink;
    return true;
}

bool PvmfMediaInputNode::Command(u32 command) {
    if (!sink_) return false;
    s32 left = kit_trap_do([&] {
        switch (command) {
        case MIO_CMD_INIT:
            component_->Init();
            break;
        case MIO_CMD_START:
            component_->Start();
            break;
        case MIO_CMD_PAUSE:
            component_->Pause();
            break;
        case MIO_CMD_STOP:
            component_->Stop();
            break;
        default:
            kit_leave(KIT_LEAVE_ARGUMENT);
        }
    });
    return left == 0;
}

void PvmfMediaInputNode::ObserverFace::commandCompleted(const MioCommandResponse& r) {
    if (n_->sink_) n_->sink_->NodeCommandDone(n_, r.command_id, r.status);
}

u32 PvmfMediaInputNode::PeerFace::writeAsync(u8, u32, const u8* data, u32 length, u32 sequence,
                                             const u32* timestamp, u32, void* context) {
    if (n_->refuse_) kit_leave(KIT_LEAVE_BUSY);
    u32 id = n_->writes_++;
    n_->sink_->NodeData(n_, data, length, timestamp ? *timestamp : 0);
    // The engine has encoded the buffer: it goes back to the component at once.
    n_->transfer_->writeComplete(MIO_SUCCESS, id, context);
    (void)sequence;
    return id;
}
