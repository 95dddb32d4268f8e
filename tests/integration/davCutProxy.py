# A proxy in front of the Radicale fixture that plays a server going away in the middle of a sync,
# at a request the caller chooses, so the cut is the same on every run.
#
#   davCutProxy.py UPSTREAM-PORT
#
# Prints its own loopback port, then a line for each request it cuts or drops ("METHOD PATH …").
# Lines on standard input steer it, each echoed once taken:
#   cut N   the Nth request from now still reaches the server, but its answer is lost: the
#           connection is closed without a word, as when the network goes mid-request, and every
#           later request's connection is closed at once
#   up      everything goes through again
#   count   prints "count N": the requests so far
import http.client
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
state = {"count": 0, "cut_at": 0, "down": False}
UPSTREAM = int(sys.argv[1])


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        with lock:
            state["count"] += 1
            cut = state["cut_at"] and state["count"] >= state["cut_at"]
            refuse = state["down"]
            if cut:
                state["down"] = True
        if refuse:
            say("%s %s dropped" % (self.command, self.path))
            return self.drop()
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection", "keep-alive")}
        upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=120)
        upstream.request(self.command, self.path, body=body, headers=headers)
        answer = upstream.getresponse()
        data = answer.read()
        upstream.close()
        if cut:
            say("%s %s %d cut" % (self.command, self.path, answer.status))
            return self.drop()
        self.send_response_only(answer.status, answer.reason)
        for key, value in answer.getheaders():
            if key.lower() not in ("connection", "keep-alive", "transfer-encoding", "content-length"):
                self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)


for method in ("GET", "HEAD", "PUT", "DELETE", "OPTIONS", "PROPFIND", "PROPPATCH", "REPORT", "MKCOL",
               "MKCALENDAR", "POST", "MOVE"):
    setattr(Handler, "do_" + method, Handler.forward)


def listen():
    for line in sys.stdin:
        words = line.split()
        with lock:
            if words[:1] == ["up"]:
                state["down"] = False
                state["cut_at"] = 0
            elif words[:1] == ["cut"] and len(words) == 2:
                state["cut_at"] = state["count"] + int(words[1])
            count = state["count"]
        say("count %d" % count if words[:1] == ["count"] else line.strip())


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    say(str(server.server_address[1]))
    threading.Thread(target=listen, daemon=True).start()
    server.serve_forever()
