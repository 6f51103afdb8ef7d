// Start of a simulated run: options, the boot code's part (memory, the boot arguments) and the
// entry into the image; the end of a run.
#include <getopt.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kits/flashkit/doc_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/internal.h"

namespace sim {

Options g_options;
char** g_argv;

namespace {

bool g_initialised;

uint32_t sdram_size_from_config(uint32_t config) {
    // Bits 0-2 of the SDRAM controller's configuration word select the size: 16 MB << n.
    if (config == 0) return kDefaultSdramSize;
    uint32_t n = config & 7;
    if (n > 3) n = 3; // the window is 128 MB at most below the error-code range
    return (16u << 20) << n;
}

// The run-time limit holds for the whole run, across resets: in wall time its deadline on the
// monotonic clock, in virtual time the virtual seconds left, handed to the next boot.
constexpr const char* kLimitEnv = "HANDSET_LIMIT";
timespec g_deadline;

int64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void time_limit_thread(void*) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &g_deadline, nullptr) == EINTR) {
    }
    halt(kExitTimeLimit, "time limit reached");
}

// Take over the limit of the boot before a reset, if there was one.
void take_over_limit(Options& o) {
    const char* e = getenv(kLimitEnv);
    int64_t deadline = int64_t(mono_ns() + o.time_limit_s * 1e9);
    if (e && o.time_limit_s > 0) {
        if (!o.virtual_time && !strncmp(e, "wall:", 5)) deadline = strtoll(e + 5, nullptr, 10);
        if (o.virtual_time && !strncmp(e, "virtual:", 8)) {
            o.time_limit_s = atof(e + 8);
            if (o.time_limit_s <= 0) o.time_limit_s = 1e-9; // used up: stops at once
        }
    }
    unsetenv(kLimitEnv);
    g_deadline.tv_sec = time_t(deadline / 1000000000);
    g_deadline.tv_nsec = long(deadline % 1000000000);
}

void usage(const char* prog) {
    printf("usage: %s [options]\n"
           "Boots the image on the simulated handset.\n\n"
           "  --nand FILE       NAND flash image (DiskOnChip contents); what the system writes\n"
           "                    goes into it at once and lasts across restarts\n"
           "  --snapshot        keep the NAND image file as it was: the run (with its\n"
           "                    restarts) works on a copy in memory, dropped at its end\n"
           "  --sd FILE         SD card image, inserted at start\n"
           "  --sd-fail-reads SECTOR:COUNT  the next COUNT reads of the card's blocks that\n"
           "                    include SECTOR end in a data time-out (armed at power-on,\n"
           "                    not again at a restart)\n"
           "  --control PATH    the control socket (default: $HANDSET_CONTROL, else none):\n"
           "                    line commands such as 'sd insert FILE', 'uart 1 cts 0', 'help'\n"
           "  --time MODE       'wall' (default): the tick follows the host clock;\n"
           "                    'virtual': time counts work: 2 us per system call, a tick\n"
           "                    per backward branch, call and return of the Java\n"
           "                    interpreter, and, while every thread waits, straight to\n"
           "                    the next deadline; 2 ms of host processor time without\n"
           "                    any such step moves it 2 ms (or to a nearer deadline)\n"
           "  --limit SECONDS   stop the run after this long (exit code %d)\n"
           "  --debug WHERE     kernel debug channel: 'stdout' (default), 'pty' or 'tcp:PORT'\n"
           "  --sdram-mb N      SDRAM size: 16, 32, 64 (default) or 128\n"
           "  --uart1 WHERE     host end of UART 1 (\"BTUART\"): 'pty' or 'tcp:PORT' in place of\n"
           "                    the Bluetooth chip model that is there without it\n"
           "  --uart2 WHERE     host end of UART 2 (\"COM2\"): 'pty' or 'tcp:PORT'\n"
           "  --die-id HEX      the processor's 64-bit die identification\n"
           "  --panel TYPE      the LCD panel: 'toppoly' (default) or 'sony'\n"
           "  --r0 VALUE        first boot argument (default: from the flash image, else -1)\n"
           "  --alarm-start     the real-time clock's alarm powered the handset on\n"
           "  --charger-start   the charger powered the handset on: the USB cable (bus power,\n"
           "                    no host) is in from the power-on and stays in across restarts\n"
           "                    ('usb cable out' pulls it), so the start shows the charging\n"
           "                    screen until the power key\n"
           "  --ui-scene NAME   boot text \"ui-scene=NAME\" (second boot argument): the browser\n"
           "                    suite shows the toolkit's demo scene NAME (views, softkeys,\n"
           "                    menu, dialogs) in place of the browser\n"
           "  --updater-tftp ADDR/DIR  boot text \"updater=tftp:ADDR/DIR\" (second boot\n"
           "                    argument): the updater fetches the package from the TFTP server\n"
           "                    ADDR (empty: the DHCP boot file's or its default), directory\n"
           "                    DIR, and installs it in place of its menu\n"
           "  --update          a power-on with the update request: the boot code starts the\n"
           "                    loader (lcrvl beside this image), which starts ucrvl.image\n"
           "                    from the SD card\n"
           "  --help            this text\n\n"
           "A restart runs the launcher again with the same memory, flash, card and clock; it\n"
           "starts the system image jcrvl beside this image (with the reboot marker that an\n"
           "update leaves, cleared, as without it).\n"
           "Exit status: %d when the handset powers off, %d at the time limit.\n",
           prog, kExitTimeLimit, kExitPowerOff, kExitTimeLimit);
}

