// The least configuration store the suite needs until the provisioning services land: a small
// table of keys with integer, string or binary values (folders are the keys' own prefixes),
// listeners by key prefix that get a posted change event (type 5, string parameter "key") for
// each change, cursors over a key's children, transactions of string changes, and stores of
// their own for a namespace, to which that namespace's keys go.
#include <cstring>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/nq_config.h"

namespace {
constexpr int32_t kMaxKeys = 96, kMaxListeners = 16, kKeyLength = 96, kValueLength = 128;
struct Entry {
    char key[kKeyLength];
    char text[kValueLength]; // a string, or the bytes of a binary value
    int32_t value;           // an integer, or a binary value's length
    int32_t type;
    bool used;
};
struct Listener {
    char prefix[kKeyLength];
    uint32_t sink;
};
Entry g_entries[kMaxKeys];
Listener g_listeners[kMaxListeners];

struct Store {
    char name[16]; // the namespace without its colon
    const NqConfigStoreOps* ops;
    void* context;
};
constexpr int32_t kMaxStores = 4;
Store g_stores[kMaxStores];

Store* store_of(const char* key) {
    if (!key) return nullptr;
    const char* colon = strchr(key, ':');
    if (!colon) return nullptr;
    size_t n = size_t(colon - key);
    for (Store& s : g_stores)
        if (s.ops && strlen(s.name) == n && strncmp(s.name, key, n) == 0) return &s;
    return nullptr;
}

Entry* find(const char* key) {
    for (Entry& e : g_entries)
        if (e.used && strcmp(e.key, key) == 0) return &e;
    return nullptr;
}

int32_t free_slots() {
    int32_t n = 0;
    for (const Entry& e : g_entries)
        n += !e.used;
    return n;
}

Entry* make(const char* key) {
    if (!key || strlen(key) >= kKeyLength) return nullptr;
    if (Entry* e = find(key)) return e;
    for (Entry& e : g_entries)
        if (!e.used) {
            memset(&e, 0, sizeof e);
            strcpy(e.key, key);
            e.used = true;
            return &e;
        }
    return nullptr;
}

void notify(const char* key) {
    for (const Listener& l : g_listeners)
        if (l.sink && strncmp(key, l.prefix, strlen(l.prefix)) == 0) {
            NqEvent* e = new NqEvent(kConfigChange_NqEvent, l.sink);
            e->addString("key", key);
            NqEvent::Post(e);
        }
}

// The key begins with the prefix key, and the prefix ends at a component boundary.
bool under(const char* key, const char* prefix) {
    size_t n = strlen(prefix);
    if (strncmp(key, prefix, n) != 0 || !n) return false;
    char last = prefix[n - 1];
    return last == ':' || last == '.' || key[n] == '.';
}

bool set_text(const char* key, const char* value) {
    if (!value || strlen(value) >= kValueLength) return false;
    if (Store* s = store_of(key))
        return s->ops->write(s->context, 0, key, 0, 0, value, int32_t(strlen(value))) == 0;
    Entry* e = make(key);
    if (!e) return false;
    e->type = kNqConfigString;
    strcpy(e->text, value);
    notify(key);
    return true;
}

// A store's value read into a buffer: true with *length the bytes read.
bool store_read(Store* s, const char* key, void* buffer, int32_t* length) {
    return s->ops->read(s->context, 0, key, 0, buffer, length) == 0;
}

// Cursors: the children's texts, gathered when the cursor opens.
constexpr int32_t kMaxCursors = 8, kMaxChildren = 48, kChildLength = 64;
struct Cursor {
    bool used;
    int32_t count, next;
    char child[kMaxChildren][kChildLength];
};
Cursor g_cursors[kMaxCursors];

void add_child(Cursor* c, const char* text, size_t n) {
    if (n == 0 || n >= kChildLength || c->count == kMaxChildren) return;
    for (int32_t i = 0; i < c->count; i++)
        if (strlen(c->child[i]) == n && strncmp(c->child[i], text, n) == 0) return;
    memcpy(c->child[c->count], text, n);
    c->child[c->count][n] = 0;
    c->count++;
}

struct StoreChildren {
    Cursor* cursor;
    bool separator;
};

void store_child(const char* name, void* user) {
    auto* s = static_cast<StoreChildren*>(user);
    if (!name) return;
    char text[kChildLength];
    size_t n = strlen(name);
    if (n + 2 > sizeof text) return;
    size_t at = 0;
    if (s->separator) text[at++] = '.';
    memcpy(text + at, name, n);
    add_child(s->cursor, text, at + n);
}

// Transactions.
constexpr int32_t kMaxTransactions = 2, kMaxChanges = 32;
struct Change {
    char key[kKeyLength];
    char value[kValueLength];
};
struct Transaction {
    bool used;
    int32_t count;
    Change changes[kMaxChanges];
    Store* store; // the one store written inside the transaction, with its id
    int32_t storeTxn;
};
Transaction g_transactions[kMaxTransactions];

bool g_flag;
int32_t g_documents, g_last_document;

} // namespace

