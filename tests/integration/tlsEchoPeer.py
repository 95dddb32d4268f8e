# A TLS server for the socket tests: prints its port, then for every connection sends a greeting
# line and echoes each line it receives. Ends after 60 seconds at the latest.
import socket
import ssl
import sys
import os
import threading

certificate, key, host = sys.argv[1], sys.argv[2], sys.argv[3]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
family = socket.AF_INET6 if ":" in host else socket.AF_INET
listener = socket.socket(family, socket.SOCK_STREAM)
listener.bind((host, 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
threading.Timer(60, lambda: os._exit(0)).start()


def serve(connection):
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            tls.sendall(b"hello\r\n")
            reader = tls.makefile("rb")
            for line in reader:
                tls.sendall(line)
    except (OSError, ssl.SSLError):
        pass


listener.settimeout(60)
while True:
    try:
        connection, _ = listener.accept()
    except OSError:
        break
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
