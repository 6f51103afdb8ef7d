// The L2CAP and RFCOMM natives of com.veltra.svc.bluetooth.BCC (stack convention): connecting,
// servers and accepting, closing, and the data of open channels. Offsets and lengths from Java
// are checked against the array before any byte moves.
#include <string.h>

#include "bluetooth/bt_channels.h"
#include "bluetooth/btreq.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace btnat;

namespace {

constexpr u32 kRfcommChunk = 8192;

// The range [offset, offset + length) of a Java byte array, or null when it is not inside it.
u8* range_of(u32 word, s32 offset, s32 length) {
    u32 n = 0;
    u8* b = byte_array(word, &n);
    if (!b || offset < 0 || length < 0 || u32(offset) > n || u32(length) > n - u32(offset))
        return nullptr;
    return b + offset;
}

// A heap copy of the bytes to send (the array may move while the send waits).
s32 send_range(bool l2cap, s32 queue, u32 endpoint, u32 array, s32 offset, s32 length) {
    u8* src = range_of(array, offset, length);
    if (!src) return BT_IO_REFUSED;
    auto* copy = static_cast<u8*>(emalloc(u32(length) ? u32(length) : 1));
    if (!copy || is_error_ptr(copy)) return BT_IO_REFUSED;
    memcpy(copy, src, u32(length));
    s32 r = l2cap ? bt_l2cap_send(queue, endpoint, copy, u32(length))
                  : bt_rfcomm_send(queue, endpoint, copy, u32(length));
    efree(copy);
    return r;
}

// Reads into a heap buffer, then into the array found again after the wait.
s32 receive_range(bool l2cap, s32 queue, u32 endpoint, u32 array, s32 offset, s32 length) {
    if (!range_of(array, offset, length)) return BT_IO_REFUSED;
    u32 limit = l2cap ? L2CAP_RX_LIMIT : kRfcommChunk;
    u32 want = u32(length) < limit ? u32(length) : limit;
    auto* buf = static_cast<u8*>(emalloc(want ? want : 1));
    if (!buf || is_error_ptr(buf)) return BT_IO_REFUSED;
    s32 got = l2cap ? bt_l2cap_receive(queue, endpoint, buf, want)
                    : bt_rfcomm_receive(queue, endpoint, buf, want);
    if (got > 0) memcpy(range_of(array, offset, length), buf, u32(got));
    efree(buf);
    return got;
}

u32 array_length(u32 word) {
    u32 n = 0;
    return byte_array(word, &n) ? n : 0;
}

} // namespace

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "l2capConnect",
    "(IIIII[BLcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/result/L2CAPRes;",
    bcc_l2capConnect) {
    BtAddr a;
    BtL2capResult r = {kL2capNotStarted, 0, 0, 0};
    if (address_arg(p[6], &a)) r = bt_l2cap_connect(s32(p[1]), p[7], p[2], p[3], p[4], p[5], &a);
    return native_returnObject(p, l2cap_result(p[0], r.status, r.reason, r.status ? 0 : r.out_mtu,
                                               r.status ? 0 : r.in_mtu, nullptr));
}

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "l2capServerOpen",
    "(IIIILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_l2capServerOpen) {
    BtRequest* r = l2cap_open(s32(p[1]), p[5], true, p[2], p[3], p[4], 0);
    u32 psm = r ? r->psm_or_channel : 0;
    return native_returnObject(p, result(p[0], r ? 0 : kFailed, psm));
}

