// Interface settings on a real veth pair, checked with `ip -j`; the name
// server file; the pure helpers.
#include <gtest/gtest.h>

#include <net/if.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "camcore/net.h"
#include "net_support.h"
#include "support/sandbox.h"

using nettest::Addr;
using nettest::IpJson;
using nettest::Ok;

TEST(NetPure, PrefixLength) {
    EXPECT_EQ(get_netmask_prefix_len(Addr("255.255.255.0")), 24);
    EXPECT_EQ(get_netmask_prefix_len(Addr("255.255.0.0")), 16);
    EXPECT_EQ(get_netmask_prefix_len(Addr("0.0.0.0")), 0);
    EXPECT_EQ(get_netmask_prefix_len(Addr("255.255.255.255")), 32);
    EXPECT_EQ(get_netmask_prefix_len(Addr("128.0.0.0")), 1);
}

// The result is the caller's buffer, and a text that does not fit is cut, not refused: five bytes
// hold "192." and the terminator.
TEST(NetPure, IpText) {
    char buf[16];
    EXPECT_STREQ(get_ip_str(Addr("192.168.1.20"), buf, sizeof buf), "192.168.1.20");
    char small[5];
    EXPECT_STREQ(get_ip_str(Addr("192.168.1.20"), small, sizeof small), "192.");
}

TEST(NetPure, MacValidity) {
    // The layout is 17 characters with colons between the pairs. Five of the refused rows have
    // that layout and are turned down for their value, so a correct form alone is not enough.
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"00:1A:2B:3C:4D:5E", 1}, {"7c:00:00:00:00:00", 0}, {"00:00:00:00:00:00", 0},
        {"00:aa:bb:cc:dd:ee", 0}, {"DE:AD:BE:EF:00:00", 0},  {"00:11:22:33:44:55", 0},
        {"00-1A-2B-3C-4D-5E", 0}, {"00:1A:2B:3C:4D:5", 0},   {"00:1A:2B:3C:4D:5EF", 0},
        {"zz:1A:2B:3C:4D:5E", 1},  // only the colons are checked
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(is_mac_addr_valid(c.text), c.valid) << c.text;
    EXPECT_EQ(is_mac_addr_valid(nullptr), 0);
}

