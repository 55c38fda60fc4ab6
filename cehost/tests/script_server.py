#!/usr/bin/env python3
"""A scripted TCP (or TLS) server on 127.0.0.1 for the connection tests.

Usage: script_server.py [OPTIONS] SCRIPT_JSON [CERT KEY]
SCRIPT_JSON is a list with one list of steps per connection, taken in the order they are accepted:
  ["send", text]            send the text (latin-1)
  ["send_stream", n]        send n bytes of a fixed pseudo-random stream
  ["send_endless", text, ms]  send the text again and again, ms apart, until the peer goes
  ["sleep", ms]             wait
  ["recv", n]               read until n bytes came (or the peer closed)
  ["recv_until", text]      read until the text came (or the peer closed)
  ["close"]                 close normally
  ["reset"]                 close with a reset (linger 0)
  ["hold", ms]              stay silent until the peer closes or ms passed, then close (the
                            connection's "held" says which: "peer" or "time")
  ["no_tls"]                (first step only) no TLS handshake on this connection: a server that
                            never answers the client's hello
With CERT and KEY every other connection is TLS. Options:
  --sni NAME CERT KEY       a second identity: a client that names NAME gets this certificate
  --tls-max VERSION         the highest TLS version offered ("1.1", "1.2")
  --no-accept STOPFILE      a listener that accepts nothing: its queue is full, so connects hang
                            until STOPFILE exists (the script is then empty)
Prints "PORT <n>" at once, then, when every connection is done, one "RESULT <json>" line with what
each connection received (latin-1 text), the CRC-32 and length of what it sent, the server name
the client sent ("sni") and handshake errors. It stops by itself after 30 s at the latest and
listens on 127.0.0.1 only.
"""
import json
import os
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
            elif op == "send_endless":
                data = step[1].encode("latin-1")
                try:
                    while time.monotonic() < DEADLINE:
                        conn.sendall(data)
                        sent_len += len(data)
                        if step[2]:
                            time.sleep(step[2] / 1000.0)
                except (OSError, ssl.SSLError):
                    pass   # the peer went: what it was meant to do
                break
            elif op == "no_tls":
                pass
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
                record["held"] = "time"
                while time.monotonic() < end:
                    conn.settimeout(max(0.01, end - time.monotonic()))
                    try:
                        chunk = conn.recv(65536)
                    except socket.timeout:
                        break
                    if not chunk:
                        record["held"] = "peer"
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


def tls_context(cert, key, tls_max):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    if tls_max == "1.1":
        # Only what the clients must refuse: old versions need the old ciphers' level too.
        context.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
        context.maximum_version = ssl.TLSVersion.TLSv1_1
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    elif tls_max == "1.2":
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    return context


def no_accept(listener, stop_file):
    """Fills the listener's queue and never accepts, until the stop file exists."""
    port = listener.getsockname()[1]
    fillers = []
    for _ in range(2):
        f = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        f.setblocking(False)
        f.connect_ex(("127.0.0.1", port))
        fillers.append(f)
    time.sleep(0.2)
    print("PORT %d" % port, flush=True)
    while time.monotonic() < DEADLINE and not os.path.exists(stop_file):
        time.sleep(0.05)
    for f in fillers:
        f.close()
    listener.close()
    print("RESULT []", flush=True)


def main():
    args = sys.argv[1:]
    sni, tls_max, stop_file = None, None, None
    while args and args[0].startswith("--"):
        if args[0] == "--sni":
            sni, args = args[1:4], args[4:]
        elif args[0] == "--tls-max":
            tls_max, args = args[1], args[2:]
        elif args[0] == "--no-accept":
            stop_file, args = args[1], args[2:]
        else:
            sys.exit("unknown option " + args[0])
    script = json.loads(args[0])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    if stop_file:
        listener.listen(0)
        no_accept(listener, stop_file)
        return
    context = None
    names = []
    if len(args) > 2:
        context = tls_context(args[1], args[2], tls_max)
        other = tls_context(sni[1], sni[2], tls_max) if sni else None

        def choose(ssl_socket, server_name, _context):
            names.append(server_name or "")
            if other and server_name == sni[0]:
                ssl_socket.context = other
        context.sni_callback = choose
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
        if context and not (steps and steps[0][0] == "no_tls"):
            del names[:]
            try:
                conn.settimeout(10)
                conn = context.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError) as e:
                records[i]["handshake_error"] = str(e)
                records[i]["sni"] = names[0] if names else ""
                conn.close()
                continue
            records[i]["sni"] = names[0] if names else ""
        t = threading.Thread(target=serve, args=(conn, steps, records[i]), daemon=True)
        t.start()
        threads.append(t)
    listener.close()
    for t in threads:
        t.join(max(0.1, DEADLINE - time.monotonic()))
    print("RESULT " + json.dumps(records), flush=True)


main()
