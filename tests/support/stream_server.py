#!/usr/bin/env python3
"""A small Icecast-style server for the stream tests, on 127.0.0.1 only.

    stream_server.py DIR [--port N]

Prints "PORT <n>" once it listens (a free port unless one is given), then
serves the files of DIR until it is killed or its standard input closes.

GET /<file>?<options> serves the file as a station would:
  metaint=N      ICY metadata every N bytes when the client asks for it
                 (Icy-MetaData: 1); "icy-metaint: N" is sent as given, so 0
                 and huge values can be tried.
  titles=A|B|C   StreamTitle of each block in turn (the first in the first
                 block; one title per `every` blocks), looping.
  every=K        blocks per title (default 1).
  name=S         icy-name; br=N icy-br.
  type=T         Content-Type (default by the file's extension).
  loop=1         the file over and over (a live station); else once.
  pace=B         at most B bytes a second (else as fast as the client reads).
  drop=N         the first `drops` connections (default 1) to this URL end
                 after N bytes of body; rst=1 ends them with a reset.
  status=ICY     answer "ICY 200 OK" as old Shoutcast servers do.
  rawmeta=HEX    the first metadata block is these bytes (length byte
                 included), for malformed blocks.
GET /redirect?to=PATH&hops=N redirects N times, then to PATH.
GET /loop redirects to itself forever.
A TLS hello is answered in plain HTTP (a TLS error for the client).
GET /fault/<kind>: silent (never answers), slow (a body byte a second),
  headers (endless headers), notfound (404), garbage (not HTTP).
GET /stats: connections so far and open now, per path, as JSON.
"""
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

ROOT = "."
LOCK = threading.Lock()
STATS = {}  # path -> {"count": n, "open": n}
TARGETS = {}  # path and query -> connections so far
TYPES = {".mp3": "audio/mpeg", ".ogg": "application/ogg", ".opus": "audio/ogg",
         ".aac": "audio/aac", ".flac": "audio/flac"}


def stat(path, key, delta):
    with LOCK:
        s = STATS.setdefault(path, {"count": 0, "open": 0})
        s[key] += delta
        return s["count"]


def meta_block(title):
    text = b"StreamTitle='" + title + b"';"
    n = (len(text) + 15) // 16
    if n > 255:
        text, n = text[: 255 * 16], 255
    return bytes([n]) + text.ljust(n * 16, b"\0")


class Handler(socketserver.BaseRequestHandler):
    def send(self, data):
        self.request.sendall(data)

    def read_request(self):
        data = b""
        self.request.settimeout(10)
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None, {}
            data += chunk
            if data[:1] == b"\x16":
                # A TLS hello to this plain server: what a client that
                # expects TLS sees from the wrong server.
                self.send(b"HTTP/1.0 400 Bad Request\r\n\r\n")
                return None, {}
            if len(data) > 65536:
                return None, {}
        lines = data.split(b"\r\n")
        parts = lines[0].decode("latin-1").split()
        headers = {}
        for line in lines[1:]:
            if b":" in line:
                k, v = line.split(b":", 1)
                headers[k.decode("latin-1").strip().lower()] = v.decode("latin-1").strip()
        return (parts[1] if len(parts) > 1 else "/"), headers

    def handle(self):
        target, headers = self.read_request()
        if target is None:
            return
        with LOCK:
            TARGETS[target] = TARGETS.get(target, 0) + 1
            nth_target = TARGETS[target]
        url = urllib.parse.urlsplit(target)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        path = urllib.parse.unquote(url.path)
        nth = stat(path, "count", 1)
        stat(path, "open", 1)
        try:
            self.serve(path, q, headers, nth_target)
        except (BrokenPipeError, ConnectionResetError, socket.timeout, OSError):
            pass
        finally:
            stat(path, "open", -1)

    def serve(self, path, q, headers, nth):
        if path == "/stats":
            with LOCK:
                body = json.dumps(STATS).encode()
            self.send(b"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                      % len(body) + body)
            return
        if path == "/redirect":
            hops = int(q.get("hops", "1"))
            to = q.get("to", "/")
            if hops > 1:
                to = "/redirect?" + urllib.parse.urlencode({"to": to, "hops": hops - 1})
            self.send(b"HTTP/1.0 302 Found\r\nLocation: " + to.encode() + b"\r\nContent-Length: 0\r\n\r\n")
            return
        if path == "/loop":
            self.send(b"HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n")
            return
        if path.startswith("/fault/"):
            return self.fault(path[7:])
        name = os.path.normpath(path.lstrip("/"))
        full = os.path.join(ROOT, name)
        if name.startswith("..") or not os.path.isfile(full):
            self.send(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            return
        with open(full, "rb") as f:
            data = f.read()
        want_meta = headers.get("icy-metadata") == "1"
        metaint = int(q.get("metaint", "0"))
        ctype = q.get("type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        status = b"ICY 200 OK" if q.get("status") == "ICY" else b"HTTP/1.0 200 OK"
        head = [status, b"Content-Type: " + ctype.encode()]
        if "name" in q:
            head.append(b"icy-name: " + q["name"].encode("latin-1", "replace"))
        if "br" in q:
            head.append(b"icy-br: " + q["br"].encode())
        if want_meta and "metaint" in q:
            head.append(b"icy-metaint: " + q["metaint"].encode())
        self.send(b"\r\n".join(head) + b"\r\n\r\n")

        titles = [t.encode("utf-8") for t in q["titles"].split("|")] if "titles" in q else []
        every = max(1, int(q.get("every", "1")))
        loop = q.get("loop") == "1"
        pace = int(q.get("pace", "0"))
        drop = int(q.get("drop", "-1")) if nth <= int(q.get("drops", "1")) else -1
        rawmeta = bytes.fromhex(q["rawmeta"]) if "rawmeta" in q else None
        use_meta = want_meta and metaint > 0

        sent = 0        # body bytes, audio and metadata
        audio = 0       # audio bytes
        block = 0
        start = time.monotonic()
        pos = 0
        while True:
            if pos >= len(data):
                if not loop:
                    return
                pos = 0
            step = 4096
            if use_meta:
                step = min(step, metaint - audio % metaint)
            chunk = data[pos:pos + step]
            pos += len(chunk)
            out = chunk
            audio += len(chunk)
            if use_meta and audio % metaint == 0:
                if block == 0 and rawmeta is not None:
                    out += rawmeta
                elif titles and block % every == 0:
                    out += meta_block(titles[block // every % len(titles)])
                else:
                    out += b"\0"
                block += 1
            if drop >= 0 and sent + len(out) >= drop:
                self.send(out[: max(0, drop - sent)])
                if q.get("rst") == "1":
                    self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\1\0\0\0\0\0\0\0")
                    self.request.close()
                return
            self.send(out)
            sent += len(out)
            if pace:
                ahead = sent / pace - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)

    def fault(self, kind):
        if kind == "silent":
            time.sleep(120)
        elif kind == "slow":
            self.send(b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n")
            for _ in range(120):
                self.send(b"\xff")
                time.sleep(1)
        elif kind == "headers":
            self.send(b"HTTP/1.0 200 OK\r\n")
            for i in range(10 ** 7):
                self.send(b"X-Filler-%d: %s\r\n" % (i, b"a" * 100))
        elif kind == "notfound":
            self.send(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        elif kind == "garbage":
            self.send(os.urandom(4096))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global ROOT
    args = sys.argv[1:]
    port = 0
    if "--port" in args:
        i = args.index("--port")
        port = int(args[i + 1])
        del args[i:i + 2]
    ROOT = args[0] if args else "."
    server = Server(("127.0.0.1", port), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test that started it.
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
