#!/usr/bin/python3
# Stand-in for the VODUZ client "/opt/ch/updatednsip", installed there by the
# tests.  It acts on the machine status table (segment 388) as the client
# does; what it does is read from /tmp/ddns.mode:
#   login     pid, then state 1 and the public address 203.0.113.7; runs
#             until SIGTERM, then clears its pid and state
#   nodomain  ends at once, writing nothing
#   badpass   writes a state and ends without a pid
#   offline   writes its pid, never a state; runs until SIGTERM
# With one argument (registration) it writes the code of /tmp/ddns.code and,
# for 212, the assigned user "u-assigned" and password "p-assigned".
# Each run appends its arguments (0x1f after each) to /tmp/ddns.args.
import ctypes
import os
import signal
import struct
import sys
import time

libc = ctypes.CDLL(None, use_errno=True)
libc.shmat.restype = ctypes.c_void_p
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
shmid = libc.shmget(388, 108, 0)
if shmid < 0:
    sys.exit(2)
base = libc.shmat(shmid, None, 0)
table = (ctypes.c_char * 108).from_address(base)


def put(off, data):
    ctypes.memmove(base + off, data, len(data))


with open("/tmp/ddns.args", "a") as f:
    f.write("".join(a + "\x1f" for a in sys.argv[1:]) + "\n")

if len(sys.argv) == 2:
    code = int(open("/tmp/ddns.code").read())
    if code == 212:
        put(48, b"u-assigned".ljust(32, b"\0"))
        put(80, b"p-assigned".ljust(20, b"\0"))
    time.sleep(0.05)
    put(100, struct.pack("<i", code))
    sys.exit(0)

mode = open("/tmp/ddns.mode").read().strip()
if mode == "nodomain":
    sys.exit(0)
if mode == "badpass":
    put(8, struct.pack("<i", 7))
    sys.exit(0)


def stop(signo, frame):
    put(0, struct.pack("<i", 0))
    put(8, struct.pack("<i", 0))
    open("/tmp/ddns.stopped", "a").write("%d\n" % os.getpid())
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
put(0, struct.pack("<i", os.getpid()))
if mode == "login":
    time.sleep(0.1)
    put(12, bytes([203, 0, 113, 7]))
    put(8, struct.pack("<i", 1))
for _ in range(1200):
    time.sleep(0.05)
