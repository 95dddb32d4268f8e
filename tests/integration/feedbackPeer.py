#!/usr/bin/python3
"""The maker's server for feedback and manual update runs: POST /contact.php records the form
fields (with the log excerpt decoded: Base64, then gzip) as one JSON object per line in the file
given as first argument and answers "OK"; GET serves the files of the folder given as second
argument (optional), an ".../index.php?…" as the "index.dat" beside it (the query is recorded). Prints its port, then serves until killed. Answers 500 to a message whose
text holds "please fail"."""
import base64
import gzip
import http.server
import json
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        # The update index is asked for as index.php with the program's parameters.
        path, _, query = self.path.partition("?")
        if path.endswith("/index.php"):
            with open(sys.argv[1] + ".queries", "a") as out:
                out.write(query + "\n")
            self.path = path[: -len("index.php")] + "index.dat"
        return super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        encoding = self.headers.get("Content-Encoding", "")
        if encoding == "gzip":
            body = gzip.decompress(body)
        fields = urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True)
        record = {name: values[0] for name, values in fields.items()}
        record["path"] = self.path
        record["user_agent"] = self.headers.get("User-Agent", "")
        record["content_type"] = self.headers.get("Content-Type", "")
        record["content_encoding"] = encoding
        message = base64.b64decode(record.get("MessageText", ""))
        record["message"] = message.decode("latin-1")
        record["sender_email"] = base64.b64decode(record.get("SenderEmail", "")).decode("latin-1")
        debug = record.get("DebugInfo", "")
        record["log"] = gzip.decompress(base64.b64decode(debug)).decode("latin-1") if debug else ""
        with open(sys.argv[1], "a") as out:
            out.write(json.dumps(record) + "\n")
        status = 500 if "please fail" in record["message"] else 200
        answer = b"OK" if status == 200 else b"failed"
        self.send_response(status)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


def main():
    folder = sys.argv[2] if len(sys.argv) > 2 else os.getcwd()
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(os.environ.get("PEER_PORT", "0"))), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
