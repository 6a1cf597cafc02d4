// The dynamic DNS providers the device offers: the built-in list and the two
// optional customer providers, as the configuration document lists them.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "camcore/capability.h"
#include "capability/ddns_list.h"

extern "C" {

// One customer-specific provider; the client recognises it by its flag.
DdnsTypeInfo gDdnsTypeList[] = {
    {"CAMDDNS", "ddns.camddns.example", 0, "http://www.camddns.example", 1},
    {"", "", 0, "", 0},
};

}  // extern "C"

namespace {

const camcore::DdnsOptionalProvider kOptional[] = {
    {DDNS_MARKER_DIR "/ddns_cust1.flag", "cust1",
     {"CUSTDDNS1", "ddns.cust1.example", 0, "http://www.cust1.example", 1}},
    {DDNS_MARKER_DIR "/ddns_cust2.flag", "cust2",
     {"CUSTDDNS2", "ddns.cust2.example", 0, "http://www.cust2.example", 1}},
};

// Appends one "name,value,url,server;" entry, cut to the room left.
void AppendEntry(char* buf, size_t size, size_t* used, const DdnsTypeInfo& e) {
    if (*used + 1 >= size) return;
    const int n = snprintf(buf + *used, size - *used, "%.*s,%d,%.*s,%.*s;", DDNS_TEXT_SIZE, e.name, e.value,
                           DDNS_TEXT_SIZE, e.url, DDNS_TEXT_SIZE, e.server);
    if (n < 0) return;
    *used += static_cast<size_t>(n) < size - *used ? static_cast<size_t>(n) : size - *used - 1;
}

}  // namespace

extern "C" int GetDdnsTypeList(char* buf, int size) {
    if (buf == nullptr || size < 1) return -1;
    const size_t room = static_cast<size_t>(size);
    size_t used = 0;
    buf[0] = '\0';
    for (const DdnsTypeInfo* e = gDdnsTypeList; e->name[0] != '\0'; ++e) AppendEntry(buf, room, &used, *e);
    for (const camcore::DdnsOptionalProvider& p : kOptional)
        if (access(p.marker_file, F_OK) == 0) AppendEntry(buf, room, &used, p.info);
    return 0;
}

namespace camcore {

const DdnsOptionalProvider* DdnsOptionalProviders(size_t* count) {
    *count = sizeof kOptional / sizeof kOptional[0];
    return kOptional;
}

int DdnsProviderFlag(const char* type) {
    if (type == nullptr) return 0;
    for (const DdnsTypeInfo* e = gDdnsTypeList; e->name[0] != '\0'; ++e)
        if (strncmp(e->name, type, DDNS_TEXT_SIZE) == 0) return e->flag;
    return 0;
}

}  // namespace camcore