// Six bytes need 17 characters and the terminator, so 18 is the smallest size accepted. A buffer
// one byte short gives -1 and an empty text, never a part of the address. Any source length other
// than the six bytes tried here, such as 5, is not covered by the success case.
TEST(NetPure, MacText) {
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    char dst[18];
    EXPECT_EQ(format_mac_addr_from_digit_to_string(mac, 6, dst, sizeof dst), 0);
    EXPECT_STREQ(dst, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(format_mac_addr_from_digit_to_string(mac, 6, dst, 17), -1);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(format_mac_addr_from_digit_to_string(mac, 5, dst, sizeof dst), -1);
}

// Linux keeps an interface name in 16 bytes with the terminator, so 15 characters pass and 16
// fail. Letters, digits, dot, dash and underscore appear in the accepted names; slashes, blanks,
// line feeds and shell characters are refused.
TEST(NetPure, InterfaceNameRule) {
    for (const char* ok : {"eth0", "wlan0", "br-lan", "eth0.100", "a_b", "123456789012345"})
        EXPECT_EQ(net_ifname_valid(ok), 1) << ok;
    for (const char* bad : {"", "eth0;reboot", "$(reboot)", "`id`", "eth0\n", "../x", "eth 0",
                            "1234567890123456", "a/b"})
        EXPECT_EQ(net_ifname_valid(bad), 0) << bad;
    EXPECT_EQ(net_ifname_valid(nullptr), 0);
}

// The lines have the form of /proc/net/route: interface, destination, gateway, flags. Addresses
// are hex words with the first octet in the lowest byte, so 0101A8C0 reads from the right as C0,
// A8, 01, 01, which is 192.168.1.1.
TEST(NetPure, GatewayLines) {
    uint32_t gw = 0;
    EXPECT_EQ(net_search_gateway("eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000", &gw), 0);
    EXPECT_EQ(gw, Addr("192.168.1.1"));
    // A network route: the destination is not zero, the gateway is zero and the flags lack the
    // gateway bit (0001, where the default route above has 0003).
    EXPECT_EQ(net_search_gateway("eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF", &gw), -1);
    EXPECT_EQ(net_search_gateway_by_ifname("eth1", "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t0", &gw), -1);
    // An empty interface name matches a line of any interface, while "eth1" above must not match
    // one of eth0.
    EXPECT_EQ(net_search_gateway_by_ifname("", "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t0", &gw), 0);
    EXPECT_EQ(net_search_gateway("garbage", &gw), -1);
}

// The names depend on which marker files exist in /opt/ch, and they are looked up again on each
// call. With no marker the defaults apply.
TEST(NetPure, WirelessNamesByFlag) {
    EXPECT_STREQ(net_get_wireless_name(), "apcli0");
    EXPECT_STREQ(net_get_wirelessap_name(), "ra0");
    camtest::WriteFile("/opt/ch/flag.ssv6x5x", "");
    EXPECT_STREQ(net_get_wireless_name(), "wlan0");
    EXPECT_STREQ(net_get_wirelessap_name(), "p2p0");
    camtest::WriteFile("/opt/ch/flag.7601.mstar.new", "");  // earlier row wins
    EXPECT_STREQ(net_get_wireless_name(), "ra0");
    EXPECT_STREQ(net_get_wirelessap_name(), "p2p0");
    // Both markers must go before the next case, or an earlier row could still decide the answer.
    camtest::RemoveFile("/opt/ch/flag.ssv6x5x");
    camtest::RemoveFile("/opt/ch/flag.7601.mstar.new");
    camtest::WriteFile("/opt/ch/flag.aic8800", "");
    EXPECT_STREQ(net_get_wirelessap_name(), "wlan0");
    camtest::RemoveFile("/opt/ch/flag.aic8800");
}

// Works on the veth pair va and vb. Each change made through the library is read back with the ip
// tool, so a wrong setter cannot be hidden by a getter with the same mistake.
TEST(NetIface, FlagsUpAndDown) {
    ASSERT_TRUE(nettest::MakeVeth());
    EXPECT_EQ(is_network_device_exist("va"), 1);
    EXPECT_EQ(is_network_device_exist("nosuch0"), 0);
    EXPECT_EQ(net_is_up("va"), 0);
    EXPECT_EQ(net_nic_up("va"), 0);
    EXPECT_EQ(net_is_up("va"), 1);
    EXPECT_EQ(is_network_interface_up("va"), 1);
    EXPECT_NE(IpJson({"link", "show", "dev", "va"}, "'UP' in j[0]['flags']"), "False");
    // IpJson gives back the printed result of a Python expression, so a truth value is compared as
    // the text "True" or "False".
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'UP' in j[0]['flags']"), "True");
    // The far end is down: no carrier.
    EXPECT_EQ(is_network_connect("va"), 0);
    ASSERT_TRUE(Ok({"ip", "link", "set", "vb", "up"}));
    // Carrier appears only when both ends are up, and the kernel reports it a little later; allow
    // 2 s (200 turns of 10 ms).
    for (int i = 0; i < 200 && Check_Link_Status("va") == 0; ++i) usleep(10000);
    EXPECT_EQ(Check_Link_Status("va"), 1);
    EXPECT_EQ(net_nic_down("va"), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'UP' in j[0]['flags']"), "False");
    // Setting and clearing a flag other than UP shows that the functions change the bit they are
    // given.
    EXPECT_EQ(net_set_flag("va", IFF_NOARP), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'NOARP' in j[0]['flags']"), "True");
    EXPECT_EQ(net_clr_flag("va", IFF_NOARP), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'NOARP' in j[0]['flags']"), "False");
    // A missing interface gives -1, which must not be taken for flags: as a number it has every
    // bit set.
    EXPECT_EQ(net_get_flag("nosuch0"), -1);
    EXPECT_EQ(net_set_flag("nosuch0", IFF_UP), -1);
}

TEST(NetIface, AddressNetmaskAndInfo) {
    ASSERT_TRUE(nettest::MakeVeth());
    // All ones is the answer for "no address". It does not mean that the interface is missing, as
    // the next line shows.
    EXPECT_EQ(net_get_ifaddr("va"), 0xFFFFFFFFu);  // no address yet
    EXPECT_EQ(is_network_device_exist("va"), 1);
    // The address goes first: Linux keeps the mask as part of an address, so there is nothing to
    // put a mask on before that.
    EXPECT_EQ(net_set_ifaddr("va", Addr("10.20.30.40")), 0);
    EXPECT_EQ(net_set_netmask("va", Addr("255.255.0.0")), 0);
    EXPECT_EQ(IpJson({"addr", "show", "dev", "va"}, "j[0]['addr_info'][0]['local']"), "10.20.30.40");
    EXPECT_EQ(IpJson({"addr", "show", "dev", "va"}, "j[0]['addr_info'][0]['prefixlen']"), "16");
    EXPECT_EQ(net_get_ifaddr("va"), Addr("10.20.30.40"));
    EXPECT_EQ(net_get_netmask("va"), Addr("255.255.0.0"));
    // Any IPv4 datagram socket will do here; it only carries the query and is never bound or
    // connected. The caller opens and closes it.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(net_get_ip(s, "va"), Addr("10.20.30.40"));
    close(s);

    // The link must be up, and the gateway inside the network set above, before the kernel takes
    // the default route.
    ASSERT_EQ(net_nic_up("va"), 0);
    ASSERT_TRUE(Ok({"ip", "route", "add", "default", "via", "10.20.0.1", "dev", "va"}));
    camtest::WriteFile("/etc/resolv.conf", "nameserver 10.20.0.53\n");
    NET_INFO info;
    // One call gathers address, mask, gateway, name server and hardware address. The route and
    // /etc/resolv.conf are prepared first because two of these values do not belong to the
    // interface itself.
    ASSERT_EQ(net_get_info("va", &info), 0);
    EXPECT_EQ(info.ip, Addr("10.20.30.40"));
    EXPECT_EQ(info.netmask, Addr("255.255.0.0"));
    EXPECT_EQ(info.gateway, Addr("10.20.0.1"));
    EXPECT_EQ(info.dns, Addr("10.20.0.53"));
    char mac[18];
    format_mac_addr_from_digit_to_string(info.hwaddr, 6, mac, sizeof mac);
    // The library writes hex digits in upper case and ip prints them in lower case, so the
    // expected text is converted.
    std::string want = IpJson({"link", "show", "dev", "va"}, "j[0]['address'].upper()");
    EXPECT_EQ(mac, want);
    EXPECT_EQ(net_get_info("nosuch0", &info), -1);
}

TEST(NetIface, HardwareAddressAndMtu) {
    ASSERT_TRUE(nettest::MakeVeth());
    ASSERT_TRUE(Ok({"ip", "link", "set", "va", "up"}));
    EXPECT_EQ(net_set_hwaddr("va", "02:11:22:33:44:5a"), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "j[0]['address']"), "02:11:22:33:44:5a");
    // The interface was up before the change and must be up after it, whatever is done in between.
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'UP' in j[0]['flags']"), "True");
    uint8_t mac[6];
    ASSERT_EQ(net_get_hwaddr("va", mac), 0);
    const uint8_t want[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x5a};
    EXPECT_EQ(memcmp(mac, want, 6), 0);
    // A multicast address is refused by ifconfig: -1, the interface still up.
    EXPECT_EQ(net_set_hwaddr("va", "01:00:00:00:00:01"), -1);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "'UP' in j[0]['flags']"), "True");

    EXPECT_EQ(net_set_mtu("va", 1400), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "j[0]['mtu']"), "1400");
    EXPECT_EQ(net_get_mtu("va"), 1400);
    // 20 is too small for the kernel to accept, and the refusal must reach the caller as -1.
    EXPECT_EQ(net_set_mtu("va", 20), -1);
    EXPECT_EQ(net_get_mtu("nosuch0"), -1);
    ASSERT_TRUE(Ok({"ip", "addr", "add", "10.9.0.1/24", "dev", "vb"}));
    EXPECT_EQ(net_set_all_mtu(1300), 0);
    EXPECT_EQ(IpJson({"link", "show", "dev", "va"}, "j[0]['mtu']"), "1300");
    EXPECT_EQ(IpJson({"link", "show", "dev", "vb"}, "j[0]['mtu']"), "1300");
    // "All" leaves out the loopback interface, which keeps its usual size of 65536.
    EXPECT_EQ(IpJson({"link", "show", "dev", "lo"}, "j[0]['mtu']"), "65536");
}

