"""The local cluster's sockets: while a run holds its tasks, every socket of the
command's processes listens on loopback, no page is served unless --dashboard
asks for one, and only peers holding the cluster's own certificate get past
the TLS handshake (a plain client, one without a certificate and one with
another cluster's are all refused)."""
import http.client
import os
import re
import signal
import socket
import ssl
import struct
import subprocess
import sys

import pytest

from conftest import DEADLINE, wait_for
from listening import descendants, is_loopback, listening
from swivlet.cluster.local import LocalCluster

PAGES = ["/", "/status", "/info/main/workers.html", "/metrics", "/health"]


def http_answers(port):
    """{path: status} of what a plain HTTP GET gets from the port; a server
    that closes the connection on it (one that speaks TLS) answers nothing.
    A request that is not answered in time fails the test."""
    answers = {}
    for path in PAGES:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        try:
            connection.request("GET", path)
            answers[path] = connection.getresponse().status
        except (ConnectionResetError, BrokenPipeError, http.client.BadStatusLine):
            pass  # RemoteDisconnected is both of the first and the last
        finally:
            connection.close()
    return answers


@pytest.fixture
def held_run(workplace):
    """Starts the command over the workplace's manifest on two workers and
    returns once both hold a task, with the run still going: (command, worker
    pids, what it wrote on standard error so far). Releases and ends it after."""
    folder, _, _ = workplace
    hold = folder / "hold"
    hold.mkdir()
    started = []

    def start(*args):
        stderr = open(folder / "stderr", "w+")
        command = subprocess.Popen(
            [sys.executable, "-m", "swivlet.cluster", str(folder / "manifest.jsonl"),
             "--workers", "2", "--quiet", *args],
            stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True,
            env=dict(os.environ, SWIVLET_CLUSTER_HOLD=str(hold)))
        started.append(command)
        markers = wait_for("two held tasks", lambda: len(list(hold.glob("held-*"))) == 2
                           and list(hold.glob("held-*")))
        stderr.seek(0)
        said = stderr.read()
        stderr.close()
        return command, [int(m.name.split("-")[1]) for m in markers], said

    yield start
    (hold / "release").touch()
    for command in started:
        try:
            assert command.wait(timeout=DEADLINE) == 0
        finally:
            if command.poll() is None:
                os.killpg(command.pid, signal.SIGKILL)
                command.wait()


@pytest.mark.parametrize("dashboard", [False, True], ids=["no dashboard", "--dashboard"])
def test_every_socket_of_a_run_listens_on_loopback(held_run, dashboard):
    command, workers, said = held_run(*(["--dashboard"] if dashboard else []))
    sockets = listening(descendants(command.pid))
    assert not [s for s in sockets if not is_loopback(s[1])], sockets
    # The scheduler, the nannies and the client's process are one process; the
    # workers are others: each listens.
    assert {pid for pid, _, _ in sockets} >= {command.pid, *workers}

    pages = {port: http_answers(port) for _, _, port in sockets}
    served = {port: answers for port, answers in pages.items()
              if any(status < 400 for status in answers.values())}
    # Dask's own log lines aside (a stale worker folder purged, say).
    ours = [line for line in said.splitlines() if line.startswith("swivlet.cluster:")]
    if not dashboard:
        assert ours == []
        assert not served, served
        return
    [line] = ours
    shown = re.fullmatch(r"swivlet\.cluster: dashboard at http://127\.0\.0\.1:(\d+)/status", line)
    assert shown, said
    assert list(served) == [int(shown[1])]
    assert served[int(shown[1])]["/status"] == 200


def first_bytes(address, context=None, send=b""):
    """What a peer reads first from a cluster's address (Dask's side speaks first
    once a connection is made), or the error that ends its connection; a peer
    left waiting fails the test at its timeout."""
    host, port = address.split("://")[1].rsplit(":", 1)
    with socket.create_connection((host, int(port)), timeout=DEADLINE) as raw:
        try:
            peer = context.wrap_socket(raw) if context else raw
            if send:
                peer.sendall(send)
            return peer.recv(64)
        except (ssl.SSLError, ConnectionResetError, BrokenPipeError) as e:
            return e


def stranger(certificate=None):
    """A TLS context that takes any server, with the certificate of another
    cluster or none."""
    if certificate is not None:
        context = certificate.get_connection_args("client")["ssl_context"]
    else:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


def test_only_the_clusters_own_peers_get_past_the_handshake():
    from distributed import Client
    from distributed.security import Security

    cluster = LocalCluster(1)
    try:
        info = cluster.client.scheduler_info()
        addresses = [info["address"]] + [a for worker, w in info["workers"].items()
                                         for a in (worker, w["nanny"])]
        assert all(a.startswith("tls://127.0.0.1:") for a in addresses), addresses
        own = cluster.security.get_connection_args("client")["ssl_context"]
        # A Dask message's frame count and first length, as a plain tcp:// peer sends it.
        plain = struct.pack("<QQ", 1, 8)
        for address in addresses:
            assert isinstance(first_bytes(address, own), bytes) and first_bytes(address, own)
            for why, refused in [("plain", first_bytes(address, send=plain)),
                                 ("no certificate", first_bytes(address, stranger())),
                                 ("another cluster's", first_bytes(
                                     address, stranger(Security.temporary())))]:
                assert refused == b"" or isinstance(refused, OSError), (address, why, refused)
        with Client(info["address"], security=cluster.security, timeout=DEADLINE) as client:
            assert client.submit(sum, [1, 2]).result() == 3
    finally:
        cluster.close()
