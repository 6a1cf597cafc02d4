#!/usr/bin/python3
# Stand-in for /bin/busybox in the firmware tests: the flash applets act on
# the flash stand-in's files like flash (an erase sets 0xFF, a write can
# only clear bits) and every call is recorded like the sandbox's stand-ins.
import os
import sys

tool = os.path.basename(sys.argv[0])
log = os.environ.get("CAMCORE_STANDIN_LOG", "/run/camcore/commands.log")
with open(log, "a") as f:
    f.write("\x1f".join([tool] + sys.argv[1:]) + "\n")


def failing():
    path = "/run/camcore/fail." + tool
    if not os.path.exists(path):
        return False
    with open(path) as f:
        left = int(f.read() or "0")
    if left <= 0:
        return False
    with open(path, "w") as f:
        f.write(str(left - 1))
    return True


def program(dev, data, off):
    with open(dev, "r+b") as f:
        f.seek(0, 2)
        if off + len(data) > f.tell():
            print("%s: image does not fit" % tool)
            sys.exit(1)
        f.seek(off)
        old = f.read(len(data))
        new = bytes(a & b for a, b in zip(old, data))
        f.seek(off)
        f.write(new)
    return new == data


if tool == "busybox" or failing():
    sys.exit(1 if tool != "busybox" else 0)
if tool == "flash_eraseall":
    dev = sys.argv[-1]
    size = os.path.getsize(dev)
    with open(dev, "r+b") as f:
        f.write(b"\xff" * size)
elif tool == "flashcp":
    src, dev = sys.argv[-2], sys.argv[-1]
    with open(src, "rb") as f:
        data = f.read()
    if not program(dev, data, 0):
        print("flashcp: verification mismatch")
        sys.exit(1)
elif tool == "nandwrite":
    args = sys.argv[1:]
    start = 0
    pad = False
    rest = []
    i = 0
    while i < len(args):
        if args[i] == "-s":
            start = int(args[i + 1])
            i += 2
            continue
        if args[i] == "-p":
            pad = True
        else:
            rest.append(args[i])
        i += 1
    dev, src = rest[0], rest[1]
    with open(src, "rb") as f:
        data = f.read()
    if pad and len(data) % 2048:
        data += b"\xff" * (2048 - len(data) % 2048)
    print("Writing data to block %d at offset 0x%x" % (start // 131072, start))
    if not program(dev, data, start):
        sys.exit(1)
sys.exit(0)
