# An SMTP server for the preferences' test letter: prints its port, then appends every letter it
# receives (envelope and content) to the file named by its argument. Ends after 60 seconds at the latest.
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP

received = sys.argv[1]


class Handler:
    async def handle_DATA(self, server, session, envelope):
        with open(received, "a", encoding="utf-8") as out:
            out.write("FROM " + envelope.mail_from + "\n")
            out.write("TO " + ",".join(envelope.rcpt_tos) + "\n")
            out.write(envelope.content.decode("utf-8", "replace") + "\n.\n")
        return "250 2.0.0 Ok: test letter received"


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler()), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.call_later(60, lambda: os._exit(0))
    await server.serve_forever()


asyncio.run(main())
