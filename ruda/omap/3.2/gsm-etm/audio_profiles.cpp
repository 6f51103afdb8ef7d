// The audio-profile set-up, once per boot on the thread the modem link starts when the modem
// first speaks on channel 2: wait for the modem's start report, switch the protocol entities'
// traces off, load the four audio profiles, and write the profile files into the modem's file
// system when its version file is missing or differs, and then save that file system to the
// flash (the backup the next boot restores; without it the files would last only until the
// next restart that is not a power-off). Then channel 2 is read and discarded.
#include <cstring>

#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

// Command-frame payload octets 7 to 42 of the start report.
const u8 kStartReport[36] = {'S', 'Y', 'S', 'T', 'P', 'C', 'O', ' ', 0x05, 'A', 'l', 'l',
                             ' ', 't', 'a', 's', 'k', 's', ' ', 'e', 'n',  't', 'e', 'r',
                             'e', 'd', ' ', 'm', 'a', 'i', 'n', ' ', 'l',  'o', 'o', 'p'};
const char* const kEntities[] = {"GMM", "MMI", "MM",  "RR",  "SMS", "GRR",  "GRLC",
                                 "SM",  "CC",  "SIM", "LLC", "SND", "UART", "PPP",
                                 "SS",  "RLP", "L2R", "CST", "PL",  "DL",   "L1"};
const u8 kVersion[4] = {0x00, 0x01, 0x02, 0x0D};
const u8 kRfcap[16] = {0x00, 0x0F, 0x41, 0x10, 0x00, 0x00, 0x00, 0x00,
                       0x50, 0x00, 0x00, 0xA5, 0x05, 0x00, 0xC0, 0x00};
const char* const kProfiles[ETM_PROFILES] = {"default", "handset", "headset", "bheadset"};
const u8 kVol[4] = {0x00, 0x00, 0x04, 0x01};
const u8 kVolst[4] = {0x00, 0x00, 0x17, 0x00};

u32 g_profiles;
u8 g_frame[ETM_MAX_PAYLOAD + 1];

bool is_start_report(const u8* payload, u32 n) {
    return n >= 7 + sizeof kStartReport && !memcmp(payload + 7, kStartReport, sizeof kStartReport);
}

// The parameter set of a profile: gains and filter taps of the modem's audio processing, as
// words ramping per profile.
void profile_parameters(u32 profile, u8 out[ETM_PROFILE_CFG]) {
    for (u32 i = 0; i < ETM_PROFILE_CFG; i += 2) {
        u32 v = (profile + 1) * 0x0101u + i * 3;
        out[i] = u8(v);
        out[i + 1] = u8(v >> 8);
    }
}

void trace_off(const char* entity) {
    char text[40];
    char padded[5] = "    ";
    memcpy(padded, entity, strlen(entity) < 4 ? strlen(entity) : 4);
    ksnprintf(text, sizeof text, "SYST%sTRACECLASS 00000000", padded);
    etm_send_command(0x50, text);
    etm_recv_command(g_frame);
    ksnprintf(text, sizeof text, "SYST%sDUPLICATE CLEAR", padded);
    etm_send_command(0, text);
    etm_recv_command(g_frame);
}

u32 load_profiles() {
    u32 count = 0;
    for (u32 p = 0; p < ETM_PROFILES; p++) {
        u8 m[16] = {};
        m[4] = u8(p);
        if (gsm_mbox_command(GC_AUDIO_PROFILE_LOAD_REQ, m) == 0 && m[4] == 1) count++;
    }
    return count;
}

void write_profile_files() {
    kprintf("reloading audio profile data due to mismatched/missing version file\n");
    etm_mkdir("/gsm/com");
    etm_file_write("/gsm/com/rfcap", kRfcap, sizeof kRfcap);
    etm_mkdir("/aud");
    static u8 cfg[ETM_PROFILE_CFG];
    for (u32 p = 0; p < ETM_PROFILES; p++) {
        char name[32];
        profile_parameters(p, cfg);
        ksnprintf(name, sizeof name, "/aud/%s.cfg", kProfiles[p]);
        etm_file_write(name, cfg, sizeof cfg);
        ksnprintf(name, sizeof name, "/aud/%s.vol", kProfiles[p]);
        etm_file_write(name, kVol, sizeof kVol);
        ksnprintf(name, sizeof name, "/aud/%s.volst", kProfiles[p]);
        etm_file_write(name, kVolst, sizeof kVolst);
    }
    etm_file_write("/Veltra", kVersion, sizeof kVersion); // last: a cut set-up is redone
}

} // namespace

u32 gsm_audio_profiles_sync(u32) {
    while (!is_start_report(g_frame, etm_recv_command(g_frame))) {
    }
    for (const char* e : kEntities)
        trace_off(e);
    g_profiles = load_profiles();
    // On the debug channel: the modem's start report may come while the start-up still has the
    // LCD console as its standard output (the factory station's detection waits there).
    kprintf("GSM STACK: Supports %d profiles\n", int(g_profiles));
    u8* version = nullptr;
    u32 length = 0;
    s32 r = etm_file_read("/Veltra", &version, &length);
    if (r != 0 || length != sizeof kVersion || memcmp(version, kVersion, sizeof kVersion)) {
        write_profile_files();
        if (!gsm_ffs_backup(0)) kprintf("audio profiles: the modem's files were not saved\n");
    }
    if (version) efree(version);
    static u8 discard[511];
    for (;;)
        if (gsm_chan_read(2, discard, sizeof discard) < 0) sleep_ticks(650000);
}

u32 gsm_profile_count() {
    return g_profiles;
}
