#!/usr/bin/env python3
"""A scripted TCP (or TLS) server on 127.0.0.1 for the connection tests.

Usage: script_server.py SCRIPT_JSON [CERT KEY]
SCRIPT_JSON is a list with one list of steps per connection, taken in the order they are accepted:
  ["send", text]            send the text (latin-1)
  ["send_stream", n]        send n bytes of a fixed pseudo-random stream
  ["sleep", ms]             wait
  ["recv", n]               read until n bytes came (or the peer closed)
  ["recv_until", text]      read until the text came (or the peer closed)
  ["close"]                 close normally
  ["reset"]                 close with a reset (linger 0)
  ["hold", ms]              stay silent until the peer closes or ms passed, then close
Prints "PORT <n>" at once, then, when every connection is done, one "RESULT <json>" line with what
each connection received (latin-1 text), the CRC-32 and length of what it sent, and handshake
errors. It stops by itself after 30 s at the latest and listens on 127.0.0.1 only.
"""
import json
import socket
import ssl
import struct
import sys
import threading
import time
import zlib

DEADLINE = time.monotonic() + 30


def stream_bytes(n):
    out = bytearray(n)
    x = 12345
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def serve(conn, steps, record):
    received = bytearray()
    sent_crc, sent_len = 0, 0
    conn.settimeout(max(0.1, DEADLINE - time.monotonic()))
    try:
        for step in steps:
            op = step[0]
            if op in ("send", "send_stream"):
                data = step[1].encode("latin-1") if op == "send" else stream_bytes(step[1])
                conn.sendall(data)
                sent_crc = zlib.crc32(data, sent_crc)
                sent_len += len(data)
            elif op == "sleep":
                time.sleep(step[1] / 1000.0)
            elif op in ("recv", "recv_until"):
                want = step[1]
                while True:
                    if op == "recv" and len(received) >= want:
                        break
                    if op == "recv_until" and want.encode("latin-1") in received:
                        break
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    received += chunk
            elif op == "close":
                break
            elif op == "reset":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
            elif op == "hold":
                # Silent until the peer closes or the time is up.
                end = min(time.monotonic() + step[1] / 1000.0, DEADLINE)
                while time.monotonic() < end:
                    conn.settimeout(max(0.01, end - time.monotonic()))
                    try:
                        chunk = conn.recv(65536)
                    except socket.timeout:
                        break
                    if not chunk:
                        break
                    received += chunk
                break
    except (OSError, ssl.SSLError) as e:
        record["error"] = str(e)
    finally:
        conn.close()
    record["received"] = received.decode("latin-1")
    record["sent_crc"] = sent_crc
    record["sent_len"] = sent_len


def main():
    script = json.loads(sys.argv[1])
    context = None
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    records = [dict() for _ in script]
    threads = []
    for i, steps in enumerate(script):
        listener.settimeout(max(0.1, DEADLINE - time.monotonic()))
        try:
            conn, _ = listener.accept()
        except OSError:
            records[i]["error"] = "not connected"
            break
        if context:
            try:
                conn.settimeout(10)
                conn = context.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError) as e:
                records[i]["handshake_error"] = str(e)
                conn.close()
                continue
        t = threading.Thread(target=serve, args=(conn, steps, records[i]), daemon=True)
        t.start()
        threads.append(t)
    listener.close()
    for t in threads:
        t.join(max(0.1, DEADLINE - time.monotonic()))
    print("RESULT " + json.dumps(records), flush=True)


main()
