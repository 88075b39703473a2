#!/usr/bin/env python3
"""Writes nodes.kiss: a small capture of what a TNC hears on the sample network
(examples/network/), as KISS frames, each byte laid out here from the AX.25 and NODES layouts.

    python3 examples/heard/make_capture.py [OUTPUT]    (default: nodes.kiss beside this script)

What the capture holds:
  - NODES broadcasts of the five nodes running TheNet or TheNode software (QQ0KL in two frames,
    QQ1KL, QQ2XY, QQ1UN, QQ3XY) and of one node the station list lacks (QQ5NEU, alias NEUDIG);
  - so most of their listed links are heard; QQ0KL-QQ1UN, listed between two nodes that both
    broadcast, is not (it has gone quiet); QQ1UN-QQ2XY is heard but not listed (a new link),
    and so is QQ2XY-QQ5NEU, to the new node;
  - ID beacons of QQ3XY and of the mailbox QQ0MBX (this one through QQ0KL as digipeater), and a
    beacon of QQ7USR, a call that is no node.
"""
import os
import sys

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD


def call_bytes(call, last=False, command=False):
    """An address field entry: six characters shifted left by one bit (blank-filled), then the
    SSID byte 0b?11SSSS? (the reserved bits set, the C bit for a command, the end bit last)."""
    base, _, ssid = call.partition("-")
    out = bytearray(ord(c) << 1 for c in base.ljust(6))
    b = 0x60 | (int(ssid or "0") << 1)
    if command:
        b |= 0x80
    if last:
        b |= 0x01
    out.append(b)
    return bytes(out)


def entry_call(call):
    """A call inside a NODES entry: shifted as in the address field, without the end bit."""
    return call_bytes(call)


def ui_frame(dest, source, pid, info, via=()):
    frame = bytearray(call_bytes(dest, command=True))
    frame += call_bytes(source, last=not via)
    for i, digi in enumerate(via):
        b = bytearray(call_bytes(digi, last=i == len(via) - 1))
        b[6] |= 0x80  # has been repeated
        frame += b
    frame.append(0x03)  # UI, poll bit clear
    frame.append(pid)
    frame += info
    return bytes(frame)


def nodes_frame(source, alias, entries):
    """A NODES broadcast: 0xFF, the sender's alias (6 characters), then 21 bytes per entry:
    destination call, its alias, best neighbour, quality."""
    info = bytearray([0xFF]) + alias.ljust(6).encode("ascii")
    for dest, dest_alias, neighbour, quality in entries:
        info += entry_call(dest) + dest_alias.ljust(6).encode("ascii")
        info += entry_call(neighbour) + bytes([quality])
    return ui_frame("NODES", source, 0xCF, bytes(info))


def kiss(frame):
    """Command byte 0 (data, port 0), the frame with FEND and FESC escaped, between FENDs."""
    out = bytearray([FEND, 0x00])
    for b in frame:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    out.append(FEND)
    return bytes(out)


FRAMES = [
    nodes_frame("QQ0KL", "MBERG", [
        ("QQ0HD", "BAEREN", "QQ0HD", 192),
        ("QQ0NP", "SUELZ", "QQ0NP", 180),
        ("QQ0SYS", "SYSBOX", "QQ0SYS", 200),
        ("QQ1KL", "OELBRG", "QQ1KL", 210),
        ("QQ1HD", "HOEHEN", "QQ0HD", 150),
        ("QQ1NP", "GROSS", "QQ0NP", 140),
    ]),
    nodes_frame("QQ0KL", "MBERG", [
        ("QQ2XY", "OELBW", "QQ1KL", 160),
        ("QQ1MBX", "OELBOX", "QQ1KL", 150),
        ("QQ5NEU", "NEUDIG", "QQ1KL", 100),
    ]),
    ui_frame("ID", "QQ3XY", 0xF0, b"MLINDE:QQ3XY} Digi mit Notstrom"),
    nodes_frame("QQ1KL", "OELBRG", [
        ("QQ0KL", "MBERG", "QQ0KL", 210),
        ("QQ1HD", "HOEHEN", "QQ1HD", 190),
        ("QQ1MBX", "OELBOX", "QQ1MBX", 230),
        ("QQ1NP", "GROSS", "QQ1NP", 180),
        ("QQ2KL", "TANNH", "QQ2KL", 200),
        ("QQ2XY", "OELBW", "QQ2XY", 200),
        ("QQ5NEU", "NEUDIG", "QQ2XY", 120),
        ("QQ2NP", "RUEBEL", "QQ2KL", 140),
    ]),
    nodes_frame("QQ2XY", "OELBW", [
        ("QQ1KL", "OELBRG", "QQ1KL", 205),
        ("QQ1NP", "GROSS", "QQ1NP", 170),
        ("QQ5NEU", "NEUDIG", "QQ5NEU", 190),
        ("QQ1UN", "VERSU", "QQ1UN", 110),
    ]),
    ui_frame("BEACON", "QQ0MBX", 0xF0, b"QQ0MBX Mailbox - 40 Rubriken", via=("QQ0KL",)),
    nodes_frame("QQ1UN", "VERSU", [
        ("QQ2XY", "OELBW", "QQ2XY", 110),
        ("QQ1KL", "OELBRG", "QQ2XY", 90),
    ]),
    nodes_frame("QQ3XY", "MLINDE", [
        ("QQ3NP", "MLTCP", "QQ3NP", 180),
        ("QQ3RT", "UCKER", "QQ3RT", 170),
        ("QQ0TCP", "TCPLND", "QQ0TCP", 220),
    ]),
    nodes_frame("QQ5NEU", "NEUDIG", [
        ("QQ2XY", "OELBW", "QQ2XY", 190),
        ("QQ1KL", "OELBRG", "QQ2XY", 150),
    ]),
    ui_frame("CQ", "QQ7USR", 0xF0, b"Test de QQ7USR"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "nodes.kiss")
    with open(target, "wb") as f:
        for frame in FRAMES:
            f.write(kiss(frame))


if __name__ == "__main__":
    main()
