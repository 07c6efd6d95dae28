#!/usr/bin/python3
"""A small SMTP server for the mail tests: listens on 127.0.0.1 at a free port, prints "PORT <n>",
and appends one JSON line per event to the log file:

  {"event": "connect"}
  {"event": "auth", "mechanism": "LOGIN", "login": "...", "password": "...", "success": true, "tls": false}
  {"event": "message", "tls": bool, "mail_from": "...", "rcpt_tos": [...], "from": "...", "to": "...",
   "reply_to": null, "subject": "...", "text": "...", "attachments": [{"filename", "encoding",
   "content_type", "data_b64"}], "raw": "..."}

Options: --tls CERT KEY offers STARTTLS; --user NAME --password PW accepts AUTH with these only;
--mode picks a server that fails: "refuse" answers every recipient with a 550 reply, "drop-data"
closes the connection in the middle of the message, "silent" accepts connections and never says a
word. These log "connect" events (and "data" when the message began) only.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--mode", choices=["normal", "refuse", "drop-data", "silent"], default="normal")
    args = parser.parse_args()

    def record(entry):
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    tls_context = None
    if args.tls:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.tls[0], args.tls[1])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = False
        entry = {"event": "auth", "mechanism": mechanism, "tls": session.ssl is not None}
        if isinstance(auth_data, LoginPassword):
            login = auth_data.login.decode("utf-8", "replace")
            password = auth_data.password.decode("utf-8", "replace")
            entry["login"] = login
            entry["password"] = password
            ok = args.user is not None and login == args.user and password == args.password
        entry["success"] = ok
        record(entry)
        return AuthResult(success=ok, handled=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
            text = None
            attachments = []
            for part in msg.walk():
                if part.is_multipart():
                    continue
                if part.get_filename() is not None:
                    attachments.append({
                        "filename": part.get_filename(),
                        "encoding": part.get("Content-Transfer-Encoding"),
                        "content_type": part.get_content_type(),
                        "data_b64": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                    })
                elif part.get_content_type() == "text/plain" and text is None:
                    text = part.get_content().replace("\r\n", "\n")
            record({
                "event": "message",
                "tls": session.ssl is not None,
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "from": msg.get("From"),
                "to": msg.get("To"),
                "reply_to": msg.get("Reply-To"),
                "subject": msg.get("Subject"),
                "text": text,
                "attachments": attachments,
                "raw": envelope.content.decode("utf-8", "replace"),
            })
            return "250 OK"

    class RecordingSMTP(SMTP):
        def connection_made(self, transport):
            if self._original_transport is None and self.transport is None:
                record({"event": "connect"})
            super().connection_made(transport)

    def factory():
        return RecordingSMTP(Handler(), hostname="kesta-test", tls_context=tls_context,
                             authenticator=authenticator, auth_require_tls=False)

    class FailingSMTP(asyncio.Protocol):
        """Just enough of SMTP to fail the way --mode says."""

        def connection_made(self, transport):
            record({"event": "connect"})
            self.transport = transport
            self.buffer = b""
            self.in_data = False
            if args.mode != "silent":
                self.send("220 kesta-test ESMTP")

        def send(self, line):
            self.transport.write(line.encode("ascii") + b"\r\n")

        def data_received(self, data):
            if args.mode == "silent":
                return
            self.buffer += data
            if self.in_data:
                if len(self.buffer) > 200:
                    # Well into the message: the connection goes.
                    self.transport.abort()
                return
            while b"\r\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\r\n", 1)
                verb = line.split(b" ")[0].upper()
                if verb in (b"EHLO", b"HELO"):
                    self.send("250 kesta-test")
                elif verb == b"MAIL":
                    self.send("250 OK")
                elif verb == b"RCPT":
                    if args.mode == "refuse":
                        self.send("550 5.7.1 Relaying denied for this sender")
                    else:
                        self.send("250 OK")
                elif verb == b"DATA":
                    record({"event": "data"})
                    self.in_data = True
                    self.send("354 End data with <CR><LF>.<CR><LF>")
                    return
                elif verb == b"QUIT":
                    self.send("221 Bye")
                    self.transport.close()
                    return
                else:
                    self.send("250 OK")

    if args.mode != "normal":
        factory = FailingSMTP

    async def serve():
        server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
