// The recording proxy of the group and selection tests.
#include "tests/browser/net/recording_proxy.h"

#include <cstdio>
#include <string>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct Member {
    NqNetProxyInstance header;
    int32_t logical;
    int32_t state;
    std::string* log;
    int32_t challengesCleared;
};

// Records stay where they are: the proxy module still writes to one after destroying it.
Member gMembers[8];
extern const NqNetProxyMethods kMemberMethods;

Member* mem(NqNetProxyInstance* p) {
    return reinterpret_cast<Member*>(p);
}

void note(NqNetProxyInstance* p, const char* what) {
    if (!mem(p)->log) mem(p)->log = new std::string;
    *mem(p)->log += what;
    *mem(p)->log += ';';
}

int32_t m_state(NqNetProxyInstance* p) {
    return mem(p)->state;
}
uint32_t m_bearer(NqNetProxyInstance*) {
    return 0;
}
int32_t m_zero(NqNetProxyInstance*) {
    return 0;
}
int32_t m_minus(NqNetProxyInstance*) {
    return -1;
}
int32_t m_logical(NqNetProxyInstance* p) {
    return mem(p)->logical;
}
int32_t m_protocol(NqNetProxyInstance*) {
    return 1;
}
int32_t m_route(NqNetProxyInstance*, const char*) {
    return 2;
}
int32_t m_describe(NqNetProxyInstance* p, char* text, int32_t size) {
    if (!text || size <= 0) return 0;
    int32_t n = snprintf(text, size_t(size), "recording %d", int(mem(p)->logical));
    return n < 0 ? 0 : n < size ? n : size - 1;
}
bool m_get_param(NqNetProxyInstance* p, int32_t index, void* buffer, int32_t* length) {
    return ProxyGetParam(p, index, buffer, length);
}
bool m_set_param(NqNetProxyInstance* p, int32_t index, const char* text) {
    return ProxySetParam(p, index, text);
}
bool m_get_param_mid(NqNetProxyInstance* p, int32_t index, NqMID** value) {
    return ProxyGetParamMID(p, index, value);
}
void m_auth(NqNetProxyInstance*, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
}
bool m_challenge(NqNetProxyInstance* p, NqMID* headers) {
    if (!headers) mem(p)->challengesCleared++;
    return false;
}
void m_credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}
void m_nothing(NqNetProxyInstance*) {}
int32_t m_failed(NqNetProxyInstance* p, NqMID*, int32_t code) {
    char word[24];
    snprintf(word, sizeof word, "failed %d", int(code));
    note(p, word);
    return 0;
}
bool m_accept(NqNetProxyInstance*, NqMID*) {
    return true;
}
void m_start(NqNetProxyInstance* p, NqMID*) {
    note(p, "start");
}
void m_cancel(NqNetProxyInstance* p, NqMID*) {
    note(p, "cancel");
}
bool m_usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}
void m_end(NqNetProxyInstance* p, NqMID*) {
    note(p, "end");
}
void m_destroy(NqNetProxyInstance* p) {
    delete mem(p)->log;
    mem(p)->log = nullptr;
    ProxyFreeBase(p);
}
void m_push_reply(NqNetProxyInstance* p, uint32_t transaction, int32_t outcome) {
    note(p, ("push " + std::to_string(transaction) + " " + std::to_string(outcome)).c_str());
}
int32_t m_conflict(NqNetProxyInstance*, int32_t, int32_t) {
    return 0;
}

const NqNetProxyMethods kMemberMethods = {
    m_state,   m_bearer,    m_zero,        m_route,       m_minus,       m_minus,
    m_logical, m_describe,  m_protocol,    m_get_param,   m_set_param,   m_get_param_mid,
    m_auth,    m_challenge, m_credentials, m_nothing,     m_nothing,     m_nothing,
    m_failed,  m_accept,    m_start,       m_cancel,      m_usable,      m_end,
    m_destroy, m_push_reply, m_conflict,
};

} // namespace

NqNetProxyInstance* recording_proxy_new(int32_t logical) {
    for (Member& m : gMembers) {
        if (m.header.fRefCnt) continue;
        if (!ProxyInitBase(&m.header, &kMemberMethods)) return nullptr;
        m.logical = logical;
        m.state = kProxyIdle;
        m.log = nullptr;
        m.challengesCleared = 0;
        return &m.header;
    }
    return nullptr;
}

void recording_proxy_set_state(NqNetProxyInstance* proxy, int32_t state) {
    mem(proxy)->state = state;
    ProxyStatusChanged(proxy, state);
}

const char* recording_proxy_log(NqNetProxyInstance* proxy) {
    return mem(proxy)->log ? mem(proxy)->log->c_str() : "";
}

void recording_proxy_clear_log(NqNetProxyInstance* proxy) {
    if (mem(proxy)->log) mem(proxy)->log->clear();
}

int32_t recording_proxy_challenges_cleared(NqNetProxyInstance* proxy) {
    return mem(proxy)->challengesCleared;
}
