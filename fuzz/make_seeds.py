#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

A profile-file seed is the file's bytes, then bytes that drive the
operations, then the file's length in two bytes (low, high): the target takes
the length from the end and the file from the front. A list-file seed is the
file, then the bytes that pick the forms it is written again in. A
neighbour-table seed is a byte that picks the kind (even: the rest is one
datagram; odd: the rest describes a dump), then the datagram or the
description.
"""
import pathlib
import random
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def settings(eol):
    lines = [
        "[Last]", "Top=179", "Left=402", "Host=127.0.0.1", "Mac=0123456789AA",
        "Name=Office", "[MacList]", "0123456789AA=Office", "00E04C112233=Lab 2",
        "A1B2C3D4E5F6=", "[CheckList]", "0123456789AA=1", "00E04C112233=0",
        "A1B2C3D4E5F6=1",
    ]
    return eol.join(lines).encode() + eol.encode()


BIG5_NAME = b"\xb3\\\xa5\\"  # a trailing byte 0x5C
BIG5_VALUE = b"\xa4\xa4\xa4\xe5\xa6W\xba\xd9"

PROFILE = {
    "settings-crlf": settings("\r\n"),
    "settings-lf": settings("\n"),
    "settings-cr": settings("\r"),
    "mixed-line-ends": b"[Last]\n\rTop=1\r\r\n[MacList]\n\r0123456789AA=a\r\n[CheckList]\r0123456789AA=1",
    "nul-bytes": b"[S\x00T]\r\nk\x00=a\x00b\r\n\x00=\x00\r\n[Last]\r\nHost=127.0.0.1\x00\r\n",
    "duplicates": b"[MacList]\r\nk=1\r\nK=2\r\nj=3\r\nk=4\r\n[CheckList]\r\nk=1\r\n"
                  b"[maclist]\r\nk=5\r\nz=6\r\n[MACLIST]\r\n",
    "big5-invalid-utf8": b"[MacList]\r\n" + BIG5_NAME + b"=" + BIG5_VALUE + b"\r\n"
                         b"0123456789AA=\xff\xc0\x80\xed\xa0\x80\r\n[" + BIG5_NAME + b"]\r\n"
                         b"\xa4A=1\r\n\xa4a=2\r\n",
    "long-lines": b"[Last]\r\nName=" + b"x" * 2047 + b"\r\nHost=" + b"y" * 2048 + b"\r\nMac=\""
                  + b"z" * 2049 + b"\"\r\n" + b";" + b"c" * 600 + b"\r\n",
    "comments-odd-lines": b"k=before any section\r\n; comment\r\n[Last]\r\n;Top=1\r\nodd line\r\n"
                          b"Top=5\r\n[Half\r\nLeft=6\r\n; about Last\r\n \t\r\n\r\n[MacList]\r\n",
    "quotes-blanks": b"[Last]\r\n  Host \t= \" 127.0.0.1 \" \r\nName='x'\r\nMac=\"\"a\"\"\r\n"
                     b"Top=\"7\"\r\nLeft=' 7'\r\n",
    "empty": b"",
    "odd-headers": b"[a]b]\r\nk=1\r\n[]\r\nk=2\r\n[ ]\r\nk=3\r\n  [ x ] junk\r\nk=4\r\n[[a]\r\nk=5\r\n",
    "bracket-keys": b"[S]\r\n[a=1\r\n ;b=2\r\n=empty key\r\n \t=blank key\r\na=b=c\r\n",
    "many-keys": b"[MacList]\r\n" + b"".join(
        b"%012X=n%d\r\n" % (0x001122000000 + i, i) for i in range(200)),
    "integers": b"[Last]\r\nTop=$FF\r\nLeft=-2147483648\r\nA=0x7fffffff\r\nB=2147483648\r\n"
                b"C=X10\r\nD= 7 \r\nE=1e3\r\n",
    "header-without-eol": b"[Last]\r\nTop=1\r\n[MacList]",
    "key-without-eol": b"[CheckList]\r\n0123456789AA=1",
}

CUT = {
    "batch": b"Arvale.exe 0123456789AA /WAKEUP /EXIT",
    "quoted-program": b"\"C:\\Program Files\\Arvale\\Arvale.exe\" /exit",
    "groups": b"a 01\"2345\"6789AA 01\"23\"45\"67 89\"AA",
    "pairs": b"a \"\"\"\" \"\" b x\"\"y \"\"c",
    "lone-quote-end": b"a b \"",
    "lone-quote-open": b"a \" b\tc",
    "control-bytes": b"a\x01x\x1fy\x0dz\x20w\x7fv\x21u",
    "nul": b"a b\x00c d",
    "big5": b"a \xb3\x5c\xa4\x40 \"\xa6\x57 \xba\xd9\" \xa4\" \xa4 x",
    "utf8": "a 名稱 \"機 器\" ＡＢ".encode(),
    "empty": b"",
    "only-separators-quotes": b" \t\"\" \"",
    "backslashes": b"a \"x\\\" y \\\\\"z\"",
    "many": b" ".join(b"%012X" % (0xA1B2C3000000 + i) for i in range(120)),
}


LIST = {
    "csv-crlf": b"MAC,Name,Checked\r\n001A2B3C4D5E,Server,1\r\n00E0AB123456,Lab 2,0\r\n",
    "csv-bom-lf-any-case": b"\xef\xbb\xbfmac,name,checked\n00:1a:2b:3c:4d:5e,Server,TRUE\n"
                           b"00-e0-ab-12-34-56,\xe4\xbc\xba\xe6\x9c\x8d,false\n",
    "csv-cr": b"MAC,Name\r001A2B3C4D5E,a\r\r00E0AB123456,b",
    "csv-columns-any-order": b"Note,Name,MAC\nx,Server,001A2B3C4D5E\n,Lab\n",
    "csv-quoting": b"MAC,Name,Checked\r\n\"001A2B3C4D5E\",\"Lab, room \"\"2\"\"\",\"1\"\r\n"
                   b"00E0AB123456 ,  \"  padded  \" , 0\r\nA0B1C2D3E4F5,say \"hi\",0\r\n",
    "csv-bad-rows": b"MAC,Name,Checked\r\n\r\nZZ:1A:2B:3C:4D:5E,bad,0\r\n,no mac,0\r\n"
                    b"001A2B3C4D5E,Server,yes\r\n001A2B3C4D5E,a,b,c\r\n"
                    b"001A2B3C4D5E,\"closed\"early,0\r\n00E0AB123456,\"two\r\nlines\",0\r\n"
                    b"A0B1C2D3E4F5,good,1\r\n0A0B0C0D0E0F,\"never closed,0\r\n0A0B0C0D0E10,lost,0\r\n",
    "csv-per-machine": b"MAC,Name,Checked,Host,Port,Password,Ip\r\n"
                       b"001A2B3C4D5E,Server,0,127.0.0.255,9,00:11:22:33:44:55,127.0.0.2\r\n"
                       b"00E0AB123456,Lab,1,,,,\r\n",
    "csv-comments-before-header": b"# made by hand, \"do not edit\r\n\r\n  # 2\r\n"
                                  b"\"#\",MAC,Name\r\n1,001A2B3C4D5E,Server\r\n",
    "csv-header-only": b"MAC,Name,Checked\r\n",
    "csv-many": b"MAC,Name,Checked\r\n" + b"".join(
        b"%012X,n%d,%d\r\n" % (0x001122000000 + i, i, i % 2) for i in range(200)),
    "csv-odd-bytes": b"MAC,Name\r\n001A2B3C4D5E,a\x00b\r\n00E0AB123456,\xff\xc0\x80\r\n"
                     b"A0B1C2D3E4F5,\"\x1b[2J\"\r\n",
    "ethers": b"# made by hand\n\n08:00:20:01:02:03  alpha\n8:0:20:1:2:4\tbeta   # spare\r\n"
              b"   0a-0b-0c-0d-0e-0f gamma.example.org extra\nzz:00:20:01:02:03 bad\n"
              b"00E0AB123456 127.0.0.9\nA0B1C2D3E4F5\n",
    "ethers-bom-comma-comment": b"\xef\xbb\xbf# MAC, name\r\n08:00:20:01:02:03 alpha\r\n",
    "neither": b"Address;Name\n001A2B3C4D5E;x\n",
    "empty": b"",
}

# The lists of other tools and servers, and files that are none; their forms'
# bytes come from a generator of their own, so that the seeds above stay.
OTHER_LISTS = {
    "csv-semicolons-spreadsheet": b"\xef\xbb\xbfName;MAC-Adresse;IP-Adresse\r\n"
                                  b"Lab, 2;00-E0-AB-12-34-56;127.0.0.2\r\n"
                                  b"\"Spare; old\";A0B1C2D3E4F5;\r\n",
    "csv-tabs": b"Host name\tHardware_Address\tIPv4\tNote\r\n"
                b"lab pc\t00-E0-AB-12-34-56\t127.0.0.2\t\"a\tb\"\r\n\tA0B1C2D3E4F5\t\t\r\n",
    "csv-header-names": b"Name,MAC Address,IP\nlab-pc,00:e0:ab:12:34:56,127.0.0.2\n"
                        b"Computer,Physical Address,IPv4\nx,00:e0:ab,127.0.0.3\n",
    "kea-leases": b"address,hwaddr,client_id,valid_lifetime,expire,subnet_id,fqdn_fwd,fqdn_rev,"
                  b"hostname,state,user_context,pool_id\n"
                  b"127.0.0.2,00:e0:ab:12:34:56,01:00:e0:ab:12:34:56,3600,1798797600,1,0,0,"
                  b"lab-pc,0,,0\n127.0.0.3,,01:02:03:04:05:06,3600,1798797600,1,0,0,,1,,0\n",
    "windows-dhcp-export": b"#TYPE Microsoft.Management.Infrastructure.CimInstance#root/"
                           b"Microsoft/Windows/DHCP/DhcpServerv4Lease\r\n"
                           b"\"IPAddress\",\"ScopeId\",\"AddressState\",\"ClientId\",\"HostName\"\r\n"
                           b"\"127.0.0.2\",\"127.0.0.0\",\"Active\",\"00-e0-ab-12-34-56\","
                           b"\"lab-pc.lab.example\"\r\n",
    "dnsmasq-leases": b"duid 00:01:00:01:2c:1f:aa:bb:02:00:00:00:00:01\n"
                      b"1798797600 00:e0:ab:12:34:56 127.0.0.2 lab-pc 01:00:e0:ab:12:34:56\n"
                      b"1798797700 a0:b1:c2:d3:e4:f5 127.0.0.3 * *\n"
                      b"1798797900 305419896 fd00::5 v6host 00:01:00:01:2c:1f:aa:bb\n"
                      b"1798798000 zz:00:00:00:00:01 127.0.0.6 bad *\n1798798000 x\n",
    "dhcpd-leases": b"# The format of this file is documented in the dhcpd.leases(5) manual page.\n"
                    b"authoring-byte-order little-endian;\n"
                    b"server-duid \"\\000\\001\\000\\001*\\241;{\\\"\";\n\n"
                    b"lease 127.0.0.2 {\n  starts 5 2027/01/01 10:00:00;\n"
                    b"  binding state active;\n  hardware ethernet 00:e0:ab:12:34:56;\n"
                    b"  uid \"\\001\\000\\340\\253\\0224V\";\n  client-hostname \"lab-pc\";\n"
                    b"  on expiry { set x = \"}\"; }\n}\n"
                    b"lease 127.0.0.3 {\n  binding state free;\n}\n"
                    b"lease 127.0.0.4 { hardware ethernet 0:e0:ab:12:34; } lease 127.0.0.5 {\n",
    "dhcpd-conf-hosts": b"option domain-name \"lab.example\";\n"
                        b"subnet 127.0.0.0 netmask 255.0.0.0 {\n  range 127.0.0.100 127.0.0.200;\n"
                        b"  host lab-pc {\n    hardware ethernet 00:E0:AB:12:34:56;\n"
                        b"    fixed-address 127.0.0.2;\n  }\n}\n"
                        b"group {\n  host \"printer 2\" { hardware ethernet a0:b1:c2:d3:e4:f5; "
                        b"fixed-address 127.0.0.3, 127.0.0.4; }\n"
                        b"  host nomac { fixed-address 127.0.0.5; }\n}\n",
    "ethers-addresses": b"08:00:20:01:02:03 127.0.0.7\n00E0AB123456 lab-pc\n"
                        b"08:00:20:01:02:04 010.0.0.1\n",
    "no-mac-address": b"machines\n00E0AB123456 lab\n",
    "utf16-bom": "MAC,Name\r\n00E0AB123456,lab\r\n".encode("utf-16"),
    "utf16-be-no-bom": "MAC,Name\n".encode("utf-16-be"),
    "utf32-bom": "MAC,Name\n".encode("utf-32"),
}

SYNC = b"\xff" * 6
MAC = bytes.fromhex("00E04C0A1B2C")
PACKET = SYNC + MAC * 16
PACKETS = {
    "plain": PACKET,
    "password-4": PACKET + b"\x01\x02\x03\x04",
    "password-6": PACKET + bytes(6),
    "mac-of-sync-bytes": SYNC * 17,
    "5-bytes-after": PACKET + b"12345",
    "one-byte-short": PACKET[:-1],
    "wrong-sync": PACKET[:5] + b"\xfe" + PACKET[6:],
    "last-copy-differs": PACKET[:-1] + b"\x2d",
    "empty": b"",
    "large": PACKET * 14,
}


# The kernel's structures, in this machine's byte order.
def nlmsg(kind, body, flags=2):  # NLM_F_MULTI
    body += bytes(-len(body) % 4)
    return struct.pack("=IHHII", 16 + len(body), kind, flags, 1, 0) + body


def rtattr(kind, value):
    return struct.pack("=HH", 4 + len(value), kind) + value + bytes(-len(value) % 4)


def neighbour(state, ip, mac, family=2, extra=b""):
    body = struct.pack("=BxxxiHBB", family, 3, state, 0, 1)
    body += rtattr(1, ip) + rtattr(2, mac) + extra
    return nlmsg(28, body)  # RTM_NEWNEIGH


CACHEINFO = rtattr(3, struct.pack("=IIII", 100, 200, 300, 4))
PROBES = rtattr(4, struct.pack("=I", 1))
DONE = nlmsg(3, struct.pack("=i", 0))
REACHABLE, STALE, INCOMPLETE, FAILED, NOARP, PERMANENT = 0x02, 0x04, 0x01, 0x20, 0x40, 0x80
DUMP = (neighbour(REACHABLE, bytes([127, 0, 0, 2]), bytes.fromhex("02a0b1c2d3e4"), extra=CACHEINFO)
        + neighbour(STALE, bytes([127, 0, 0, 3]), bytes.fromhex("02a0b1c2d3e5"), extra=PROBES)
        + neighbour(INCOMPLETE, bytes([127, 0, 0, 4]), b"")
        + neighbour(FAILED, bytes([127, 0, 0, 5]), bytes.fromhex("02a0b1c2d3e6"))
        + neighbour(NOARP, bytes([224, 0, 0, 251]), bytes.fromhex("01005e0000fb"))
        + neighbour(PERMANENT, bytes([127, 0, 0, 6]), bytes.fromhex("ffffffffffff"))
        + neighbour(REACHABLE, bytes(16), bytes.fromhex("02a0b1c2d3e7"), family=10)
        + neighbour(REACHABLE, bytes([127, 0, 0, 7]), bytes(20)))
NEIGHBOURS = {
    "dump": b"\x00" + DUMP + DONE,
    "dump-unaligned": b"\x02" + DUMP,
    "error": b"\x00" + nlmsg(2, struct.pack("=i", -1) + struct.pack("=IHHII", 28, 30, 0x301, 1, 0)),
    "cut-short": b"\x00" + DUMP[:-8],
    "empty": b"\x00",
}


def main():
    rng = random.Random(20240611)
    for name, text in sorted(PROFILE.items()):
        ops = bytes(rng.randrange(256) for _ in range(96))
        tail = bytes([len(text) & 0xFF, len(text) >> 8])
        (ROOT / "inifile" / name).write_bytes(text + ops + tail)
    # No file at all: length 0 and the flag byte before it 0.
    ops = bytes(rng.randrange(256) for _ in range(64))
    (ROOT / "inifile" / "no-file").write_bytes(ops + b"\x00\x00\x00")
    for name, line in sorted(CUT.items()):
        (ROOT / "cutcommandline" / name).write_bytes(line)
    for name, text in sorted(LIST.items()):
        forms = bytes(rng.randrange(256) for _ in range(12))
        (ROOT / "machinelistfile" / name).write_bytes(text + forms)
    for name, datagram in sorted(PACKETS.items()):
        (ROOT / "receivedpacket" / name).write_bytes(datagram)
    for name, datagram in sorted(NEIGHBOURS.items()):
        (ROOT / "neighbourtable" / name).write_bytes(datagram)
    for i in range(6):
        description = bytes(rng.randrange(256) for _ in range(400))
        (ROOT / "neighbourtable" / ("dump-described-%d" % i)).write_bytes(b"\x01" + description)
    lists = random.Random(20270102)
    for name, text in sorted(OTHER_LISTS.items()):
        forms = bytes(lists.randrange(256) for _ in range(12))
        (ROOT / "machinelistfile" / name).write_bytes(text + forms)


if __name__ == "__main__":
    main()
