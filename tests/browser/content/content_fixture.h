// The content tests' fixture: the event module started, files made and removed, and a sink
// that records every call a source makes into it and keeps the bytes it took.
#pragma once

#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/transfer/nq_content_sink.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/event_fixture.h"

// Each call as a line: "start TYPE" (or "start -"), "info N", "write OFFERED TAKEN", "end",
// "error CODE", "status S".
class RecordSink : public NqContentSink {
  public:
    int32_t getChunkSize() override { return chunk; }
    bool startType(const char* type) override {
        log.push_back(std::string("start ") + (type ? type : "-"));
        return accept;
    }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        int32_t n = length < perWrite ? length : perWrite;
        if (refuseAfter >= 0 && int32_t(received.size()) >= refuseAfter) {
            log.push_back("write " + std::to_string(length) + " refused");
            *written = 0;
            return false;
        }
        log.push_back("write " + std::to_string(length) + " " + std::to_string(n));
        offers++;
        received.append(static_cast<const char*>(bytes), size_t(n));
        *written = n;
        if (onWrite) onWrite(this);
        return true;
    }
    void setInfo(uint32_t info) override {
        log.push_back("info " + std::to_string(info));
        NqContentSink::setInfo(info);
    }
    void end() override {
        log.push_back("end");
        ends++;
    }
    void error(int32_t code) override {
        log.push_back("error " + std::to_string(code));
        errors++;
    }
    int32_t onStatus(int32_t status) override {
        log.push_back("status " + std::to_string(status));
        return statusAnswer;
    }
    // The lines that are not writes.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.compare(0, 6, "write ") != 0) out.push_back(l);
        return out;
    }
    // The lengths offered by the writes, in order.
    std::vector<int32_t> offered() const {
        std::vector<int32_t> out;
        for (const std::string& l : log)
            if (l.compare(0, 6, "write ") == 0) out.push_back(std::stoi(l.substr(6)));
        return out;
    }

    int32_t chunk = 0;
    int32_t perWrite = 1 << 30;
    int32_t refuseAfter = -1;
    bool accept = true;
    int32_t statusAnswer = kStatusFail;
    void (*onWrite)(RecordSink*) = nullptr;
    std::vector<std::string> log;
    std::string received;
    int32_t offers = 0;
    int32_t ends = 0;
    int32_t errors = 0;
};

class ContentSuite : public EventSuite {
  protected:
    void TearDown() override {
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        NqFsHostFailAfterWrites(-1);
        EventSuite::TearDown();
    }
    void make(const std::string& path, const std::string& bytes) {
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        if (!bytes.empty()) {
            ASSERT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
        }
        NqFsClose(fd);
        made_.push_back(path);
    }
    static bool exists(const std::string& path) {
        NqFsStatus status;
        return NqFsStat(path.c_str(), &status) == kNqFsErrOk;
    }
    static std::string contents(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), kNqFsReadOnly);
        if (fd < 0) return "<missing>";
        std::string out;
        char buffer[4096];
        int32_t n;
        while ((n = NqFsRead(fd, buffer, int32_t(sizeof buffer))) > 0) out.append(buffer, size_t(n));
        NqFsClose(fd);
        return out;
    }
    static std::string pattern(size_t n) {
        std::string s(n, '\0');
        uint32_t x = 12345;
        for (char& c : s) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 16);
        }
        return s;
    }
    std::vector<std::string> made_;
};