// Goes through adding, replacing, deleting and clearing the default route in turn. Each step
// starts from the routes the last one left, so the order matters.
TEST(NetIface, Gateways) {
    ASSERT_TRUE(nettest::MakeVeth());
    ASSERT_TRUE(Ok({"ip", "addr", "add", "10.1.0.2/24", "dev", "va"}));
    ASSERT_TRUE(Ok({"ip", "link", "set", "va", "up"}));
    // Only a route without the gateway flag.
    EXPECT_EQ(net_get_gateway(), 0u);
    // The kernel made this route from the address above. Destination and mask must both match
    // exactly: the same network with a 16-bit mask is not found.
    EXPECT_EQ(net_get_route(Addr("10.1.0.0"), Addr("255.255.255.0"), "va"), 1);
    EXPECT_EQ(net_get_route(Addr("10.1.0.0"), Addr("255.255.0.0"), "va"), 0);
    EXPECT_EQ(net_add_gateway(Addr("10.1.0.1")), 0);
    EXPECT_EQ(IpJson({"route", "show", "default"}, "j[0]['gateway']"), "10.1.0.1");
    EXPECT_EQ(net_get_gateway(), Addr("10.1.0.1"));
    EXPECT_EQ(net_get_gateway_by_ifname("va"), Addr("10.1.0.1"));
    EXPECT_EQ(net_get_gateway_by_ifname("lo"), 0u);
    // Setting replaces the old gateway: there must be one default route afterwards, not two.
    EXPECT_EQ(net_set_gateway(Addr("10.1.0.254")), 0);
    EXPECT_EQ(IpJson({"route", "show", "default"}, "len(j)"), "1");
    EXPECT_EQ(IpJson({"route", "show", "default"}, "j[0]['gateway']"), "10.1.0.254");
    EXPECT_EQ(net_del_gateway(Addr("10.1.0.254")), 0);
    // The route is already gone, so a second delete reports -1.
    EXPECT_EQ(net_del_gateway(Addr("10.1.0.254")), -1);
    EXPECT_EQ(net_add_gateway(Addr("10.1.0.1")), 0);
    EXPECT_EQ(net_clean_gateway(), 0);
    EXPECT_EQ(IpJson({"route", "show", "default"}, "len(j)"), "0");
    EXPECT_EQ(net_add_gateway(Addr("10.77.0.1")), -1);  // not on any link
}