void check_readable(const char* what, const char* path) {
    if (!path) return;
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "%s: cannot open %s '%s': %s\n", g_argv[0], what, path, strerror(errno));
        exit(2);
    }
    fclose(f);
}

void add_own_text(uintptr_t lo, uintptr_t hi) {
    if (lo >= hi || g_cpu.own_text_count == Cpu::kMaxTextRanges) return;
    g_cpu.own_text[g_cpu.own_text_count][0] = lo;
    g_cpu.own_text[g_cpu.own_text_count][1] = hi;
    g_cpu.own_text_count++;
}

// Every executable segment of the image is the system's own code (the paged region lies after
// the end of the text).
int add_image_segments(dl_phdr_info* info, size_t, void* image) {
    const auto* im = static_cast<const ImageInfo*>(image);
    bool found = false;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        if (lo <= im->text_start && im->text_start < lo + ph.p_memsz) found = true;
    }
    if (!found) return 0; // not the image
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        add_own_text(lo, lo + ph.p_memsz);
    }
    return 1;
}

// The boot text goes one page below the paging directory; the second boot argument points at it.
constexpr uint32_t kBootTextAt = 0x102FF000u, kBootTextRoom = 64;

bool scene_name_ok(const char* name) {
    size_t n = strlen(name);
    if (n == 0 || n + sizeof "ui-scene=" > kBootTextRoom) return false;
    for (size_t i = 0; i < n; i++)
        if (!isalnum(static_cast<unsigned char>(name[i])) && name[i] != '-' && name[i] != '_')
            return false;
    return true;
}

bool tftp_where_ok(const char* where) {
    size_t n = strlen(where);
    if (n == 0 || n + sizeof "updater=tftp:" > kBootTextRoom) return false;
    for (size_t i = 0; i < n; i++)
        if (!isalnum(static_cast<unsigned char>(where[i])) && !strchr("./-_", where[i]))
            return false;
    return true;
}

} // namespace

uint32_t load_paging_directory(const char* nand_image) {
    constexpr uint32_t kMagic = 0x4B505A43u, kAt = DOC_PART_START[1], kRam = 0x10300000u;
    constexpr uint32_t kMaxWords = 0x100000u / 4;
    if (!nand_image) return 0xFFFFFFFFu;
    FILE* f = fopen(nand_image, "rb");
    if (!f) return 0xFFFFFFFFu;
    uint32_t head[2] = {};
    uint32_t result = 0xFFFFFFFFu;
    if (fseek(f, kAt, SEEK_SET) == 0 && fread(head, 4, 2, f) == 2 && head[0] == kMagic &&
        head[1] > 0 && head[1] < kMaxWords) {
        uint8_t* ram = phys(kRam, (head[1] + 1) * 4);
        if (ram && fseek(f, kAt + 4, SEEK_SET) == 0 && fread(ram, 4, head[1] + 1, f) == head[1] + 1)
            result = kRam;
    }
    fclose(f);
    return result;
}

const Options& options() {
    return g_options;
}

void limit_before_exec() {
    if (g_options.time_limit_s <= 0) return;
    char buf[64];
    if (g_options.virtual_time)
        snprintf(buf, sizeof buf, "virtual:%.9f",
                 g_options.time_limit_s - double(ticks()) / double(kTicksPerSecond));
    else
        snprintf(buf, sizeof buf, "wall:%lld",
                 (long long)g_deadline.tv_sec * 1000000000 + g_deadline.tv_nsec);
    setenv(kLimitEnv, buf, 1);
}

