# A real SMTP server (aiosmtpd) for the mail tests. Prints its port, then serves until killed or
# for 120 seconds. Every message it takes is written to OUT/<n>.eml, with OUT/<n>.json holding
# the envelope: the sender, the recipients, the client's port (one port = one connection), the
# login and whether the connection was encrypted.
#
#   smtpPeer.py MODE OUT [CERT KEY]
# MODE: plain, auth (AUTH PLAIN/LOGIN/CRAM-MD5 in the clear, user "ann", password "s3cret"),
# tls (implicit TLS, with AUTH), starttls (STARTTLS offered, AUTH after it), silent (accepts and
# never answers), drop-data (closes the connection when the message has arrived), slow-data
# (answers DATA's end after 60 seconds), late-accept (stores the message at once and answers
# DATA's end with 250 two seconds later), helo-only (an old server that refuses EHLO).
# Recipients beginning with "reject" get 550.
import asyncio
import hmac
import json
import os
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

mode, out = sys.argv[1], sys.argv[2]
USER, PASSWORD = b"ann", b"s3cret"
threading.Timer(120, lambda: os._exit(0)).start()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("reject"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if mode == "drop-data":
            server.transport.close()
            return "250 never seen"
        if mode == "slow-data":
            await asyncio.sleep(60)
        Handler.count += 1
        base = os.path.join(out, str(Handler.count))
        with open(base + ".eml", "wb") as message:
            message.write(envelope.original_content)
        with open(base + ".json", "w") as info:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "options": envelope.mail_options,
                       "peer": session.peer[1],
                       "login": session.login_data.decode() if session.login_data else None,
                       "tls": server.transport.get_extra_info("ssl_object") is not None}, info)
        if mode == "late-accept":
            await asyncio.sleep(2)
        return "250 2.0.0 Message accepted"

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<%d.%d@pelora.test>" % (os.getpid(), time.time_ns())
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(PASSWORD, challenge, "md5").hexdigest().encode()
        ok = user == USER and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b""))


if mode == "silent":
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    held = []
    while True:
        held.append(listener.accept())

context = None
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])

port = free_port()
options = {"hostname": "127.0.0.1", "port": port, "authenticator": authenticator, "data_size_limit": 10 * 1024 * 1024}
# aiosmtpd counts only STARTTLS as encrypted; implicit TLS is too.
if mode in ("drop-data", "slow-data", "late-accept", "auth", "tls"):
    options["auth_require_tls"] = False
# PEER_AUTH_MECHANISMS="PLAIN" offers that mechanism only.
offered = os.environ.get("PEER_AUTH_MECHANISMS")
if offered:
    options["auth_exclude_mechanism"] = [m for m in ("PLAIN", "LOGIN", "CRAM-MD5") if m not in offered.split()]
if mode == "tls":
    options["ssl_context"] = context
    options["server_hostname"] = "localhost"
if mode == "starttls":
    options["tls_context"] = context
class HeloOnly(SMTP):
    async def smtp_EHLO(self, arg):
        await self.push("502 5.5.2 Command not recognized")


class HeloOnlyController(Controller):
    def factory(self):
        return HeloOnly(self.handler, **self.SMTP_kwargs)


controller = (HeloOnlyController if mode == "helo-only" else Controller)(Handler(), **options)
controller.start()
print(port, flush=True)
while True:
    time.sleep(3600)