// Adding a route that exists and deleting one that does not both return 0, so callers may repeat
// either call.
TEST(NetIface, BroadcastHostRoute) {
    ASSERT_TRUE(nettest::MakeVeth());
    ASSERT_TRUE(Ok({"ip", "link", "set", "va", "up"}));
    EXPECT_EQ(net_add_broardcast_route("va"), 0);
    EXPECT_EQ(IpJson({"route", "show", "255.255.255.255"}, "len(j)"), "1");
    EXPECT_EQ(IpJson({"route", "show", "255.255.255.255"}, "j[0]['dev']"), "va");
    camtest::ClearRecordedCommands();
    EXPECT_EQ(net_add_broardcast_route("va"), 0);  // found: not added twice
    EXPECT_EQ(IpJson({"route", "show", "255.255.255.255"}, "len(j)"), "1");
    EXPECT_EQ(net_del_broardcast_route("va"), 0);
    EXPECT_EQ(IpJson({"route", "show", "255.255.255.255"}, "len(j)"), "0");
    EXPECT_EQ(net_del_broardcast_route("va"), 0);
}

// On Linux two UDP sockets can share a port through SO_REUSEADDR only if both set it. The first
// socket has it, so the second one, opened without it, must fail to bind.
TEST(NetIface, BroadcastSocket) {
    int a = broadcastserver(39001);
    ASSERT_GE(a, 0);
    int on = 0;
    socklen_t len = sizeof on;
    getsockopt(a, SOL_SOCKET, SO_BROADCAST, &on, &len);
    EXPECT_EQ(on, 1);
    getsockopt(a, SOL_SOCKET, SO_REUSEADDR, &on, &len);
    EXPECT_EQ(on, 1);
    int b = broadcastserver_ex(39001, 0);  // taken, and no reuse asked for
    EXPECT_EQ(b, -1);
    close(a);
}

