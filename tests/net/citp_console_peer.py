#!/usr/bin/env python3
"""A lighting console's side of CITP/MSEX for the tests, written from the wire
format alone (little-endian fields, "CITP" headers of 20 bytes, PINF 24,
MSEX 26), independent of the program's packet code.

  citp_console_peer.py console PORT
      On 127.0.0.1:PORT: PNam, GVSr, then RqSt (source 0, JPEG 160x120,
      timeout 0); reads for 1.5 s and prints one line per message that came
      ("<layer> <type> <MessageSize> <bytes received> <fields...>"), then
      "left_over <bytes>".
  citp_console_peer.py beacon SECONDS
      Joins 224.0.0.180:4809 on the loopback interface, prints "ready", then
      "datagram <arrival time> <hex bytes>" per datagram for SECONDS.
Only loopback addresses are ever used.
"""
import socket
import struct
import sys
import time


def citp_header(size, layer):
    return struct.pack("<4sBBHIHH4s", b"CITP", 1, 0, 0, size, 1, 0, layer)


def msex(kind, body=b""):
    size = 26 + len(body)
    return citp_header(size, b"MSEX") + struct.pack("<BB4s", 1, 0, kind) + body


def pinf(kind, body=b""):
    size = 24 + len(body)
    return citp_header(size, b"PINF") + struct.pack("<4s", kind) + body


def split_messages(data):
    """Whole messages at the front of data and the bytes left over."""
    out = []
    while len(data) >= 12:
        cookie, major, minor, _, size = struct.unpack_from("<4sBBHI", data, 0)
        if cookie != b"CITP" or size < 20:
            raise ValueError("stream out of step: %r" % data[:12])
        if len(data) < size:
            break
        out.append(data[:size])
        data = data[size:]
    return out, data


def describe(message):
    size, = struct.unpack_from("<I", message, 8)
    layer = message[16:20].decode("ascii", "replace")
    words = [layer]
    if layer == "MSEX":
        kind = message[22:26].decode("ascii", "replace")
        words += [kind, str(size), str(len(message)), "v%d.%d" % (message[20], message[21])]
        if kind == "StFr":
            source, fmt, width, height, count = struct.unpack_from("<H4sHHH", message, 26)
            words += [str(source), fmt.decode("ascii", "replace"), str(width), str(height), str(count),
                      message[38:38 + count].hex()]
        elif kind == "VSrc":
            count, = struct.unpack_from("<H", message, 26)
            at = 28
            words.append(str(count))
            for _ in range(count):
                ident, = struct.unpack_from("<H", message, at)
                at += 2
                end = at
                while message[end:end + 2] != b"\0\0":
                    end += 2
                name = message[at:end].decode("utf-16-le")
                at = end + 2
                output, layer_number, flags, width, height = struct.unpack_from("<BBHHH", message, at)
                at += 8
                words.append("%d:%s:%d:%d:%d:%dx%d" % (ident, name.replace(" ", "_"), output, layer_number, flags,
                                                      width, height))
            words.append(message.hex())
    elif layer == "PINF":
        words += [message[20:24].decode("ascii", "replace"), str(size), str(len(message))]
    return " ".join(words)


def console(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    sock.sendall(pinf(b"PNam", b"Test Desk\0"))
    sock.sendall(msex(b"GVSr"))
    # The request in two chunks: the peer must put it together.
    request = msex(b"RqSt", struct.pack("<H4sHHBB", 0, b"JPEG", 160, 120, 25, 0))
    sock.sendall(request[:17])
    time.sleep(0.1)
    sock.sendall(request[17:])
    sock.settimeout(0.1)
    data = b""
    end = time.time() + 1.5
    while time.time() < end:
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            break
        data += chunk
        messages, data = split_messages(data)
        for m in messages:
            print(describe(m), flush=True)
    sock.close()
    print("left_over %d" % len(data), flush=True)


def beacon(seconds):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("224.0.0.180", 4809))
    membership = struct.pack("4s4s", socket.inet_aton("224.0.0.180"), socket.inet_aton("127.0.0.1"))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
    sock.settimeout(0.1)
    print("ready", flush=True)
    end = time.time() + seconds
    while time.time() < end:
        try:
            data = sock.recv(65536)
        except socket.timeout:
            continue
        print("datagram %.3f %s" % (time.time(), data.hex()), flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "console":
        console(int(sys.argv[2]))
    elif sys.argv[1] == "beacon":
        beacon(float(sys.argv[2]))
    else:
        sys.exit("usage: console PORT | beacon SECONDS")
