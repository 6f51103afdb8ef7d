// The download tests' fixture: the transfer layer and the download service running, the image
// types handled, the transfer names and OTA dialogs recorded (waiting dialogs answered), and a
// source that starts and then waits until the test writes through it.
#pragma once

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/download/ota/nq_ota_ui.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "tests/browser/content/content_fixture.h"

// A source that keeps the sink it was started into; the test drives it.
class HangSource : public NqContentSource {
  public:
    bool start(NqContentSink* sink) override {
        starts++;
        if (held) held->Release();
        held = sink;
        held->AddRef();
        return true;
    }
    int32_t cancel() override {
        cancels++;
        if (held) held->Release();
        held = nullptr;
        return 0;
    }
    ~HangSource() override {
        if (held) held->Release();
    }
    NqContentSink* held = nullptr;
    int32_t starts = 0;
    int32_t cancels = 0;
};

struct ShownDialog {
    int32_t op;
    std::string text;
    uint32_t id;
    std::string subject; // the certificate's holder, shown with the signer's question
};
inline std::vector<ShownDialog>& shown_dialogs() {
    static std::vector<ShownDialog> log;
    return log;
}
inline std::vector<uint32_t>& closed_dialogs() {
    static std::vector<uint32_t> log;
    return log;
}
// The answer the recorded dialogs give to questions (notices are answered with OK, the
// completion with Back); -1 answers nothing.
inline int32_t& question_answer() {
    static int32_t answer = 0;
    return answer;
}
inline uint32_t record_dialog(const NqOtaDialog& d, uint32_t target) {
    static uint32_t next = 100;
    shown_dialogs().push_back(
        {d.op, d.text ? d.text : "", next,
         d.certificate && d.certificate->subject ? d.certificate->subject : ""});
    if (d.waits && d.op != NqOtaUI::kProcessing && question_answer() >= 0) {
        bool notice = d.op == NqOtaUI::kNotice || d.op == NqOtaUI::kStatusNotice ||
                      d.op == NqOtaUI::kNoticeTextOnly;
        int32_t answer = d.op == NqOtaUI::kCompletion ? 1 : notice ? 0 : question_answer();
        NqEvent* e = new NqEvent(NqCommonDialog::EventType(), target);
        e->setFast16(uint16_t(answer));
        NqEvent::Post(e);
    }
    return next++;
}
inline void record_close(uint32_t id) {
    closed_dialogs().push_back(id);
}
inline const NqOtaDialogs kRecordedDialogs = {record_dialog, record_close};

inline std::vector<std::string>& transfer_names() {
    static std::vector<std::string> log;
    return log;
}
inline uint32_t record_progress(const char* name, int32_t, NqEvent* cancel, int32_t* entry) {
    transfer_names().push_back(name ? name : "");
    delete cancel;
    *entry = 0;
    return 0;
}
inline void ignore_update(uint32_t, int32_t, int32_t) {}
inline uint32_t ignore_retry(const char*, NqEvent* restart, NqEvent* cancel) {
    delete restart;
    delete cancel;
    return 0;
}
inline void ignore_close(uint32_t) {}
inline const NqTransferDialogs kNamedTransfers = {record_progress, ignore_update, ignore_retry,
                                                  ignore_close};

inline NqContent* no_content(uint16_t, NqContent*, NqEvent*) {
    return nullptr;
}

class DownloadSuite : public ContentSuite {
  protected:
    void SetUp() override {
        ContentSuite::SetUp();
        shown_dialogs().clear();
        closed_dialogs().clear();
        transfer_names().clear();
        question_answer() = 0;
        NqTransferSetDialogs(&kNamedTransfers);
        NqOtaSetDialogs(&kRecordedDialogs);
        NqTransfer_Start();
        NqDownloadService_Start();
        NqService::RegisterContentHandler("image/png", false, 0, no_content);
    }
    void TearDown() override {
        drain();
        NqService::UnregisterContentHandler("image/png");
        NqDownloadService_Stop();
        NqTransfer_Stop();
        drain();
        NqOtaSetDialogs(nullptr);
        NqTransferSetDialogs(nullptr);
        ContentSuite::TearDown();
    }
    static void drain() {
        while (NqEvent_DispatchOne()) {
        }
    }
    static MimeHeaderList* headers(const char* type, const char* length = nullptr) {
        MimeHeaderList* h = MimeHeaderNew();
        if (type) MimeHeaderSetString(h, kHeaderContentType, type);
        if (length) MimeHeaderSetString(h, 16, length);
        return h;
    }
};
