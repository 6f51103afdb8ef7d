// The Java peer of the media tests (programs/MediaPeer, from MEDIA_TEST_CLASSES) on the handset's
// virtual machine: the machine booted beside the IP stack, the peer loaded and opened, and the
// peer channels it serves to media threads.
#pragma once

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/pvmedia/net/peer.h"
#include "tests/ip/usb_link.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

namespace mediatest {

// In the kernel: the machine booted with the IP stack beside it and, when host is given, the USB
// Ethernet link with host on its device thread. The link's interface once it is up, or nullptr
// without host.
inline EtherIf* boot_vm_beside_ip_stack(void (*host)(void*)) {
    vmtest::boot_names_and_archive(true);
    nettest::start_ip_stack();
    EtherIf* link = nullptr;
    if (host) {
        devicemgr_init();
        link = &nettest::plug_usb_ethernet(host);
    }
    vm_beginBootstrap();
    KCHECK(vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr));
    if (link) nettest::wait_usb_ethernet_up(*link);
    return link;
}

// The MediaPeer class loaded, linked and opened on a booted machine.
inline ObjHandle* open_media_peer() {
    KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
    vmtest::DirLoader* loader = vmtest::new_dir_loader(MEDIA_TEST_CLASSES);
    ObjHandle* peer = vmtest::load_linked("MediaPeer", loader);
    vm_callStaticMethod(nullptr, peer, "open", "()V");
    KCHECK(!vm_exceptionPending());
    return peer;
}

// The peer channel the opened peer keeps in its static field name.
inline PeerChannel* peer_channel(ObjHandle* peer, const char* name) {
    u32* value = vm_staticFieldAddress(vmtest::field_named(peer, name));
    KCHECK(value && *value);
    return native_fields<PeerChannel>(word_ptr<ObjHandle>(*value));
}

} // namespace mediatest
