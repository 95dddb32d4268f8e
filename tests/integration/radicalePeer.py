# A real CalDAV/CardDAV server (Debian's Radicale) for the sync tests, with its own storage, a
# user file and, with --tls, a certificate for 127.0.0.1 and localhost made here by openssl.
#
#   radicalePeer.py serve FOLDER [--tls]   prints the port, then serves until killed
#   radicalePeer.py start FOLDER [--tls]   starts "serve" in the background (a CTest fixture's
#                                          set-up) and writes FOLDER/url and FOLDER/pid
#   radicalePeer.py stop FOLDER            stops what "start" started (the fixture's clean-up)
#
# FOLDER is emptied first. Users (password "s3cret" for each): USERS below. "ann" owns an address
# book "Contacts" and two calendars "Personal" and "Work"; every other account starts empty and
# each test takes its own. With --tls FOLDER also holds ca.pem (the CA that signed the server's
# certificate, trusted by nothing on the system) and fingerprint (the server certificate's
# SHA-256, as "AB:CD:…").
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

PYTHON = "/usr/bin/python3"
PASSWORD = "s3cret"
USERS = ["ann", "bob", "cid", "dee", "eli", "fay", "gus", "hal", "ivy", "jon", "kim", "lou",
         "max", "ned", "oli", "pam", "quin", "ray", "sue", "tom", "uma", "vic", "wes", "zoe"]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def openssl(folder, *arguments):
    subprocess.run(["openssl", *arguments], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    with open(os.path.join(folder, "server.ext"), "w") as extensions:
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    ec_key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl(folder, "req", "-x509", *ec_key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Pelora Sync Test CA")
    openssl(folder, "req", *ec_key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    openssl(folder, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    fingerprint = subprocess.run(["openssl", "x509", "-in", "server.pem", "-noout", "-fingerprint", "-sha256"],
                                 cwd=folder, check=True, capture_output=True, text=True).stdout
    with open(os.path.join(folder, "fingerprint"), "w") as out:
        out.write(fingerprint.strip().split("=", 1)[1] + "\n")


def seed_collection(storage, user, name, tag, display_name):
    folder = os.path.join(storage, "collection-root", user, name)
    os.makedirs(folder, exist_ok=True)
    props = {"tag": tag, "D:displayname": display_name}
    if tag == "VCALENDAR":
        props["C:supported-calendar-component-set"] = "VEVENT,VTODO"
    with open(os.path.join(folder, ".Radicale.props"), "w") as out:
        json.dump(props, out)


def prepare(folder, tls):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    storage = os.path.join(folder, "collections")
    seed_collection(storage, "ann", "contacts", "VADDRESSBOOK", "Contacts")
    seed_collection(storage, "ann", "personal", "VCALENDAR", "Personal")
    seed_collection(storage, "ann", "work", "VCALENDAR", "Work")
    with open(os.path.join(folder, "users"), "w") as users:
        users.writelines("%s:%s\n" % (user, PASSWORD) for user in USERS)
    port = free_port()
    config = ["[server]", "hosts = 127.0.0.1:%d" % port, "max_connections = 20"]
    if tls:
        make_certificates(folder)
        config += ["ssl = True", "certificate = " + os.path.join(folder, "server.pem"),
                   "key = " + os.path.join(folder, "server.key")]
    config += ["[auth]", "type = htpasswd", "htpasswd_filename = " + os.path.join(folder, "users"),
               "htpasswd_encryption = plain", "delay = 0",
               "[rights]", "type = owner_only",
               "[storage]", "filesystem_folder = " + storage,
               "[web]", "type = none",
               "[logging]", "level = warning"]
    with open(os.path.join(folder, "config"), "w") as out:
        out.write("\n".join(config) + "\n")
    return port


def wait_for_port(port, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def serve(folder, tls):
    port = prepare(folder, tls)
    server = subprocess.Popen([PYTHON, "-m", "radicale", "--config", os.path.join(folder, "config")],
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "radicale.log"), "w"))
    # The server goes with this process, however it ends.
    signal.signal(signal.SIGTERM, lambda *_: (server.kill(), os._exit(0)))
    if not wait_for_port(port, 30):
        server.kill()
        sys.exit("Radicale did not start; see " + os.path.join(folder, "radicale.log"))
    print(port, flush=True)
    try:
        sys.exit(server.wait())
    finally:
        server.kill()


def start(folder, tls):
    arguments = [PYTHON, os.path.abspath(__file__), "serve", folder] + (["--tls"] if tls else [])
    # Nothing of the caller's stays open in the server: CTest waits for its output to close.
    peer = subprocess.Popen(arguments, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    port = peer.stdout.readline().decode().strip()
    if not port:
        peer.kill()
        sys.exit("Radicale did not start")
    scheme = "https" if tls else "http"
    with open(os.path.join(folder, "url"), "w") as out:
        out.write("%s://127.0.0.1:%s/\n" % (scheme, port))
    with open(os.path.join(folder, "pid"), "w") as out:
        out.write("%d\n" % peer.pid)


def stop(folder):
    try:
        with open(os.path.join(folder, "pid")) as pid_file:
            os.kill(int(pid_file.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass


if __name__ == "__main__":
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    tls = "--tls" in sys.argv[3:]
    if command == "serve":
        serve(folder, tls)
    elif command == "start":
        start(folder, tls)
    elif command == "stop":
        stop(folder)
    else:
        sys.exit("unknown command " + command)
