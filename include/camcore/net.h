/* camcore network services: interface configuration, name servers, the DHCP
 * client, timed name lookup and ping, the dynamic DNS clients, FTP and
 * e-mail delivery.
 *
 * IPv4 addresses are 32-bit values in network byte order.  Interface names
 * handed to a program must pass net_ifname_valid; every value reaches a
 * program as one argv entry, never through a shell.  Passwords are never
 * printed.
 */
#ifndef CAMCORE_NET_H
#define CAMCORE_NET_H

#include "camcore/base.h"
#include "camcore/config_record.h"

#define NET_RESOLV_CONF      "/etc/resolv.conf"
#define NET_PROC_ROUTE       "/proc/net/route"
#define NET_ROUTE_LINES_MAX  100
#define NET_DNS_TEXT_MAX     525

struct sockaddr_in;
struct timeval;

CAMCORE_BEGIN_DECLS

/* ---- interface configuration ------------------------------------------- */

/* What net_get_info fills. */
typedef struct NET_INFO {
    uint8_t  hwaddr[6];
    uint8_t  pad[2];
    uint32_t ip;
    uint32_t netmask;
    uint32_t gateway;   /* default gateway of this interface, 0 if none */
    uint32_t dns;       /* first name server of NET_RESOLV_CONF */
} NET_INFO;
CAM_CHECK_SIZE(NET_INFO, 24);
CAM_CHECK_OFFSET(NET_INFO, ip, 8);
CAM_CHECK_OFFSET(NET_INFO, dns, 20);

/* 1 when the name may be given to an interface command: 1 to 15 letters,
 * digits, '.', '_' or '-'; else 0 (also for null). */
int net_ifname_valid(const char* ifname);

/* The interface flags (SIOCGIFFLAGS), or -1 when there is no such
 * interface or no socket can be made. */
int net_get_flag(const char* ifname);
/* Reads the flags, ORs in / clears the given bits and writes them back
 * (SIOCSIFFLAGS); 0, or -1 when a step fails. */
int net_set_flag(const char* ifname, int flags);
int net_clr_flag(const char* ifname, int flags);
/* net_set_flag with up and running (0x41) / net_clr_flag with up (0x01);
 * 0 or -1. */
int net_nic_up(const char* ifname);
int net_nic_down(const char* ifname);
/* The up bit of the flags: 1 or 0 (0 also when the flags cannot be
 * read). */
int net_is_up(const char* ifname);
int is_network_interface_up(const char* ifname);
/* 1 when the running bit (0x40, carrier present) is set, else 0 (also
 * when the flags cannot be read). */
int is_network_connect(const char* ifname);
int Check_Link_Status(const char* ifname);
/* 0 when the interface does not exist (ENODEV) or no socket can be made,
 * else 1; an interface without an address exists. */
int is_network_device_exist(const char* ifname);

/* The interface address (SIOCGIFADDR), or -1 (0xFFFFFFFF) when it has none
 * or the interface is missing; net_get_ip asks on the caller's socket. */
uint32_t net_get_ifaddr(const char* ifname);
uint32_t net_get_ip(int sock, const char* ifname);
/* Sets the interface address (SIOCSIFADDR); 0, or -1 when the kernel
 * refuses it. */
int net_set_ifaddr(const char* ifname, uint32_t addr);
/* The netmask (SIOCGIFNETMASK), or -1 (0xFFFFFFFF); net_set_netmask sets
 * it: 0 or -1. */
uint32_t net_get_netmask(const char* ifname);
int net_set_netmask(const char* ifname, uint32_t mask);
/* Copies the 6-byte hardware address (SIOCGIFHWADDR) into mac; 0, or -1
 * (mac untouched) for a missing interface or null mac. */
int net_get_hwaddr(const char* ifname, uint8_t mac[6]);
/* Runs "ifconfig <if> down", "ifconfig <if> hw ether <mac>", "ifconfig <if>
 * up" (each as argv); -1 when one fails (the later ones still run), or when
 * the name or the "xx:xx:xx:xx:xx:xx" text is refused (nothing run). */
int net_set_hwaddr(const char* ifname, const char* mac);
/* The MTU (SIOCGIFMTU), or -1; net_set_mtu sets it (SIOCSIFMTU): 0, or -1
 * when the kernel refuses the value or the interface is missing. */