// clang-format off
NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capAccept",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;Lcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/result/L2CAPRes;",
              bcc_l2capAccept) {
    // clang-format on
    BtAddr remote = {};
    u32 st = bt_l2cap_accept(s32(p[1]), p[2], p[3], &remote);
    s32 out = st == 0 ? bt_l2cap_mtu(s32(p[1]), p[2], true) : 0;
    s32 in = st == 0 ? bt_l2cap_mtu(s32(p[1]), p[2], false) : 0;
    ObjHandle* dev = st == 0 ? remote_device(&remote) : nullptr;
    return native_returnObject(p, l2cap_result(p[0], st == 0 ? 0 : kFailed, 0,
                                               out < 0 ? 0 : u32(out), in < 0 ? 0 : u32(in), dev));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capClose",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_l2capClose) {
    return native_returnObject(p, result(p[0], bt_channel_close(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capServerClose",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_l2capServerClose) {
    return native_returnObject(p, result(p[0], bt_server_close(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capGetMtu",
              "(IILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_l2capGetMtu) {
    return native_return(p, u32(bt_l2cap_mtu(s32(p[1]), p[3], p[2] == 1)));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capSend",
              "(I[BILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_l2capSend) {
    return native_return(p, u32(send_range(true, s32(p[1]), p[4], p[2], 0, s32(p[3]))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capReceive",
              "(I[BLcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_l2capReceive) {
    return native_return(
        p, u32(receive_range(true, s32(p[1]), p[3], p[2], 0, s32(array_length(p[2])))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "l2capReady",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_l2capReady) {
    return native_return(p, u32(bt_l2cap_ready(s32(p[1]), p[2])));
}

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "rfcommConnect",
    "(III[BLcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_rfcommConnect) {
    BtAddr a;
    u32 st = address_arg(p[4], &a) ? bt_rfcomm_connect(s32(p[1]), p[5], p[2], p[3], &a)
                                   : kL2capNotStarted;
    return native_returnObject(p, result(p[0], st));
}

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "rfcommServerOpen",
    "(IILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_rfcommServerOpen) {
    BtRequest* r = rfcomm_open(s32(p[1]), p[3], true, p[2], 0);
    u32 channel = r ? r->psm_or_channel : 0;
    return native_returnObject(p, result(p[0], r ? 0 : kFailed, channel));
}

// clang-format off
NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommAccept",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;Lcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/result/ObjectRes;",
              bcc_rfcommAccept) {
    // clang-format on
    BtAddr remote = {};
    u32 st = bt_rfcomm_accept(s32(p[1]), p[2], p[3], &remote);
    ObjHandle* dev = st == 0 ? remote_device(&remote) : nullptr;
    return native_returnObject(p, object_result(p[0], st == 0 ? 0 : kFailed, 0, dev));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommClose",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_rfcommClose) {
    return native_returnObject(p, result(p[0], bt_channel_close(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommServerClose",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_rfcommServerClose) {
    return native_returnObject(p, result(p[0], bt_server_close(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "channelExists",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_channelExists) {
    return native_returnObject(p, result(p[0], 0, bt_channel_exists(s32(p[1]), p[2]) ? 1 : 0));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommWriteByte",
              "(IILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommWriteByte) {
    u8 b = u8(p[2]);
    return native_return(p, u32(bt_rfcomm_send(s32(p[1]), p[3], &b, 1)));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommWrite",
              "(I[BLcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommWrite) {
    return native_return(p,
                         u32(send_range(false, s32(p[1]), p[3], p[2], 0, s32(array_length(p[2])))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommWriteRange",
              "(I[BIILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommWriteRange) {
    return native_return(p, u32(send_range(false, s32(p[1]), p[5], p[2], s32(p[3]), s32(p[4]))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommCheck",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommCheck) {
    return native_return(p, u32(bt_rfcomm_check(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommReadByte",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommReadByte) {
    u8 b = 0;
    s32 got = bt_rfcomm_receive(s32(p[1]), p[2], &b, 1);
    return native_return(p, got == 1 ? b : got < 0 ? u32(got) : u32(BT_IO_REFUSED));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommRead",
              "(I[BLcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommRead) {
    return native_return(
        p, u32(receive_range(false, s32(p[1]), p[3], p[2], 0, s32(array_length(p[2])))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommReadRange",
              "(I[BIILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommReadRange) {
    return native_return(p, u32(receive_range(false, s32(p[1]), p[5], p[2], s32(p[3]), s32(p[4]))));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommAvailable",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommAvailable) {
    return native_return(p, u32(bt_rfcomm_buffered(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "rfcommSkip",
              "(IILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_rfcommSkip) {
    s32 n = s32(p[2]);
    return native_return(p, u32(n < 0 ? BT_IO_REFUSED : bt_rfcomm_drop(s32(p[1]), p[3], u32(n))));
}
