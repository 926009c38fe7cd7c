#!/usr/bin/env python3
"""Runs bash scripts on this machine for a test program under Wine.

A Windows program under Wine can start a Linux program, but sees neither its output nor its
exit status; the tests that start and stop servers of their own ask this helper instead.
Usage: host-shell.py PORT_FILE TOKEN. It listens on 127.0.0.1, writes its port to PORT_FILE,
and serves each connection one request: a line of JSON {"token", "arguments", "input"} (input
in base64), answered with {"status", "output", "errors"} (base64). Arguments naming a file on
Wine's drive Z: are given their Linux form. It ends when the program that started it ends.
"""
import base64
import json
import os
import re
import socketserver
import subprocess
import sys
import threading
import time

port_file, token = sys.argv[1], sys.argv[2]
parent = os.getppid()


def linux_path(argument):
    if re.match(r"^[Zz]:[\\/]", argument):
        return argument[2:].replace("\\", "/")
    return argument


class Request(socketserver.StreamRequestHandler):
    def handle(self):
        request = json.loads(self.rfile.readline())
        if request.get("token") != token:
            return
        done = subprocess.run(
            ["bash"] + [linux_path(a) for a in request["arguments"]],
            input=base64.b64decode(request["input"]),
            capture_output=True,
        )
        self.wfile.write(json.dumps({
            "status": done.returncode,
            "output": base64.b64encode(done.stdout).decode(),
            "errors": base64.b64encode(done.stderr).decode(),
        }).encode())


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True


def end_with_parent(server):
    while os.getppid() == parent:
        time.sleep(0.5)
    server.shutdown()


with Server(("127.0.0.1", 0), Request) as server:
    with open(port_file + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".new", port_file)
    threading.Thread(target=end_with_parent, args=(server,), daemon=True).start()
    server.serve_forever()
