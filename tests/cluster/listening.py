"""The listening TCP sockets of a process and its descendants, read from /proc:
each process's socket inodes (/proc/PID/fd) matched against the kernel's
tables of its network namespace (/proc/PID/net/tcp and tcp6, state 0A)."""
import ipaddress
import os
import socket

LISTEN = "0A"


def descendants(root):
    """root and every process below it, as /proc shows them now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:  # ended meanwhile
            continue
        # The name in parentheses may hold spaces: the fields after it are plain.
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def _socket_inodes(pid):
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            link = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if link.startswith("socket:["):
            inodes.add(link[len("socket:["):-1])
    return inodes


def _address(text, family):
    """An address of /proc/net/tcp{,6}: hex of 32-bit words in host (little-endian) order."""
    host, port = text.split(":")
    raw = bytes.fromhex(host)
    raw = b"".join(raw[k:k + 4][::-1] for k in range(0, len(raw), 4))
    return socket.inet_ntop(family, raw), int(port, 16)


def listening(pids):
    """[(pid, host, port)] of every listening TCP socket the processes hold."""
    found = []
    for pid in pids:
        try:
            inodes = _socket_inodes(pid)
            tables = {}
            for table, family in (("tcp", socket.AF_INET), ("tcp6", socket.AF_INET6)):
                with open(f"/proc/{pid}/net/{table}") as f:
                    tables[family] = [row.split() for row in f.read().splitlines()[1:]]
        except OSError:  # a process that ended meanwhile holds no socket
            continue
        found += [(pid, *_address(row[1], family)) for family, rows in tables.items()
                  for row in rows if row[3] == LISTEN and row[9] in inodes]
    return found


def is_loopback(host):
    return ipaddress.ip_address(host).is_loopback
