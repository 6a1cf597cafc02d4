#!/usr/bin/python3
# FTP server for the upload tests: ftp_server.py <root> <port file>
# User "cam" (password "pa ss;$(x)`y`") and anonymous, both writing under
# <root>; the port it listens on goes to <port file> once it accepts.
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, port_file = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(root, "cam"), exist_ok=True)
os.makedirs(os.path.join(root, "anon"), exist_ok=True)
auth = DummyAuthorizer()
auth.add_user("cam", "pa ss;$(x)`y`", os.path.join(root, "cam"), perm="elradfmwMT")
auth.add_anonymous(os.path.join(root, "anon"), perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = auth
handler.passive_ports = range(40000, 40100)
logging.basicConfig(filename=os.path.join(root, "ftp.log"), level=logging.INFO)
server = FTPServer(("127.0.0.1", 0), handler)
port = server.socket.getsockname()[1]
tmp = port_file + ".part"
with open(tmp, "w") as f:
    f.write(str(port))
os.rename(tmp, port_file)
server.serve_forever(timeout=0.5)
