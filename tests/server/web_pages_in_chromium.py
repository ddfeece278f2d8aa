#!/usr/bin/env python3
"""The server's web pages in a real browser.

Starts fullpull-server on a loopback port over a fresh database, seeds players and challenges
with the server's own commands, opens the leaderboard and the challenge pages in headless
Chromium at a phone's and a desktop's width, and checks what a visitor sees: a picture that is
not blank, no horizontal scrolling on the phone, and the places, totals and distances the
store holds. Screenshots land in --out for a person to look at.

Chromium is driven over its DevTools protocol with a small WebSocket client of our own (the
standard library has none), so nothing beyond Debian's chromium and python3 is needed.
"""
import argparse
import base64
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import tomllib
import urllib.request
import zlib

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True}
DESKTOP = {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False}


class WebSocket:
    """Just enough of RFC 6455 for DevTools: masked text frames out, any frames in."""

    def __init__(self, url):
        match = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("DevTools closed the connection during the handshake")
            head += chunk
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def _exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            data += chunk
        return data

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            first, second = self._exact(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exact(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exact(8))[0]
            payload = self._exact(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise RuntimeError("DevTools closed the WebSocket")
            if opcode in (0x1, 0x2, 0x0):
                message += payload
                if first & 0x80:
                    return message.decode()


class Page:
    """One browser tab, driven by DevTools commands."""

    def __init__(self, ws_url):
        self.ws = WebSocket(ws_url)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, event, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            for i, message in enumerate(self.events):
                if message.get("method") == event:
                    del self.events[: i + 1]
                    return
            self.events.append(json.loads(self.ws.receive()))
        raise RuntimeError(f"no {event} within {timeout} s")

    def open(self, url, metrics):
        self.call("Emulation.setDeviceMetricsOverride", **metrics)
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def screenshot(self, path):
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        with open(path, "wb") as out:
            out.write(data)
        return data


def png_is_blank(data):
    """True when the picture is one flat colour: its filtered rows hold almost nothing but 0."""
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return len(set(zlib.decompress(idat))) < 16


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_chromium():
    for name in (os.environ.get("FULLPULL_CHROMIUM"), "chromium", "chromium-browser",
                 "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    sys.exit("web pages test: no chromium on PATH (scripts/setup-deps.sh installs Debian's)")


def cipher(text, key, iv):
    """The game's request cipher: Triple DES CBC, zero padding, lower-case hex."""
    data = text.encode()
    data += b"\0" * (-len(data) % 8)
    out = subprocess.run(["openssl", "enc", "-des-ede3-cbc", "-nopad", "-K", key.encode().hex(),
                          "-iv", iv.encode().hex()], input=data, capture_output=True, check=True)
    return out.stdout.hex()


class Failures:
    def __init__(self):
        self.lines = []

    def check(self, ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            self.lines.append(what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--settings", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with open(args.settings, "rb") as f:
        settings = tomllib.load(f)
    key, iv = settings["request_cipher_key"], settings["request_cipher_iv"]

    work = tempfile.mkdtemp(prefix="fullpull-web-")
    db = os.path.join(work, "server.db")
    server = browser = None
    failures = Failures()
    try:
        run = lambda *a: subprocess.run([args.server, *a], check=True, capture_output=True)
        run("seed", "--players", "180", "--db", db, "--seed", "7")
        run("challenge", "add", "--class", "Super Farm", "--level", "County", "--feet", "287",
            "--db", db)
        run("challenge", "add", "--class", "Garden", "--level", "Regional", "--feet", "301",
            "--db", db)

        port = free_port()
        server = subprocess.Popen([args.server, "--bind", "127.0.0.1", "--port", str(port),
                                   "--db", db, "--settings", args.settings],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                urllib.request.urlopen(base + "/leaderboard", timeout=1).read()
                break
            except Exception:
                time.sleep(0.05)

        profile = os.path.join(work, "profile")
        command = [find_chromium(), "--headless=new", "--disable-gpu", "--disable-quic",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                   f"--user-data-dir={profile}", "--remote-debugging-port=0", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        browser = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.05)
        devtools_port = int(open(port_file).read().split("\n")[0])
        request = urllib.request.Request(f"http://127.0.0.1:{devtools_port}/json/new?about:blank",
                                         method="PUT")
        target = json.loads(urllib.request.urlopen(request, timeout=10).read())
        page = Page(target["webSocketDebuggerUrl"])
        page.call("Page.enable")

        store = sqlite3.connect(db)
        top = store.execute("SELECT device_id, total_points FROM players WHERE total_points IS "
                            "NOT NULL ORDER BY total_points DESC, device_id LIMIT 50").fetchall()
        best = store.execute("SELECT device_id, feet_pulled FROM players WHERE feet_pulled IS "
                             "NOT NULL ORDER BY feet_pulled DESC, device_id LIMIT 1").fetchone()
        player = store.execute("SELECT device_id FROM players ORDER BY id LIMIT 1").fetchone()[0]
        store.close()
        first_place = 1 + sum(1 for _, v in top if v > top[0][1])

        device = cipher(player, key, iv)
        pages = [
            ("leaderboard", "/leaderboard?by=total_points"),
            ("leaderboard_feet", "/leaderboard?by=feet_pulled&page=1"),
            ("challenges", f"/game_requests/draxmere_challenge2.php?action=ViewChallenges"
                           f"&device_id={device}"),
            ("challenge_set", f"/game_requests/draxmere_challenge2.php?action=SubmitChallenge"
                              f"&device_id={device}&vehicle_class=Pro_Stock&comp_level=State"
                              f"&feet_pulled=250"),
            ("error", "/game_requests/draxmere_challenge2.php?action=ViewChallenges"
                      "&device_id=zz"),
            ("bad_leaderboard", "/leaderboard?by=nothing&page=-3"),
        ]
        for name, path in pages:
            for width_name, metrics in (("phone", PHONE), ("desktop", DESKTOP)):
                page.open(base + path, metrics)
                shot = os.path.join(args.out, f"{name}_{width_name}.png")
                data = page.screenshot(shot)
                failures.check(not png_is_blank(data), f"{name} at {width_name} width is drawn")
                overflow = page.evaluate("document.documentElement.scrollWidth - "
                                         "document.documentElement.clientWidth")
                failures.check(overflow <= 0, f"{name} at {width_name} width scrolls sideways "
                               f"by {overflow} px" if overflow > 0 else
                               f"{name} at {width_name} width fits without sideways scrolling")
                styled = page.evaluate("getComputedStyle(document.documentElement).backgroundColor")
                failures.check(styled == "rgb(11, 14, 19)", f"{name} carries the page style")
                text = page.evaluate("document.body.innerText")
                if name == "leaderboard":
                    expected = f"{first_place}\tPuller {top[0][0][:4].upper()}\t{top[0][1]:,} points"
                    failures.check(expected in text, f"leaderboard shows the best: {expected!r}")
                    failures.check(f"{top[-1][1]:,} points" in text,
                                   "leaderboard shows the 50th best total")
                    failures.check(top[0][0] not in text, "no whole device id is shown")
                    failures.check("Page 1 of 4" in text, "180 players make 4 pages")
                elif name == "leaderboard_feet":
                    failures.check(f"{best[1]:,} ft" in text, "feet board shows the longest")
                elif name == "challenges":
                    failures.check("287 ft" in text and "301 ft" in text,
                                   "challenge page lists the distances to beat")
                    failures.check("Super Farm" in text and "Regional" in text,
                                   "challenge page names class and level")
                elif name == "challenge_set":
                    failures.check("Pro Stock at State, 250 ft" in text,
                                   "a set challenge is confirmed")
                elif name == "error":
                    failures.check("Unknown player." in text, "the error page says why")
                elif name == "bad_leaderboard":
                    failures.check("no such leaderboard" in text, "a bad board is refused")
        scripts = page.evaluate("document.scripts.length")
        failures.check(scripts == 0, "no page carries a script")
    finally:
        for process in (browser, server):
            if process:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(work, ignore_errors=True)
    if failures.lines:
        print(f"{len(failures.lines)} checks failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
