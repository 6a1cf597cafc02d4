#!/usr/bin/python3
# SMTP server for the mail tests: smtp_server.py <spool dir> <port file>
# Takes AUTH PLAIN/LOGIN without TLS for user "cam" with password
# "mail pass;$(x)"; each message is stored as <n>.eml beside <n>.env (the
# envelope: sender, then one recipient a line).
import os
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

spool, port_file = sys.argv[1], sys.argv[2]
os.makedirs(spool, exist_ok=True)
count = [0]


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"cam" and \
        auth_data.password == b"mail pass;$(x)"
    return AuthResult(success=ok)


class Store:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        base = os.path.join(spool, str(count[0]))
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


ctl = Controller(Store(), hostname="127.0.0.1", port=2525, authenticator=authenticator,
                 auth_require_tls=False, auth_required=False)
ctl.start()
tmp = port_file + ".part"
with open(tmp, "w") as f:
    f.write("2525")
os.rename(tmp, port_file)
while True:
    time.sleep(3600)