void init(const Options& opts, const ImageInfo& image) {
    if (g_initialised) fatal("simulator initialised twice");
    g_initialised = true;
    g_options = opts;
    take_over_limit(g_options);
    g_cpu.own_text_count = 0;
    dl_iterate_phdr(add_image_segments, const_cast<ImageInfo*>(&image));
    if (g_cpu.own_text_count == 0) add_own_text(image.text_start, image.text_end);
    mirror_set_image(image.text_start, image.end);
    memory_init(sdram_size_from_config(opts.sdram_config), true, &image);
    clock_init(opts.virtual_time);
    clkctl_init();
    regfiles_init();
    intc_init();
    mputimer_init();
    rtc_model_init();
    // A reset re-executes the image with the kept memory: only the power-on was the alarm's.
    if (opts.alarm_start && !getenv("HANDSET_SDRAM_FD")) rtc_model_alarm_power_on();
    gauge_init();
    gpio_model_init();
    power_model_init();
    lights_model_init();
    dbgport_init();
    doc_init();
    boot_code_init();
    uart_model_init();
    irda_model_init();
    engines_init();
    dma_model_init();
    mmc_model_init();
    modem_model_init();
    usb_model_init();
    lcd_model_init();
    panel_model_init(opts.sony_panel ? PanelType::Sony : PanelType::Toppoly);
    keypad_model_init();
    uwire_model_init();
    eac_model_init();
    camera_model_init();
    hostlink_model_init();
    if (!control_start(opts.control_path)) fatal("cannot make the control socket");
    signals_init();
    g_cpu.cpsr = PSR_SVC | PSR_I | PSR_F;
    if (opts.time_limit_s > 0 && !opts.virtual_time)
        start_device_thread(time_limit_thread, nullptr, "time limit");
    usb_serial_take_over();
    control_host_ends_take_over();
    // Plugged as through the control socket, so the cable stays in as a kept host end.
    if (opts.charger_start && !getenv("HANDSET_SDRAM_FD")) {
        std::string answer = control_command("usb cable in");
        if (answer.rfind("ok", 0) != 0) fatal("cannot plug the charger: %s", answer.c_str());
    }
}

void host_init(uint32_t sdram) {
    if (g_initialised) return;
    g_initialised = true;
    memory_init(sdram, false, nullptr);
    g_cpu.cpsr = PSR_SYS | PSR_I | PSR_F;
}

