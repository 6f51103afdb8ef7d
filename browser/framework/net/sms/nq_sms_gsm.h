// GSM 03.40 SMS transfer-layer PDUs: the message (user data header and body slices per
// segment, and its metadata), the 7-bit default alphabet with its extension table, 8-bit and
// UCS2 coding, segmentation into concatenated SMS-SUBMIT PDUs, and decoding of received
// SMS-DELIVER, SMS-SUBMIT, SMS-SUBMIT-REPORT and SMS-STATUS-REPORT PDUs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

enum : uint8_t { CS_DEFAULT = 0, CS_8BIT = 1, CS_UCS2 = 2, CS_UNDEFINED = 3 };
enum : uint8_t { kSMSMtiDeliver = 0, kSMSMtiSubmit = 1, kSMSMtiStatusReport = 2 };
enum : uint8_t { kSMSVpNone = 0, kSMSVpEnhanced = 1, kSMSVpRelative = 2, kSMSVpAbsolute = 3 };
enum : int32_t { kSMSBodyText = 0, kSMSBodyBinary = 1, kSMSBodyUndefined = 2 };

// Largest user data of one PDU, and of the whole PDU this layer writes.
constexpr int32_t kSMSMaxOctets = 140;
constexpr int32_t kSMSMaxPdu = 176;
// Digits an address may have (without a leading '+').
constexpr int32_t kSMSMaxAddressDigits = 20;

struct NqSMSAddress {
    int32_t type; // type of number: 0 unknown, 1 international, 5 alphanumeric
    int32_t plan; // numbering plan: 1 the telephone plan
    char addrval[22];
};

// A time stamp (year 0-99) or, for a relative validity period, its length in the same fields.
struct NqSMSTime {
    uint8_t year, month, day, hour, minute, second;
    int16_t zone; // minutes east of UTC
};

struct NqSMSGSMMetaData {
    NqSMSAddress peer; // the originator of a received message, the destination of one to send
    NqSMSAddress smsc;
    uint8_t msgRef;
    uint8_t mti;
    uint8_t pid;
    uint8_t fcs;
    bool hasFcs;
    uint8_t status;
    uint8_t msgClass; // 0-3
    uint8_t coding;   // CS_*
    bool compressed, replyPath, hasScts, hasDischarge, statusReport;
    uint8_t vpFormat; // kSMSVp*
    bool optimise;    // let the device port replace characters the alphabet lacks
    NqSMSTime scts, discharge, validity;
};
void NqSMSGSMMetaDataInit(NqSMSGSMMetaData* meta);

// Address in PDU form {length, 0x80 | type << 4 | plan, semi-octets}. Encoding takes the digits
// 0-9, '*', '#', 'a'-'c', or a leading '+' as type of number 1; anything else, an empty text or
// more than 20 digits is refused. Decoding answers the bytes it took (0: refused).
bool NqSMSAddressEncode(const NqSMSAddress* address, uint8_t* buffer, int32_t size, int32_t* length);
int32_t NqSMSAddressDecode(const uint8_t* pdu, int32_t available, NqSMSAddress* address);
// Sets an address from a text ("+" first: type of number 1); false when it does not fit.
bool NqSMSAddressSet(NqSMSAddress* address, const char* text);

// GSM 7-bit: packs UTF-8 text as septets from bit offset startBit of buffer (least significant
// bits first); with a null buffer only measures. False when a character has no septet (and the
// device port offers none) or the room (size octets) is full; *consumed and *septets say how
// far it got.
bool NqSMSGSMEncode7(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                     int32_t startBit, int32_t* consumed, int32_t* septets, bool optimise);
// Unpacks septets into UTF-8 (at most room - 1 bytes and a zero); answers the length written.
int32_t NqSMSGSMDecode7(const uint8_t* bytes, int32_t septets, int32_t startBit, char* out,
                        int32_t room);
// Bits before the first septet after a header of n octets (its length byte included).
int32_t NqSMSGSMFillBits(int32_t n);
// The first element with that identifier in a user data header (without its length byte).
const uint8_t* NqSMSGSMFindIE(uint8_t id, const uint8_t* header, int32_t length);
// Checks a caller's header against the element rules (concatenation elements are the layer's).
bool NqSMSGSMValidateHeader(const uint8_t* header, int32_t length, bool callerHeader);

void NqSMSGSMEncodeTime(uint8_t* buffer, const NqSMSTime* time);
bool NqSMSGSMDecodeTime(const uint8_t* buffer, NqSMSTime* time);

// Reasons a received PDU was dropped, counted.
enum NqSMSDrop : int32_t {
    kSMSDropShort,       // fields or user data past the PDU
    kSMSDropHeader,      // header length past the user data, or a malformed element
    kSMSDropSequence,    // concatenation count 0, sequence 0 or above the count
    kSMSDropTime,        // an impossible time stamp
    kSMSDropCoding,      // compressed or unknown data coding
    kSMSDropAddress,     // an address of more than 20 digits
    kSMSDropType,        // a message type this kind of report does not carry
    kSMSDropReasons
};
const uint32_t* NqSMSGSMDropCounts();

