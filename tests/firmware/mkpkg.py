#!/usr/bin/python3
# Reference package builder for the tests, written from the format's table
# alone (struct and zlib):
#   mkpkg.py OUT [kernel=F] [fs=F] [uboot=F] [tgz=F] [oem=F] [kver=T] [fsver=T]
import struct
import sys
import zlib

out = sys.argv[1]
args = dict(a.split("=", 1) for a in sys.argv[2:])
order = [("kernel", 1), ("fs", 2), ("uboot", 4), ("tgz", 8), ("oem", 16)]
parts = {}
at = 1556
kind = 0
body = b""
for name, bit in order:
    if name not in args:
        parts[name] = (0, 0, 0)
        continue
    data = open(args[name], "rb").read()
    parts[name] = (at, len(data), zlib.crc32(data) & 0xFFFFFFFF)
    at += len(data)
    kind |= bit
    body += data


def header(crc):
    k, f, u, t, o = (parts[n] for n, _ in order)
    return struct.pack("<8sIiIIII256sII256sIIIIIIIIII964s",
                       b"VELTA888", crc, at, kind,
                       k[0], k[1], k[2], args.get("kver", "").encode(),
                       f[0], f[1], args.get("fsver", "").encode(), f[2],
                       u[0], u[1], u[2], t[0], t[1], t[2], o[0], o[1], o[2], b"")


h = header(0)
assert len(h) == 1556
h = header(zlib.crc32(h) & 0xFFFFFFFF)
with open(out, "wb") as f:
    f.write(h + body)