int net_get_mtu(const char* ifname);
int net_set_mtu(const char* ifname, int mtu);
/* Sets the MTU of every listed interface but "lo"; 0, or -1 when the list
 * cannot be read. */
int net_set_all_mtu(int mtu);
/* 32 minus the zero bits below the lowest one bit of the mask (in host
 * order): 24 for 255.255.255.0, 0 for 0; contiguity is not checked. */
int get_netmask_prefix_len(uint32_t mask);
/* Writes the dotted form (first byte in memory first) into buf, always
 * terminated within size; returns buf. */
char* get_ip_str(uint32_t addr, char* buf, int size);
/* Fills out (address, netmask, hardware address, gateway, name server);
 * 0, or -1 when one of the first three cannot be read. */
int net_get_info(const char* ifname, NET_INFO* out);

/* ---- gateway and routes -------------------------------------------------- */

/* Gateway of the first gateway route (of ifname; null or "" for any), 0
 * when there is none or NET_PROC_ROUTE cannot be read. */
uint32_t net_get_gateway(void);
uint32_t net_get_gateway_by_ifname(const char* ifname);
/* Adds / deletes the default route via gw (SIOCADDRT / SIOCDELRT); 0, or
 * -1 when the kernel refuses it. */
int net_add_gateway(uint32_t gw);
int net_del_gateway(uint32_t gw);
/* Deletes the default route via every listed gateway, then adds it via gw:
 * the result of the add. */
int net_set_gateway(uint32_t gw);
/* The deleting half of net_set_gateway; 0, or -1 when the routes cannot be
 * read. */
int net_clean_gateway(void);
/* 0 with *gw when the /proc/net/route line is a gateway route (of ifname;
 * null or "" for any), else -1. */
int net_search_gateway(const char* line, uint32_t* gw);
int net_search_gateway_by_ifname(const char* ifname, const char* line, uint32_t* gw);
/* 1 when a route line of ifname has exactly that destination and mask,
 * else 0 (also when the routes cannot be read). */
int net_get_route(uint32_t dest, uint32_t mask, const char* ifname);
/* Adds the host route 255.255.255.255 on ifname unless present / deletes it
 * while present (at most 8 tries); 0, -1 for a refused name. */
int net_add_broardcast_route(const char* ifname);
int net_del_broardcast_route(const char* ifname);

/* ---- name servers ----------------------------------------------------------- */

/* Replaces NET_RESOLV_CONF with "nameserver <addr>\n"; 0, or -1 when addr
 * is not an IPv4 address (file untouched) or the file cannot be written. */
int net_set_dns(const char* addr);
/* First "nameserver" of the first 128 bytes; 0 when none, -1 (0xFFFFFFFF)
 * when the file cannot be opened. */
uint32_t net_get_dns(void);
/* Writes up to three "nameserver" lines: extra first (when it differs from
 * both and one of them is set; not on customer variant 4), then dns1, dns2
 * when each is a usable IPv4 address.  0, or -1 when the file cannot be
 * opened. */
int net_set_two_dns(const char* dns1, const char* dns2, const char* extra);
/* The two servers an earlier net_set_two_dns wrote (the extra one skipped);
 * 0, or -1 when the file cannot be opened (outputs cleared). */
int net_get_two_dns(char* dns1, int len1, char* dns2, int len2);

/* ---- DHCP client, wireless names, sockets, MAC text ------------------------ */

/* Runs "killall -9 dhcpcd" then "/mnt/nfs/dhcpcd": the wait status of the
 * second; net_disable_dhcpcd runs only the first: its status. */
int net_enable_dhcpcd(void);
int net_disable_dhcpcd(void);
/* 1 when a live process's command line holds "udhcpc -i <ifname>" (read
 * from /proc), else 0. */
int is_dhcp(const char* ifname);
/* Station / access-point interface name chosen by the first wireless flag
 * file present under /opt/ch; a library constant. */
const char* net_get_wireless_name(void);
const char* net_get_wirelessap_name(void);
/* A UDP socket bound to port on all addresses, broadcast allowed, address
 * reuse when reuse > 0; the descriptor (the caller closes it), or -1. */
