#!/usr/bin/env python3
"""Reference reader for TerminalFloodBench: reads a flood as fast as it can for a time and
prints what it got, so that the terminal's figures can be set beside what the machine carries.

    flood_reader.py tcp PORT SECONDS     (connects to 127.0.0.1 only)
    flood_reader.py pty PATH SECONDS

Prints one line: bytes=N seconds=S rss_start_kb=A rss_max_kb=B
"""
import os
import socket
import sys
import termios
import time
import tty


def rss_kb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def main():
    kind, where, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    if kind == "tcp":
        sock = socket.create_connection(("127.0.0.1", int(where)))
        read = lambda: sock.recv(65536)
    else:
        fd = os.open(where, os.O_RDONLY | os.O_NOCTTY)
        tty.setraw(fd, termios.TCSANOW)
        read = lambda: os.read(fd, 65536)
    start_rss = max_rss = rss_kb()
    got = 0
    begin = time.monotonic()
    next_rss = begin
    while True:
        now = time.monotonic()
        if now - begin >= seconds:
            break
        chunk = read()
        if not chunk:
            break
        got += len(chunk)
        if now >= next_rss:
            max_rss = max(max_rss, rss_kb())
            next_rss = now + 0.1
    elapsed = time.monotonic() - begin
    print(f"bytes={got} seconds={elapsed:.3f} rss_start_kb={start_rss} rss_max_kb={max_rss}",
          flush=True)


if __name__ == "__main__":
    main()
