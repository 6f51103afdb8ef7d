// browse sms: GSM 03.40 PDUs on the host. `encode` writes the SMS-SUBMIT PDUs of one message in
// hex, one a line; `decode` prints the fields of one received or submitted PDU.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/net/sms/nq_sms_gsm.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseSmsUsage[] =
    "       browse sms encode [--udh HEX] [--ucs2] [--8bit] --to NUMBER TEXT\n"
    "       browse sms decode HEX\n"
    "       browse sms receive [--root DIR] [--smsc NUMBER] HEX...\n"
    "\n"
    "sms     encode: the SMS-SUBMIT PDUs of TEXT (segmented with the concatenation element\n"
    "        when it does not fit one) in hex, one a line; --udh gives the header's elements,\n"
    "        --8bit sends TEXT's bytes as data, --ucs2 as UCS2. decode: the PDU's fields, one\n"
    "        a line: type, from or to, dcs, udh (without the concatenation element), concat\n"
    "        REF COUNT SEQUENCE, text or data (hex). Refused input exits 1.\n";

namespace {

bool parse_hex(const char* text, std::vector<uint8_t>* out) {
    out->clear();
    size_t n = strlen(text);
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        unsigned v;
        char pair[3] = {text[i], text[i + 1], 0};
        if (!isxdigit(uint8_t(pair[0])) || !isxdigit(uint8_t(pair[1])) || sscanf(pair, "%2x", &v) != 1)
            return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

void print_hex(const uint8_t* p, int32_t n) {
    for (int32_t i = 0; i < n; i++) printf("%02X", p[i]);
}

int encode(int argc, char** argv) {
    std::vector<uint8_t> udh;
    bool ucs2 = false, binary = false;
    const char* to = nullptr;
    const char* text = nullptr;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--udh") && i + 1 < argc) {
            if (!parse_hex(argv[++i], &udh)) {
                fprintf(stderr, "browse: --udh takes hex\n");
                return 2;
            }
        } else if (!strcmp(argv[i], "--ucs2")) {
            ucs2 = true;
        } else if (!strcmp(argv[i], "--8bit")) {
            binary = true;
        } else if (!strcmp(argv[i], "--to") && i + 1 < argc) {
            to = argv[++i];
        } else if (!text) {
            text = argv[i];
        } else {
            fprintf(stderr, "browse: sms encode takes one TEXT\n");
            return 2;
        }
    }
    if (!to || !text) {
        fprintf(stderr, "browse: sms encode needs --to NUMBER and TEXT\n");
        return 2;
    }
    NqSMSGSM sms(binary ? kSMSBodyBinary : kSMSBodyText, false);
    if (!NqSMSAddressSet(&sms.meta().peer, to)) {
        fprintf(stderr, "browse: number too long\n");
        return 1;
    }
    if (ucs2 && !binary) sms.meta().coding = CS_UCS2;
    if (!udh.empty() && !sms.setHeader(udh.data(), int32_t(udh.size()))) {
        fprintf(stderr, "browse: header refused\n");
        return 1;
    }
    if (!sms.setBody(reinterpret_cast<const uint8_t*>(text), int32_t(strlen(text)))) {
        fprintf(stderr, "browse: body refused\n");
        return 1;
    }
    int32_t n = sms.prepareOnce();
    if (!n) {
        fprintf(stderr, "browse: the message cannot be segmented\n");
        return 1;
    }
    std::vector<std::string> lines;
    for (int32_t i = 0; i < n; i++) {
        uint8_t pdu[kSMSMaxPdu];
        int32_t len = sms.encodeSubmit(pdu, sizeof pdu, i);
        if (!len) {
            fprintf(stderr, "browse: segment %d does not encode (number refused?)\n", int(i + 1));
            return 1;
        }
        print_hex(pdu, len);
        printf("\n");
    }
    return 0;
}

const char* type_name(const NqSMSGSM& sms) {
    switch (sms.meta().mti) {
    case kSMSMtiDeliver: return "deliver";
    case kSMSMtiSubmit: return sms.isReport() ? "submit-report" : "submit";
    default: return "status-report";
    }
}