int broadcastserver_ex(uint16_t port, int reuse);
int broadcastserver(uint16_t port);
/* "%02X:..." of the 6 bytes into dst (cleared first); 0, or -1 unless len is
 * 6 and size at least 18. */
int format_mac_addr_from_digit_to_string(const uint8_t* mac, int len, char* dst, int size);
/* 1 for a usable "xx:xx:xx:xx:xx:xx" text, 0 for a malformed one, for five
 * zero octets at the end, or a known placeholder address. */
int is_mac_addr_valid(const char* text);

/* ---- name lookup and ping ----------------------------------------------------- */

/* Public resolvers pinged by NetworkPing without an address, dotted, null
 * ended; writable, so a caller may put its own list in. */
extern const char* ping_ip_list[6];

/* The first IPv4 address getaddrinfo gives for name, or 0 (also for a
 * null or empty name); WS_getIpFromName is the same. */
uint32_t gethostbyname_ex(const char* name);
uint32_t WS_getIpFromName(const char* name);
/* The same, given up after `seconds` (a late answer is dropped); 0 on
 * failure or time-out.  Lookups may overlap; no signal is used. */
uint32_t gethostbyname_timeout(const char* name, unsigned seconds);
/* The resolver thread's body: gethostbyname_ex of name between its start
 * and end reports; the address or 0. */
uint32_t thread_gethostbyname(const char* name);
/* Resolves host (twice at most, 5 s each) and sends one echo request: 1
 * when the reply arrived within timeout_ms, else 0.  Calls take turns. */
int icmp_ping(const char* host, unsigned timeout_ms);
/* Sends a 64-byte echo request (the sequence number is taken from
 * buffer[6..7], the payload after the send time 0xFF); 0 or -1. */
int send_ping(uint8_t* buffer, int payload_len, int sock, const struct sockaddr_in* address, uint16_t id);
/* Waits for the reply to the request sent at *time (a struct timeval) for up
 * to timeout_ms (buffer holds 1500 bytes); 0 on a reply, else -1. */
int recv_reply(uint8_t* buffer, int sock, const struct sockaddr_in* address,
               const struct timeval* time, uint16_t id, unsigned timeout_ms);
/* 0 when the IPv4 datagram of length bytes is an echo reply carrying id,
 * else -1; the lengths are checked before any header is read. */
int handle_pkt(const uint8_t* datagram, int length, const struct sockaddr_in* address,
               const struct timeval* time, uint16_t id);
/* The 16-bit Internet checksum (RFC 1071) of the bytes, an odd last byte
 * as the first of a final word; 0xFFFF for none. */
uint16_t cal_chksum(const void* data, int length);
/* Up to three rounds of echo requests to address (dotted), or to every
 * entry of ping_ip_list when null; 1 when any reply came, else 0. */
int NetworkPing(const char* address);
int NetworkStatus(void);

/* ---- dynamic DNS clients ------------------------------------------------------ */

#define DDNS_VODUZ_CLIENT    "/opt/ch/updatednsip"
#define DDNS_ORAY_CLIENT     "/opt/ch/phddns"
#define DDNS_CLIENT_INI      "/tmp/DDNSClient.ini"
#define DDNS_ORAY_CFG        "/tmp/oray_ddns.cfg"
/* Fields of the machine status table the VODUZ client writes. */
#define MSTAT_DDNS_PID       0
#define MSTAT_DDNS_STATE     8
#define MSTAT_DDNS_IP        12
#define MSTAT_DDNS_DOMAIN    16
#define MSTAT_DDNS_USER      48
#define MSTAT_DDNS_PASSWORD  80
#define MSTAT_DDNS_RESULT    100
#define DDNS_REGISTER_OK     212
#define DDNS_REGISTER_TAKEN  213
#define DDNS_REGISTER_REFUSED 214

/* 1 for 11 to 32 bytes of letters, digits, '-', '.', '_' or bytes of 128
 * and more; else 0. */
int CheckDomain(const char* domain);
/* out (at least 11 bytes) holding serial bytes 4..7 as a big-endian decimal
 * number; 0, or -1 without a serial number or out. */
int DdnsReadSerialNumber(char* out);
/* Splits a DDNS setting into type and server (each up to 255 characters;
 * buffers of 256) and the provider's flag; 0, or -1 for no known provider. */