bool NqConfigGetInt(const char* key, int32_t* value) {
    if (Store* s = store_of(key)) {
        if (s->ops->getType(s->context, 0, key) != kNqConfigInt) return false;
        int32_t v = 0, length = sizeof v;
        if (!store_read(s, key, &v, &length) || length != sizeof v) return false;
        *value = v;
        return true;
    }
    Entry* e = key ? find(key) : nullptr;
    if (!e || e->type != kNqConfigInt) return false;
    *value = e->value;
    return true;
}

bool NqConfigGetString(const char* key, char* buffer, int32_t size) {
    if (Store* s = store_of(key)) {
        if (size <= 0 || s->ops->getType(s->context, 0, key) != kNqConfigString) return false;
        int32_t length = size - 1;
        if (!store_read(s, key, buffer, &length)) return false;
        buffer[length < size - 1 ? length : size - 1] = '\0';
        return true;
    }
    Entry* e = key ? find(key) : nullptr;
    if (!e || e->type != kNqConfigString || size <= 0) return false;
    strncpy(buffer, e->text, size_t(size) - 1);
    buffer[size - 1] = '\0';
    return true;
}

bool NqConfigGetBinaryBuf(const char* key, void* buffer, int32_t* length) {
    if (!length || *length < 0) return false;
    if (Store* s = store_of(key)) {
        if (s->ops->getType(s->context, 0, key) != kNqConfigData) return false;
        return store_read(s, key, buffer, length);
    }
    Entry* e = key ? find(key) : nullptr;
    if (!e || e->type != kNqConfigData) return false;
    int32_t n = e->value < *length ? e->value : *length;
    if (buffer && n > 0) memcpy(buffer, e->text, size_t(n));
    *length = e->value;
    return true;
}

int32_t NqConfigGetType(const char* key) {
    if (!key) return kNqConfigAbsent;
    if (Store* s = store_of(key)) return s->ops->getType(s->context, 0, key);
    if (Entry* e = find(key)) return e->type;
    for (const Entry& e : g_entries)
        if (e.used && strcmp(e.key, key) != 0 && under(e.key, key)) return kNqConfigFolder;
    return kNqConfigAbsent;
}

void NqConfigSetInt(const char* key, int32_t value) {
    if (Store* s = store_of(key)) {
        s->ops->write(s->context, 0, key, value, 0, &value, sizeof value);
        return;
    }
    Entry* e = make(key);
    if (!e) return;
    e->type = kNqConfigInt;
    e->value = value;
    notify(key);
}

bool NqConfigSetString(const char* key, const char* value) {
    return set_text(key, value);
}

void NqConfigDelete(const char* key) {
    if (!key) return;
    if (Store* s = store_of(key)) {
        s->ops->remove(s->context, 0, key);
        return;
    }
    for (Entry& e : g_entries)
        if (e.used && (strcmp(e.key, key) == 0 || under(e.key, key))) {
            e.used = false;
            notify(e.key);
        }
}

void nq_config_standin_set_string(const char* key, const char* value) {
    Entry* e = make(key);
    if (!e || !value) return;
    e->type = kNqConfigString;
    strncpy(e->text, value, kValueLength - 1);
    notify(key);
}

void nq_config_standin_set_binary(const char* key, const void* data, int32_t length) {
    Entry* e = make(key);
    if (!e || length < 0 || length > kValueLength) return;
    e->type = kNqConfigData;
    e->value = length;
    if (length) memcpy(e->text, data, size_t(length));
    notify(key);
}

void nq_config_standin_remove(const char* key) {
    Entry* e = key ? find(key) : nullptr;
    if (!e) return;
    e->used = false;
    notify(key);
}

void nq_config_standin_reset() {
    memset(g_entries, 0, sizeof g_entries);
    memset(g_listeners, 0, sizeof g_listeners);
    memset(g_stores, 0, sizeof g_stores);
    memset(g_cursors, 0, sizeof g_cursors);
    memset(g_transactions, 0, sizeof g_transactions);
    g_flag = false;
    g_documents = g_last_document = 0;
}

int32_t NqMMCRunDocument(const uint8_t* document, int32_t length) {
    if (!document || length <= 0) return -1;
    g_documents++;
    g_last_document = length;
    return 0;
}

void NqConfigSetFlag() {
    g_flag = true;
}

bool nq_config_standin_flag() {
    return g_flag;
}

int32_t nq_config_standin_documents(int32_t* lastLength) {
    if (lastLength) *lastLength = g_last_document;
    return g_documents;
}