// is_dhcp looks for a udhcpc process that has the interface among its arguments. A script with
// that name stands in for the real client.
TEST(NetIface, DhcpClientSeenInProcessList) {
    ASSERT_TRUE(nettest::MakeVeth());
    EXPECT_EQ(is_dhcp("va"), 0);
    // A script keeps its name and arguments on the shell's command line.
    camtest::WriteFile("/tmp/udhcpc", "#!/bin/sh\nsleep 30\n");
    chmod("/tmp/udhcpc", 0755);
    pid_t pid = fork();
    if (pid == 0) {
        execl("/tmp/udhcpc", "/tmp/udhcpc", "-i", "va", nullptr);
        _exit(127);
    }
    // The child shows up under the script's name only after exec, so poll for up to 3 s.
    for (int i = 0; i < 300 && is_dhcp("va") == 0; ++i) usleep(10000);
    EXPECT_EQ(is_dhcp("va"), 1);
    // The same process must not count for another interface.
    EXPECT_EQ(is_dhcp("vb"), 0);
    kill(pid, SIGKILL);
    // Reaping comes before the next check, as a killed child stays in the process list as a zombie
    // until its parent waits for it.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(is_dhcp("va"), 0);
    EXPECT_FALSE(nettest::Exists("/tmp/ps.txt"));
}

// Enabling also kills a running client first, so both calls record the same command.
TEST(NetIface, DhcpcdCommands) {
    camtest::ClearRecordedCommands();
    net_disable_dhcpcd();
    net_enable_dhcpcd();  // "/mnt/nfs/dhcpcd" is missing here: 127
    auto lines = camtest::RecordedCommandLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "killall -9 dhcpcd");
    EXPECT_EQ(lines[1], "killall -9 dhcpcd");
}

// Values that a shell would act on: each is refused or passed on as plain
// text, and nothing runs.
const char* const kHostile[] = {
    "va;touch /tmp/pwned", "$(touch /tmp/pwned)", "`touch /tmp/pwned`", "va\ntouch /tmp/pwned",
    "../../tmp/pwned", "va|touch /tmp/pwned", "va && touch /tmp/pwned",
};

// Each value is tried in every place that takes an interface name, hardware address or name
// server. Where a call returns -1 the file must stay unchanged as well.
TEST(NetInject, InterfaceCommandsAndNameServers) {
    ASSERT_TRUE(nettest::MakeVeth());
    camtest::WriteFile("/etc/resolv.conf", "nameserver 10.0.0.53\n");
    for (const char* bad : kHostile) {
        EXPECT_EQ(net_set_hwaddr(bad, "02:11:22:33:44:55"), -1) << bad;
        EXPECT_EQ(net_set_hwaddr("va", bad), -1) << bad;
        EXPECT_EQ(net_add_broardcast_route(bad), -1) << bad;
        EXPECT_EQ(net_del_broardcast_route(bad), -1) << bad;
        EXPECT_EQ(is_dhcp(bad), 0) << bad;
        EXPECT_EQ(net_set_dns(bad), -1) << bad;
        // Starts with a valid address, so a check that reads only the beginning and ignores the
        // rest would let it through.
        std::string with_addr = std::string("10.0.0.1") + bad;
        EXPECT_EQ(net_set_dns(with_addr.c_str()), -1) << bad;
        EXPECT_EQ(net_set_mtu(bad, 1400), -1) << bad;
        EXPECT_EQ(net_set_ifaddr(bad, nettest::Addr("10.0.0.1")), -1) << bad;
        // This call skips what is not an address instead of giving up: of the three values only
        // the valid middle one is written.
        net_set_two_dns(bad, "10.0.0.54", bad);
        EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 10.0.0.54\n") << bad;
        // Puts the known content back, so the next round shows whether a refused call has touched
        // the file.
        camtest::WriteFile("/etc/resolv.conf", "nameserver 10.0.0.53\n");
    }
    EXPECT_FALSE(nettest::Exists("/tmp/pwned"));
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 10.0.0.53\n");
}