int GetDdnsInfo(const char* setting, char* type_out, char* server_out, int* flag);
/* Starts the client of type "VODUZ" (after stopping a running one) or
 * "ORAY" for <name>.<server>; 0, -2 for an invalid domain, -4 otherwise.
 * Values reach the client as argv entries or file lines, never a shell;
 * CR or LF in them is refused (-4). */
int LoginDdnsDomain(const char* type, const char* server, const char* name, const char* user,
                    const char* password);
/* As login for "VODUZ", but a running client is kept and its address
 * (dotted, 16 bytes) and state returned; 0, -1 (other type), -2 or -4. */
int UpdateDdnsDomain(const char* type, const char* server, const char* name, const char* user,
                     const char* password, char* ip_out, int* state_out);
/* Registers <name>.<server> with the VODUZ client; 0 with the assigned user
 * (32 bytes) and password (20 bytes), -2 refused, -3 taken, -1 failed or
 * no answer in 20 s, -4 (other type, invalid state). */
int RegisterDdnsDomain(const char* type, const char* server, const char* name, char* user_out,
                       char* password_out);
/* Stops the client of the type; 0, -1 for an unknown type, -4 when the
 * status table cannot be reached. */
int StopDdns(const char* type);

/* ---- FTP and e-mail delivery ---------------------------------------------------- */

#define FTP_UP_SCRIPT        "/bin/ftp_up.sh"
#define MAIL_PROGRAM         "/bin/mail"
#define FTP_TIMEOUT_MS       30000u
#define MAIL_TIMEOUT_MS      120000u
#define DELIVERY_TEXT_SIZE   256
#define MAIL_TEXT_SIZE       1024
#define MAIL_CONTENT_MAX     255

/* A pending upload; the worker frees it. */
typedef struct FTP_JOB {
    const FTPConfig* server;
    char local_dir[DELIVERY_TEXT_SIZE];
    char file_name[DELIVERY_TEXT_SIZE];
    char remote_dir[DELIVERY_TEXT_SIZE];
    char extra[DELIVERY_TEXT_SIZE];
} FTP_JOB;

/* A pending mail; the worker frees it. */
typedef struct EMAIL_JOB {
    const SMTPList* server;
    int32_t group;      /* receiver group; 0 marks an alarm mail */
    char attach_dir[DELIVERY_TEXT_SIZE];
    char attach_name[DELIVERY_TEXT_SIZE];
    char text[MAIL_TEXT_SIZE];   /* UTF-8 */
} EMAIL_JOB;

/* 1 when no FTP (e-mail) job of this process is running, so a new one
 * would be accepted; else 0. */
int CanFtpFile(void);
int CanEmailFile(void);
/* Starts a worker uploading local_dir/file_name; 1, or -1 (busy or failed:
 * the file is handed to CheckRemoveTempFile).  The server record must live
 * until the upload ends. */
int FtpOneFile(const FTPConfig* server, const char* local_dir, const char* file_name,
               const char* remote_dir, const char* extra);
/* Starts a worker mailing the attachment with text (GB2312) to the group;
 * 1 or -1 as FtpOneFile. */
int EmailOneFile(const SMTPList* server, int group, const char* attach_dir, const char* attach_name,
                 const char* text);
/* Worker thread entries: exec_ftp_up_file(job, 1) / my_email(job, 1) of
 * the FTP_JOB / EMAIL_JOB they are given and free; null. */
void* ftp_thread(void* job);
void* email_thread(void* job);
/* Runs the upload of the job (mode > 0 worker, 0 background, < 0 wait) and
 * frees it; 0, or -1 for a null job. */
int exec_ftp_up_file(FTP_JOB* job, int mode);
int my_email(EMAIL_JOB* job, int mode);
/* Runs "/bin/sh -c cmd" in its own process group, killed with the group
 * after timeout_ms (0: no limit) and reaped: the wait status (that of
 * SIGKILL when killed); 1 for a null cmd, -1 when no process can be made. */
int sh_with_timeout(const char* cmd, uint32_t timeout_ms);
/* Removes the sent file name (a bare name) from "/tmp" or "/tmp/record":
 * 0 when gone; non-zero for any other dir or a name holding '/' or "..". */
int CheckRemoveTempFile(const char* dir, const char* name);

CAMCORE_END_DECLS

#endif /* CAMCORE_NET_H */