void NqConfigAddListener(const char* key, uint32_t sinkID) {
    if (!key || !sinkID || strlen(key) >= kKeyLength) return;
    for (Listener& l : g_listeners)
        if (!l.sink) {
            strcpy(l.prefix, key);
            l.sink = sinkID;
            return;
        }
}

void NqConfigRemoveListener(const char* key, uint32_t sinkID) {
    for (Listener& l : g_listeners)
        if (l.sink == sinkID && key && strncmp(l.prefix, key, strlen(key)) == 0) l.sink = 0;
}

void NqConfigRemoveAllListeners(uint32_t sinkID) {
    for (Listener& l : g_listeners)
        if (l.sink == sinkID) l.sink = 0;
}

NqConfigCursor* NqConfigOpenCursor(const char* key) {
    if (!key || !*key) return nullptr;
    Cursor* c = nullptr;
    for (Cursor& candidate : g_cursors)
        if (!candidate.used) {
            c = &candidate;
            break;
        }
    if (!c) return nullptr;
    c->used = true;
    c->count = c->next = 0;
    size_t n = strlen(key);
    char last = key[n - 1];
    if (Store* s = store_of(key)) {
        StoreChildren children = {c, last != ':' && last != '.'};
        s->ops->enumerate(s->context, 0, key, store_child, &children);
    } else {
        for (const Entry& e : g_entries) {
            if (!e.used || strcmp(e.key, key) == 0 || !under(e.key, key)) continue;
            // The child's component: its separator (when the key has none at its end), then
            // the text up to the next '.'.
            const char* start = e.key + n;
            const char* end = start + (*start == '.' ? 1 : 0);
            while (*end && *end != '.')
                end++;
            add_child(c, start, size_t(end - start));
        }
    }
    return reinterpret_cast<NqConfigCursor*>(c);
}

const char* NqConfigCursorNext(NqConfigCursor* cursor) {
    auto* c = reinterpret_cast<Cursor*>(cursor);
    if (!c || !c->used || c->next >= c->count) return nullptr;
    return c->child[c->next++];
}

void NqConfigCloseCursor(NqConfigCursor* cursor) {
    if (auto* c = reinterpret_cast<Cursor*>(cursor)) c->used = false;
}

NqConfigTransaction* NqConfigTransaction::Begin() {
    for (Transaction& t : g_transactions)
        if (!t.used) {
            memset(&t, 0, sizeof t);
            t.used = true;
            return reinterpret_cast<NqConfigTransaction*>(&t);
        }
    return nullptr;
}

bool NqConfigTransaction::SetString(const char* key, const char* value) {
    auto* t = reinterpret_cast<Transaction*>(this);
    if (!key || !value || strlen(key) >= kKeyLength || strlen(value) >= kValueLength) return false;
    if (Store* s = store_of(key)) {
        if (t->store && t->store != s) return false; // one store per transaction
        if (!t->store) {
            t->storeTxn = s->ops->openTransaction(s->context);
            t->store = s;
        }
        return s->ops->write(s->context, t->storeTxn, key, 0, 0, value, int32_t(strlen(value))) ==
               0;
    }
    if (t->count == kMaxChanges) return false;
    strcpy(t->changes[t->count].key, key);
    strcpy(t->changes[t->count].value, value);
    t->count++;
    return true;
}

bool NqConfigTransaction::Commit() {
    auto* t = reinterpret_cast<Transaction*>(this);
    int32_t fresh = 0;
    for (int32_t i = 0; i < t->count; i++) {
        bool seen = find(t->changes[i].key) != nullptr;
        for (int32_t j = 0; j < i && !seen; j++)
            seen = strcmp(t->changes[j].key, t->changes[i].key) == 0;
        fresh += !seen;
    }
    bool ok = fresh <= free_slots();
    if (ok && t->store)
        ok = t->store->ops->commit(t->store->context, t->storeTxn) == 0;
    else if (t->store)
        t->store->ops->rollback(t->store->context, t->storeTxn);
    for (int32_t i = 0; ok && i < t->count; i++)
        set_text(t->changes[i].key, t->changes[i].value);
    t->used = false;
    return ok;
}

void NqConfigTransaction::Rollback() {
    auto* t = reinterpret_cast<Transaction*>(this);
    if (t->store) t->store->ops->rollback(t->store->context, t->storeTxn);
    t->used = false;
}

bool NqConfigRegisterStore(const char* name, const NqConfigStoreOps* ops, void* store) {
    if (!name || !ops || strlen(name) >= sizeof g_stores[0].name) return false;
    NqConfigUnregisterStore(name);
    for (Store& s : g_stores)
        if (!s.ops) {
            strcpy(s.name, name);
            s.ops = ops;
            s.context = store;
            return true;
        }
    return false;
}

void NqConfigUnregisterStore(const char* name) {
    for (Store& s : g_stores)
        if (s.ops && name && strcmp(s.name, name) == 0) s = Store{};
}