int decode(int argc, char** argv) {
    std::vector<uint8_t> pdu;
    if (argc != 4 || !parse_hex(argv[3], &pdu)) {
        fprintf(stderr, "browse: sms decode takes one PDU in hex\n");
        return 2;
    }
    int32_t index = 0, count = 0;
    bool isNew = false;
    std::unique_ptr<NqSMSGSM> sms(NqSMSGSMDecode(nullptr, 0, pdu.data(), int32_t(pdu.size()),
                                                 nullptr, &index, &count, &isNew));
    if (!sms) {
        printf("refused\n");
        return 1;
    }
    const NqSMSGSMMetaData& m = sms->meta();
    printf("type %s\n", type_name(*sms));
    printf("%s %s%s\n", m.mti == kSMSMtiDeliver ? "from" : "to", m.peer.type == 1 ? "+" : "",
           m.peer.addrval);
    printf("dcs %s\n", m.coding == CS_DEFAULT ? "7bit"
                       : m.coding == CS_8BIT  ? "8bit"
                       : m.coding == CS_UCS2  ? "ucs2"
                                              : "undefined");
    const NqSMSFragment& f = sms->fragment(index);
    if (f.headerLength) {
        printf("udh ");
        print_hex(sms->udh() + f.headerStart, f.headerLength);
        printf("\n");
    }
    if (sms->announced())
        printf("concat %u %u %u\n", unsigned(sms->reference()), unsigned(sms->announced()),
               unsigned(index + 1));
    if (sms->bodyKind() == kSMSBodyBinary) {
        printf("data ");
        print_hex(sms->body() + f.bodyStart, f.bodyLength);
        printf("\n");
    } else {
        printf("text %.*s\n", int(f.bodyLength),
               reinterpret_cast<const char*>(sms->body()) + f.bodyStart);
    }
    return 0;
}

// The host's listener: takes every message and prints the whole ones.
struct PrintingListener : NqSMSListener {
    PrintingListener() : NqSMSListener(100) {}
    bool receive(NqSMSGSM* sms, int32_t, int32_t, bool) override {
        if (!sms->isComplete()) return true;
        printf("delivered browse ");
        for (int32_t i = 0; i < sms->fragmentCount(); i++) {
            const NqSMSFragment& f = sms->fragment(i);
            if (sms->bodyKind() == kSMSBodyBinary) print_hex(sms->body() + f.bodyStart, f.bodyLength);
            else printf("%.*s", int(f.bodyLength), reinterpret_cast<const char*>(sms->body()) + f.bodyStart);
        }
        printf("\n");
        return true;
    }
};

const char* const kStoreFiles[] = {"gsmfrags.db", "gsmfrags-master.ind"};

int receive(int argc, char** argv) {
    const char* root = nullptr;
    const char* smscText = nullptr;
    std::vector<std::vector<uint8_t>> pdus;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--smsc") && i + 1 < argc) {
            smscText = argv[++i];
        } else {
            std::vector<uint8_t> pdu;
            if (!parse_hex(argv[i], &pdu)) {
                fprintf(stderr, "browse: %s is not a PDU in hex\n", argv[i]);
                return 2;
            }
            pdus.push_back(pdu);
        }
    }
    uint8_t smsc[16];
    int32_t smscLength = 0;
    if (smscText) {
        NqSMSAddress a{};
        if (!NqSMSAddressSet(&a, smscText) || !NqSMSAddressEncode(&a, smsc, sizeof smsc, &smscLength)) {
            fprintf(stderr, "browse: --smsc takes a number\n");
            return 2;
        }
    }
    if (root)
        for (const char* f : kStoreFiles)
            if (!browse_load_file((std::string(root) + "/" + f).c_str(), (std::string("/sys/") + f).c_str())) {
                fprintf(stderr, "browse: cannot read %s/%s\n", root, f);
                return 1;
            }
    int rc = 0;
    {
        PrintingListener listener;
        NqSMSOpen();
        for (const auto& pdu : pdus)
            if (NqSMSReceiveFrom(0, pdu.data(), int32_t(pdu.size()), smsc, smscLength) == 1) rc = 1;
        printf("pending %d\n", int(NqSMSPendingCount()));
        NqSMSClose();
    }
    NqDB::CloseIdle(false);
    if (root)
        for (const char* f : kStoreFiles)
            if (!browse_save_file((std::string("/sys/") + f).c_str(), (std::string(root) + "/" + f).c_str())) {
                fprintf(stderr, "browse: cannot write %s/%s\n", root, f);
                return 1;
            }
    return rc;
}

} // namespace

int browse_sms(int argc, char** argv) {
    if (argc >= 3 && !strcmp(argv[2], "encode")) return encode(argc, argv);
    if (argc >= 3 && !strcmp(argv[2], "decode")) return decode(argc, argv);
    if (argc >= 3 && !strcmp(argv[2], "receive")) return receive(argc, argv);
    fputs(kBrowseSmsUsage, stderr);
    return 2;
}
