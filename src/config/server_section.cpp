// The server section: four FTP servers and one SMTP server with three
// receiver groups, and the look-ups of a server or a group by identifier.
#include <cstring>
#include <string>

#include "config/sections.h"
#include "diag/log.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

// The four FTP entries, as the element FTPList holds them.
struct FtpList {
    // This must stay the sole member: ReadFtps and XMLGET_FtpConfig pass a bare FTPConfig array
    // where the FTPList description expects this record.
    FTPConfig entry[SERVER_FTP_COUNT];
};

// Which reader runs: the messages and the user name form differ.
enum class FtpRead { kSection, kList, kListBackslash };

FtpRead FtpReadOf(const ReadCtx& ctx) {
    // Without a user pointer the read counts as one of the whole section. A reader that does set
    // it must point it at an FtpRead, since the cast cannot check the type.
    return ctx.user != nullptr ? *static_cast<const FtpRead*>(ctx.user) : FtpRead::kSection;
}

// The form the FTP upload script takes: a backslash before > & < \ and |.
// The cut keeps whole pairs, so no value ends in a lone backslash.
void StoreBackslashed(char* field, size_t size, const char* value) {
    // Built in full before the field is touched, so value may even point into field.
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        const bool special = *p == '>' || *p == '&' || *p == '<' || *p == '\\' || *p == '|';
        const size_t need = special ? 2 : 1;
        // With size 5, "ab&c" becomes "ab\&": the pair brings the length to 4, and c no longer
        // fits. With size 4 the pair itself does not fit and the result is "ab". Size must be at
        // least 1, or size - 1 wraps around.
        if (out.size() + need > size - 1) break;
        if (special) out.push_back('\\');
        out.push_back(*p);
    }
    // Clears what the ordinary read stored, which may be longer, and supplies the terminator, as
    // out holds at most size - 1 bytes.
    memset(field, 0, size);
    memcpy(field, out.data(), out.size());
}

// Replaces the user name and password in the backslash form only. It starts again from the
// attributes, not from the stored fields, and an absent attribute leaves its field alone.
void FtpEntryAfterRead(uint8_t* rec, ReadCtx& ctx) {
    if (FtpReadOf(ctx) != FtpRead::kListBackslash) return;
    FTPConfig* f = reinterpret_cast<FTPConfig*>(rec);
    if (const char* v = ixmlElement_getAttribute(ctx.node, "Username"))
        StoreBackslashed(f->Username, sizeof f->Username, xml::Bytes(v).c_str());
    // An enciphered password is taken as deciphered.
    const char* plain = ixmlElement_getAttribute(ctx.node, "Password");
    // The mere presence of EncryptPwd, whatever its value, keeps backslashes out of the password.
    if (plain != nullptr && ixmlElement_getAttribute(ctx.node, "EncryptPwd") == nullptr)
        StoreBackslashed(f->Password, sizeof f->Password, xml::Bytes(plain).c_str());
}

// Index is an ordinary attribute here, not forced to the position as for SMTP groups, and
// GetFtpServerByID searches by it.
CFG_ELEMENT(kFtpConfigElement, FTPConfig, "FTPConfig",
    CFG_INT(Index),
    CFG_TEXT(ServerIP),
    CFG_INT(ServerPort),
    CFG_TEXT(Username),
    CFG_PASSWORD(Password),
    CFG_TEXT(FilePath),
    CFG_INT(FileSize))
    .Clear().AfterRead(FtpEntryAfterRead);

// A short list is only logged and does not fail the read: three entries where four are expected
// still leave ReadFtps returning 0. Both list forms share the second message, so the backslash
// reader logs under Server_getFtpsByXml too.
void FtpListAfterRead(uint8_t*, ReadCtx& ctx) {
    const int n = ctx.CountOf(kFtpConfigElement);
    if (n >= SERVER_FTP_COUNT) return;
    if (FtpReadOf(ctx) == FtpRead::kSection) {
        CAM_LOG_AS("GetServerCfgByXml", DEBUG_LEVEL_ERROR, "xml error, ftp count should be %d, not %d\n\n",
                   SERVER_FTP_COUNT, n);
    } else {
        CAM_LOG_AS("Server_getFtpsByXml", DEBUG_LEVEL_ERROR, "ftp server count=%d, old should be %d\n\n", n,
                   SERVER_FTP_COUNT);
    }
}

// Entries by position, whatever their element names.
CFG_ELEMENT(kFtpListElement, FtpList, "FTPList",
    CFG_CHILD(entry, kFtpConfigElement).Positional())
    .Clear().AfterRead(FtpListAfterRead);

// A group is written with its position as Index, whatever it holds.
bool SmtpGroupBeforeWrite(uint8_t* copy, WriteCtx& ctx) {
    // The third group goes out as Index 2 even if its record holds 0. The change is made in the
    // copy passed to the hook.
    reinterpret_cast<SMTPConfig*>(copy)->Index = static_cast<int32_t>(ctx.index);
    return true;
}

CFG_ELEMENT(kSmtpConfigElement, SMTPConfig, "SMTPConfig",
    CFG_INT(Index),
    CFG_TEXT(ToEmail),
    CFG_TEXT(CcEmail),
    CFG_TEXT(Subject))
    .Clear().OnWrite(SmtpGroupBeforeWrite);