struct NqSMSFragment {
    uint16_t headerStart, headerLength, bodyStart, bodyLength;
};

// A message: fragments of header and body slices, its metadata, the concatenation count and
// reference. Built (header and body, or fragments), prepared once (segmented), then fixed.
class NqSMSGSM {
public:
    NqSMSGSM(int32_t bodyKind, bool report);
    ~NqSMSGSM();
    NqSMSGSM(const NqSMSGSM&) = delete;
    NqSMSGSM& operator=(const NqSMSGSM&) = delete;
    // A message that cannot be had is nil, never a throw: `new` answers null when memory runs
    // out (and the image takes nothing of the C++ library's nothrow object).
    static void* operator new(size_t size) noexcept { return std::malloc(size); }
    static void operator delete(void* p) { std::free(p); }

    NqSMSGSMMetaData& meta() { return fMeta; }
    const NqSMSGSMMetaData& meta() const { return fMeta; }
    int32_t bodyKind() const { return fBodyKind; }
    bool isReport() const { return fReport; }

    // The whole header or body of a message built without fragments; refused once prepared,
    // and for a header holding element 0 or 8 or breaking the element rules.
    bool setHeader(const uint8_t* bytes, int32_t length);
    bool setBody(const uint8_t* bytes, int32_t length);
    bool addFragment(const uint8_t* header, int32_t headerLength, const uint8_t* body,
                     int32_t bodyLength);
    // Stores a received segment at its index (the table grows with empty records).
    bool setFragment(int32_t index, const uint8_t* header, int32_t headerLength,
                     const uint8_t* body, int32_t bodyLength);
    // Segments the message once; answers the number of fragments (0: it cannot be sent).
    int32_t prepareOnce();
    bool prepared() const { return fPrepared; }

    int32_t fragmentCount() const { return fCount; }
    const NqSMSFragment& fragment(int32_t i) const { return fFrags[i]; }
    const uint8_t* udh() const { return fUDH; }
    const uint8_t* body() const { return fBody; }
    int32_t udhSize() const { return fUDHSize; }
    int32_t bodySize() const { return fBodySize; }
    uint8_t announced() const { return fAnnounced; }
    uint16_t reference() const { return fRef; }
    void setConcat(uint8_t count, uint16_t ref) { fAnnounced = count, fRef = ref; }
    bool isComplete() const;
    int32_t maxBodyLength() const;

    // One SMS-SUBMIT PDU of segment i of a prepared message; its length, 0 on failure.
    int32_t encodeSubmit(uint8_t* buffer, int32_t size, int32_t segment);
    // Keeps the message to send in the fragment store: its earlier records there go, then it is
    // prepared and every segment's PDU stored under one head with the flags (which must hold
    // 0x20, outgoing). The PDUs stored: all of them, or 0 (nothing kept) when one is refused.
    int32_t storeOutgoing(uint8_t flags);
    uint32_t storedHead() const { return fStored; }

    // The most fragments a message may hold, plus one (255 by default; at most 255).
    static void SetMaxFragmentsPerMessage(int32_t value);
    static int32_t MaxFragmentsPerMessage();
    static int32_t GetMaxFragments() { return 255; }
    // The last concatenation reference used (raised at start from stored partial messages).
    static void RaiseReference(uint16_t atLeast);

private:
    bool appendBytes(uint8_t** array, int32_t* size, int32_t* room, const uint8_t* bytes, int32_t n);
    bool checkFragment(const NqSMSFragment& record);
    bool validateFragment(const uint8_t* header, int32_t headerLength, const uint8_t* body,
                          int32_t bodyLength);
    bool segment();
    void dropAll();

    NqSMSGSMMetaData fMeta;
    int32_t fBodyKind;
    bool fReport;
    bool fPrepared = false;
    uint8_t* fUDH = nullptr;
    int32_t fUDHSize = 0, fUDHRoom = 0;
    uint8_t* fBody = nullptr;
    int32_t fBodySize = 0, fBodyRoom = 0;
    NqSMSFragment* fFrags = nullptr;
    int32_t fCount = 0, fFragRoom = 0;
    uint8_t fAnnounced = 0;
    uint16_t fRef = 0;
    bool fRefTaken = false;
    uint32_t fStored = 0; // its head in the fragment store, 0 when none
};

// An SMS-SUBMIT-REPORT as the device hands one on: first octet 1, the failure cause when one is
// given (0-255; -1 none), the parameter indicator, and the time (seconds since 1970, UTC) as
// the service centre's time stamp. Its length (0 when the room is below 10 octets).
int32_t NqSMSGSMBuildSubmitReport(uint8_t* buffer, int32_t size, int32_t cause, uint8_t pi,
                                  uint32_t now);
// Decodes a received PDU (report kind 0 a delivered message, 1 a report of a successful
// submission, 2 of a failed one) into *into when given (a segment of that message), else into a
// new message (*isNew set). Null when the PDU is refused (the reason counted).
NqSMSGSM* NqSMSGSMDecode(NqSMSGSM* into, int32_t reportKind, const uint8_t* pdu, int32_t length,
                         const NqSMSAddress* smsc, int32_t* segmentIndex, int32_t* segmentCount,
                         bool* isNew);