int launch(int argc, char** argv, const ImageInfo& image) {
    g_argv = argv;
    Options o;
    bool have_r0 = false, update_request = false;
    const char* ui_scene = nullptr;
    const char* updater_tftp = nullptr;
    static const option longopts[] = {
        {"nand", required_argument, nullptr, 'n'},    {"sd", required_argument, nullptr, 's'},
        {"time", required_argument, nullptr, 't'},    {"limit", required_argument, nullptr, 'l'},
        {"debug", required_argument, nullptr, 'd'},   {"sdram-mb", required_argument, nullptr, 'm'},
        {"r0", required_argument, nullptr, 'r'},      {"help", no_argument, nullptr, 'h'},
        {"uart1", required_argument, nullptr, 'u'},   {"uart2", required_argument, nullptr, 'v'},
        {"control", required_argument, nullptr, 'c'}, {"die-id", required_argument, nullptr, 'i'},
        {"panel", required_argument, nullptr, 'p'},   {"alarm-start", no_argument, nullptr, 'A'},
        {"snapshot", no_argument, nullptr, 'S'},      {"ui-scene", required_argument, nullptr, 'U'},
        {"charger-start", no_argument, nullptr, 'C'}, {"update", no_argument, nullptr, 'P'},
        {"updater-tftp", required_argument, nullptr, 'T'},
        {"sd-fail-reads", required_argument, nullptr, 'F'}, {nullptr, 0, nullptr, 0}};
    int c;
    while ((c = getopt_long(argc, argv, "", longopts, nullptr)) != -1) {
        switch (c) {
        case 'n':
            o.nand_image = optarg;
            break;
        case 's':
            o.sd_image = optarg;
            break;
        case 'F': {
            char* end = nullptr;
            unsigned long sector = strtoul(optarg, &end, 0), count = 0;
            bool ok = end != optarg && *end == ':' && sector <= 0xFFFFFFFFul;
            if (ok) {
                const char* c = end + 1;
                count = strtoul(c, &end, 0);
                ok = end != c && *end == 0 && count > 0 && count <= 0xFFFFFFFFul;
            }
            if (!ok) {
                fprintf(stderr, "%s: --sd-fail-reads takes SECTOR:COUNT (COUNT above 0)\n",
                        argv[0]);
                return 2;
            }
            o.sd_fail_reads_sector = uint32_t(sector);
            o.sd_fail_reads_count = uint32_t(count);
            break;
        }
        case 't':
            if (!strcmp(optarg, "virtual")) {
                o.virtual_time = true;
                o.virtual_ticks_per_call = kVirtualTicksPerCall;
            } else if (!strcmp(optarg, "wall"))
                o.virtual_time = false;
            else {
                fprintf(stderr, "%s: --time takes 'wall' or 'virtual'\n", argv[0]);
                return 2;
            }
            break;
        case 'l':
            o.time_limit_s = atof(optarg);
            break;
        case 'd':
            if (!strcmp(optarg, "stdout"))
                o.debug = DebugTarget::Stdout;
            else if (!strcmp(optarg, "pty"))
                o.debug = DebugTarget::Pty;
            else if (!strncmp(optarg, "tcp:", 4)) {
                o.debug = DebugTarget::Tcp;
                o.debug_port = atoi(optarg + 4);
            } else {
                fprintf(stderr, "%s: --debug takes stdout, pty or tcp:PORT\n", argv[0]);
                return 2;
            }
            break;
        case 'm': {
            int mb = atoi(optarg);
            uint32_t cfg = mb == 16 ? 8 : mb == 32 ? 9 : mb == 64 ? 10 : mb == 128 ? 11 : 0;
            if (!cfg) {
                fprintf(stderr, "%s: --sdram-mb takes 16, 32, 64 or 128\n", argv[0]);
                return 2;
            }
            o.sdram_config = cfg;
            break;
        }
        case 'r':
            o.boot_r0 = uint32_t(strtoul(optarg, nullptr, 0));
            have_r0 = true;
            break;
        case 'u':
        case 'v':
            if (strcmp(optarg, "pty") && strncmp(optarg, "tcp:", 4)) {
                fprintf(stderr, "%s: --uart1 and --uart2 take pty or tcp:PORT\n", argv[0]);
                return 2;
            }
            o.uart_host[c == 'u' ? 0 : 1] = optarg;
            break;
        case 'c':
            o.control_path = optarg;
            break;
        case 'i':
            o.die_id = strtoull(optarg, nullptr, 16);
            break;
        case 'p':
            if (strcmp(optarg, "toppoly") != 0 && strcmp(optarg, "sony") != 0) {
                fprintf(stderr, "%s: --panel takes 'toppoly' or 'sony'\n", argv[0]);
                return 2;
            }
            o.sony_panel = strcmp(optarg, "sony") == 0;
            break;
        case 'S':
            o.nand_snapshot = true;
            break;
        case 'A':
            o.alarm_start = true;
            break;
        case 'C':
            o.charger_start = true;
            break;
        case 'P':
            update_request = true;
            break;
        case 'T':
            if (!tftp_where_ok(optarg)) {
                fprintf(stderr, "%s: --updater-tftp takes ADDR/DIR of letters, digits, '.', '/', "
                                "'-' and '_'\n", argv[0]);
                return 2;
            }
            updater_tftp = optarg;
            break;
        case 'U':
            if (!scene_name_ok(optarg)) {
                fprintf(stderr, "%s: --ui-scene takes a name of letters, digits, '-' and '_'\n",
                        argv[0]);
                return 2;
            }
            ui_scene = optarg;
            break;
        case 'h':
            usage(argv[0]);
            return 0;
        default:
            usage(argv[0]);
            return 2;
        }
    }
    if (optind < argc) {
        fprintf(stderr, "%s: unexpected argument '%s'\n", argv[0], argv[optind]);
        return 2;
    }
    check_readable("flash image", o.nand_image);
    check_readable("SD card image", o.sd_image);
    char why[256];
    if (!host_fp_state_fits(why, sizeof why)) {
        fprintf(stderr, "%s: cannot run here: %s\n", argv[0], why);
        return kExitHostUnsupported;
    }
    boot_code_power_on(update_request, o.nand_image, &o.boot_r0, &o.boot_r1, &have_r0);
    init(o, image);
    if (!have_r0) o.boot_r0 = load_paging_directory(o.nand_image);
    if (updater_tftp) {
        char* text = reinterpret_cast<char*>(phys(kBootTextAt, kBootTextRoom));
        if (!text) fatal("no SDRAM for the boot text");
        snprintf(text, kBootTextRoom, "updater=tftp:%s", updater_tftp);
        o.boot_r1 = kBootTextAt;
    } else if (ui_scene) {
        char* text = reinterpret_cast<char*>(phys(kBootTextAt, kBootTextRoom));
        if (!text) fatal("no SDRAM for the boot text");
        snprintf(text, kBootTextRoom, "ui-scene=%s", ui_scene);
        o.boot_r1 = kBootTextAt;
    }
    // The boot code enters the image in a privileged mode with both interrupt masks set.
    image.entry(o.boot_r0, o.boot_r1);
    halt(kExitHalt, nullptr);
}

[[noreturn]] void halt(int code, const char* why) {
    if (why) fprintf(stderr, "\nsim: %s\n", why);
    fflush(nullptr);
    _exit(code);
}

[[noreturn]] void fatal(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    fprintf(stderr, "\nsim: fatal: %s\n", buf);
    fflush(nullptr);
    _exit(kExitSimFault);
}

} // namespace sim