// The groups start afresh; the server's own fields keep what an absent
// attribute leaves.
void SmtpListBeforeRead(uint8_t* rec, ReadCtx&) {
    SMTPList* s = reinterpret_cast<SMTPList*>(rec);
    // A group missing from the text therefore ends with Index 0 and empty strings, not with values
    // from an earlier read.
    memset(s->receiver, 0, sizeof s->receiver);
}

// The message names Server_getSmtpsByXml whichever reader runs, since they share this element.
void SmtpListAfterRead(uint8_t*, ReadCtx& ctx) {
    const int n = ctx.CountOf(kSmtpConfigElement);
    if (n < SERVER_SMTP_COUNT)
        CAM_LOG_AS("Server_getSmtpsByXml", DEBUG_LEVEL_ERROR, "smtp server count=%d, old should be %d\n\n", n,
                   SERVER_SMTP_COUNT);
}

// Has no Clear(), unlike FTPList: that would also wipe the server fields that SmtpListBeforeRead
// spares.
CFG_ELEMENT(kSmtpListElement, SMTPList, "SMTPList",
    CFG_TEXT(ServerIP),
    CFG_INT(ServerPort),
    CFG_INT(Auth),
    CFG_TEXT(Username),
    CFG_PASSWORD(Password),
    CFG_TEXT(FromEmail),
    CFG_CHILD(receiver, kSmtpConfigElement).Positional())
    .BeforeRead(SmtpListBeforeRead).AfterRead(SmtpListAfterRead);

// Returns -1 for a null server, null or unparsable text, or a text without FTPList, and 0 once
// that element is found. The func argument serves only to name the caller in the log.
int ReadFtps(ServerConfig* server, const char* xml, FtpRead form, const char* func) {
    if (server == nullptr) return -1;
    IXML_Document* doc = xml != nullptr ? xml::Parse(xml, strlen(xml)) : nullptr;
    if (doc == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "xml error\r\n\n");
        return -1;
    }
    IXML_Element* node = FindFirst(doc, "FTPList");
    // The hooks get the address of form through ctx.user, which holds because form outlives this
    // call.
    if (node != nullptr) Read(kFtpListElement, node, server->ftp_list, 0, &form);
    // Freed only after Read, because node belongs to the document.
    ixmlDocument_free(doc);
    return node != nullptr ? 0 : -1;
}

}  // namespace

// ftp_list is a plain array in ServerConfig, so the child is described through FtpList, which has
// the same layout.
CFG_ELEMENT(kServerSectionElement, ServerConfig, "ServerConfig",
    CFG_CHILD_AS(ftp_list, kFtpListElement, FtpList),
    CFG_CHILD(smtp_list, kSmtpListElement))
    .Clear();

const Element& ServerFtpListElement() { return kFtpListElement; }
const Element& ServerSmtpListElement() { return kSmtpListElement; }

}  // namespace cfg
}  // namespace camcore

using camcore::cfg::kServerSectionElement;

CFG_EXPORT_PAIR(XMLGET_ServerConfig, GetServerCfgByXml, ServerConfig, kServerSectionElement)
CFG_EXPORT_READER(GetSmtpCfgByXml, SMTPList, camcore::cfg::ServerSmtpListElement())

extern "C" char* XMLGET_FtpConfig(const FTPConfig* ftp) {
    // ftp must point to the first of SERVER_FTP_COUNT consecutive entries, as the description
    // covers the whole array; a single FTPConfig is not enough.
    return camcore::cfg::WriteToHeap(camcore::cfg::ServerFtpListElement(), ftp, 0);
}

extern "C" char* XMLGET_SmtpConfig(const SMTPList* smtp) {
    return camcore::cfg::WriteToHeap(camcore::cfg::ServerSmtpListElement(), smtp, 0);
}

extern "C" int Server_getFtpsByXml(ServerConfig* server, const char* xml) {
    return camcore::cfg::ReadFtps(server, xml, camcore::cfg::FtpRead::kList, __FUNCTION__);
}

extern "C" int Server_getFtpsByXml_test(ServerConfig* server, const char* xml) {
    return camcore::cfg::ReadFtps(server, xml, camcore::cfg::FtpRead::kListBackslash, __FUNCTION__);
}

extern "C" int Server_getSmtpsByXml(ServerConfig* server, const char* xml) {
    // Tested before the member address is formed, since &server->smtp_list on a null server need
    // not be null.
    if (server == nullptr) return -1;
    return camcore::cfg::ReadFromText(camcore::cfg::ServerSmtpListElement(), xml, &server->smtp_list, 0,
                                      __FUNCTION__);
}

// The first entry with that Index wins if several share it. The result points into the caller's
// record, and a null server is logged and answered like an unknown identifier.
extern "C" FTPConfig* GetFtpServerByID(ServerConfig* server, int id) {
    if (server != nullptr)
        for (FTPConfig& f : server->ftp_list)
            if (f.Index == id) return &f;
    CAM_ERR("can not find ftp server(id :%d)\n", id);
    return nullptr;
}

// Groups zeroed before a read and absent from its text keep Index 0, so identifier 0 can return an
// empty group.
extern "C" SMTPConfig* GetSmtpServerByID(ServerConfig* server, int id) {
    if (server != nullptr)
        for (SMTPConfig& g : server->smtp_list.receiver)
            if (g.Index == id) return &g;
    CAM_ERR("can not find smtp server(id :%d)\n", id);
    return nullptr;
}
