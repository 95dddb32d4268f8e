#!/usr/bin/python3
"""An HTTP server that misbehaves on purpose, one way per path (its first part names the way, so
"/trickle/update2/index.dat" trickles too); prints its port, then serves until killed.

/endless-line      a header line that never ends
/endless-headers   header lines without end
/huge-chunk        a chunk size that overflows any integer
/bad-chunk         a chunk size line that is no number
/big-chunk         a chunk of 2 GiB announced, 1 MiB sent, then the connection closes
/negative-length   Content-Length: -5, then a body until the connection closes
/huge-length       Content-Length far beyond any memory, 1 MiB sent, then close
/silent            reads the request and never answers
/trickle           a valid header, then the body one byte per second
/trickle-header    the status line and header lines one byte every 0.2 s
/flood-length      Content-Length: 99999999999999, then bytes as fast as they go
/flood-close       no length: bytes as fast as they go until the client gives up
/flood-chunks      chunks of 64 KiB without end
/lying-chunk       a chunk of 1 MiB announced, 1000 bytes sent, then the connection closes
"""
import socket
import socketserver
import sys
import time


class Handler(socketserver.BaseRequestHandler):
    def send(self, data):
        self.request.sendall(data)

    def handle(self):
        request = b""
        while b"\r\n\r\n" not in request:
            part = self.request.recv(4096)
            if not part:
                return
            request += part
        head, _, body = request.partition(b"\r\n\r\n")
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                # The request body is read, so that closing never resets the connection under it.
                missing = int(line.split(b":")[1]) - len(body)
                while missing > 0:
                    part = self.request.recv(min(missing, 65536))
                    if not part:
                        break
                    missing -= len(part)
        path = request.split(b" ")[1].decode().split("?")[0]
        mode = path.strip("/").split("/")[0]
        try:
            getattr(self, "mode_" + mode.replace("-", "_"))()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def mode_endless_line(self):
        self.send(b"HTTP/1.1 200 OK\r\nX-Long: ")
        block = b"a" * 65536
        for _ in range(4096):
            self.send(block)

    def mode_endless_headers(self):
        self.send(b"HTTP/1.1 200 OK\r\n")
        for n in range(1000000):
            self.send(b"X-%d: y\r\n" % n)

    def mode_huge_chunk(self):
        self.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\nabc")
        time.sleep(5)

    def mode_bad_chunk(self):
        self.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nabc")
        time.sleep(5)

    def mode_big_chunk(self):
        self.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\n")
        self.send(b"b" * (1 << 20))

    def mode_negative_length(self):
        self.send(b"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n" + b"c" * 1000)

    def mode_huge_length(self):
        self.send(b"HTTP/1.1 200 OK\r\nContent-Length: 9000000000000000000\r\n\r\n")
        self.send(b"d" * (1 << 20))

    def mode_silent(self):
        time.sleep(30)

    def mode_trickle(self):
        self.send(b"HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n")
        for _ in range(10000):
            self.send(b"e")
            time.sleep(1)

    def mode_trickle_header(self):
        for byte in b"HTTP/1.1 200 OK\r\n" + b"X-Slow: yes\r\n" * 10000:
            self.send(bytes([byte]))
            time.sleep(0.2)

    def mode_flood_length(self):
        self.send(b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n")
        block = b"f" * 65536
        while True:
            self.send(block)

    def mode_flood_close(self):
        self.send(b"HTTP/1.0 200 OK\r\n\r\n")
        block = b"g" * 65536
        while True:
            self.send(block)

    def mode_flood_chunks(self):
        self.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
        chunk = b"10000\r\n" + b"h" * 65536 + b"\r\n"
        while True:
            self.send(chunk)

    def mode_lying_chunk(self):
        self.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + b"i" * 1000)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