TEST(NetDns, OneServer) {
    EXPECT_EQ(net_set_dns("192.168.1.1"), 0);
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 192.168.1.1\n");
    EXPECT_EQ(net_get_dns(), nettest::Addr("192.168.1.1"));
    // The reader has to pass over a comment and an options line, and accept tabs, several blanks
    // and a carriage return around the address.
    camtest::WriteFile("/etc/resolv.conf", "# made by hand\noptions ndots:1\nnameserver \t 10.1.1.1\r\n");
    EXPECT_EQ(net_get_dns(), nettest::Addr("10.1.1.1"));
    camtest::WriteFile("/etc/resolv.conf", "options ndots:1\n");
    // Two different failures: a file without a name server gives 0, and a missing file gives all
    // ones.
    EXPECT_EQ(net_get_dns(), 0u);
    camtest::RemoveFile("/etc/resolv.conf");
    EXPECT_EQ(net_get_dns(), 0xFFFFFFFFu);
    char a[64], b[64];
    EXPECT_EQ(net_get_two_dns(a, sizeof a, b, sizeof b), -1);
}

// The third argument of net_set_two_dns is written first in the file, ahead of the two chosen
// servers, and an empty server is left out.
TEST(NetDns, TwoServersAndTheExtraOne) {
    char a[64], b[64];
    EXPECT_EQ(net_set_two_dns("8.8.8.8", "", "192.168.1.1"), 0);
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 192.168.1.1\nnameserver 8.8.8.8\n");
    EXPECT_EQ(net_get_two_dns(a, sizeof a, b, sizeof b), 0);
    EXPECT_STREQ(a, "192.168.1.1");
    EXPECT_STREQ(b, "8.8.8.8");

    EXPECT_EQ(net_set_two_dns("8.8.8.8", "8.8.4.4", "192.168.1.1"), 0);
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"),
              "nameserver 192.168.1.1\nnameserver 8.8.8.8\nnameserver 8.8.4.4\n");
    // With three servers in the file the reader returns the last two, so the extra one written
    // first is not mistaken for a chosen server.
    EXPECT_EQ(net_get_two_dns(a, sizeof a, b, sizeof b), 0);
    EXPECT_STREQ(a, "8.8.8.8");
    EXPECT_STREQ(b, "8.8.4.4");

    EXPECT_EQ(net_set_two_dns("8.8.8.8", "8.8.4.4", "8.8.4.4"), 0);  // the same as one: not written first
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 8.8.8.8\nnameserver 8.8.4.4\n");
    // All zeros and all ones count as not set, and so does a null extra server, which leaves an
    // empty file.
    EXPECT_EQ(net_set_two_dns("0.0.0.0", "255.255.255.255", nullptr), 0);
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "");
    // An existing file without servers is a success with two empty texts; only a missing file
    // gives -1, as in the test above.
    EXPECT_EQ(net_get_two_dns(a, sizeof a, b, sizeof b), 0);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(b, "");

    // Customer variant 4 never writes the extra server.
    camtest::WriteFile("/etc/flag.customize", CUSTOMER_MARKER_4 "   \n");
    EXPECT_EQ(net_set_two_dns("8.8.8.8", "", "192.168.1.1"), 0);
    EXPECT_EQ(camtest::ReadFile("/etc/resolv.conf"), "nameserver 8.8.8.8\n");
    // The marker would change what later calls write, so it is removed as soon as its case is
    // done.
    camtest::RemoveFile("/etc/flag.customize");

    camtest::WriteFile("/etc/resolv.conf",
                       "nameserver 1.1.1.1\nnameserver 2.2.2.2\nnameserver 3.3.3.3\nnameserver 4.4.4.4\n");
    // The last two of four servers are returned. The second buffer has four bytes, so the text is
    // cut to three characters and the terminator.
    EXPECT_EQ(net_get_two_dns(a, sizeof a, b, 4), 0);
    EXPECT_STREQ(a, "3.3.3.3");
    EXPECT_STREQ(b, "4.4");
}
