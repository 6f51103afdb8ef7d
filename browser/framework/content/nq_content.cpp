// The content base: its defaults, the error text, and the bases of the application hand-off
// (data sinks, sink streams and descriptions).
#include "browser/framework/content/nq_content.h"

NqContent::~NqContent() {
    delete fError;
}

uint32_t NqContent::getCapabilities() {
    return 0;
}

bool NqContent::getInfo(uint32_t* info) {
    if (info) *info = 0;
    return true;
}

NqMID* NqContent::getURL() {
    return nullptr;
}

void NqContent::getMimeType(NqString* out) {
    if (out) out->setLength(0);
}

NqContentSource* NqContent::getSource(uint32_t) {
    return nullptr;
}

NqSeekableSource* NqContent::getSeekableSource(int32_t) {
    return nullptr;
}

NqImage* NqContent::getImage() {
    return nullptr;
}

NqRefCnt* NqContent::createView(int32_t, int32_t) {
    return nullptr;
}

NqAudioProxy* NqContent::createAudio(int32_t, int32_t) {
    return nullptr;
}

NqRODom* NqContent::getDOM() {
    return nullptr;
}

bool NqContent::open() {
    return false;
}

NqDataSource* NqContent::getDataSource() {
    return nullptr;
}

uint32_t NqContent::getFlags() {
    return 0;
}

void NqContent::handleSelf() {}

const char* NqContent::getMimeType() {
    return nullptr;
}

NqContentDescription* NqContent::getDescription() {
    return nullptr;
}

const char* NqContent::getLocation() {
    return nullptr;
}

NqContentSinkStream* NqContent::openSinkStream(uint32_t) {
    return nullptr;
}

int32_t NqContent::getContentLength() {
    return -1;
}

NqIStream* NqContent::openSourceStream() {
    return nullptr;
}

bool NqContent::getError(NqString* out) const {
    if (!fError) return false;
    if (out) out->set(fError->text());
    return true;
}

void NqContent::setError(const char* text) {
    if (!text) {
        delete fError;
        fError = nullptr;
        return;
    }
    if (!fError) fError = new NqString;
    fError->set(text);
}

// --- the application hand-off bases ---------------------------------------------------------

void NqDataSink::headers(MimeHeaderList*) {}
bool NqDataSink::start() {
    return true;
}
int32_t NqDataSink::write(const void*, int32_t length, int32_t* taken) {
    if (taken) *taken = length;
    return 1;
}
void NqDataSink::finish(int32_t) {}
void NqDataSink::cancel() {}
bool NqDataSink::command(int32_t) {
    return false;
}

NqContentSinkStream::~NqContentSinkStream() = default;
void NqContentSinkStream::feed(NqDataSink*) {}

NqContentDescription::~NqContentDescription() = default;
const char* NqContentDescription::getText() {
    return nullptr;
}
