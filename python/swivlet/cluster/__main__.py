"""python3 -m swivlet.cluster MANIFEST [--scheduler ADDRESS | --workers K --dashboard] [--quiet]

The blocks of a manifest's pictures made on a Dask cluster; one JSON line an edge
on standard output, in manifest order. Exit 0 when every edge is done, 1 when any
failed (the others are still done), 2 for a usage error, found before any work.
Ctrl+C or SIGTERM stops the cluster it started; outputs written stay, and no part
of one is left.
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile

from .manifest import ManifestError, OutputNames, check_record, read_lines
from .progress import Progress
from .result_line import result_line

NAME = "swivlet.cluster"


class _Stopped(BaseException):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def _parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m swivlet.cluster",
        description="Straightened blocks of many pictures, made on a Dask cluster.",
        epilog="Each manifest line is {\"picture\": PATH, \"edges\": [[x1, y1, x2, y2], ...], "
               "\"output\": PATTERN} with PATTERN as swivlet-rotate --edges -o takes it "
               "(one %d or %0Nd field, numbered by the edge's place in its list); it may "
               "carry options of swivlet.write_blocks by their names, such as \"quality\". "
               "Instead of \"edges\", a line may give \"boxes\" and \"box_format\" "
               "(\"edge-depth\", \"quad\" or \"rect\"), boxes as swivlet-rotate --boxes "
               "cuts them, with \"margin\", \"warp\" and \"angle_convention\". Relative "
               "names are taken from the manifest's folder. Standard output: one JSON line "
               "an edge, \"source\" (the record's picture), \"line\", \"index\" and "
               "\"output\", the members of swivlet-rotate --info, and \"error\" for a "
               "failed edge.")
    parser.add_argument("manifest", metavar="MANIFEST", help="JSON Lines file, or - for standard input")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler, tcp://HOST:PORT or tls://HOST:PORT "
                             "(Dask's security settings apply); pictures and outputs must then "
                             "be on storage every worker sees")
    parser.add_argument("--workers", metavar="K", type=int,
                        help="worker processes of the local cluster (default: one a processor)")
    parser.add_argument("--dashboard", action="store_true",
                        help="the local cluster serves Dask's dashboard on 127.0.0.1, at the "
                             "address shown on standard error (default: none)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress line")
    return parser


class Manifest:
    """The manifest's records, read again each time they are iterated (standard
    input is kept in a temporary file for that), so that it never sits whole in
    memory."""

    def __init__(self, name):
        # Read as bytes, each line decoded alone, so that a line that is not
        # UTF-8 is named as any other fault is.
        if name == "-":
            self._file = tempfile.TemporaryFile()
            shutil.copyfileobj(sys.stdin.buffer, self._file)
            self.base = os.getcwd()
        else:
            self._file = open(name, "rb")
            self.base = os.path.dirname(os.path.abspath(name))

    def pictures(self):
        self._file.seek(0)
        for line, record in read_lines(self._file):
            yield check_record(record, line, self.base)

    def check(self):
        """The number of edges; ManifestError at the first fault."""
        names, edges = OutputNames(), 0
        for picture in self.pictures():
            names.add(picture)
            edges += len(picture.edges)
        return edges


def _usage_error(message):
    print(f"{NAME}: {message}", file=sys.stderr)
    return 2


def _on_signal(signum, frame):
    raise _Stopped(signum)


def main(argv=None):
    args = _parser().parse_args(argv)
    if args.workers is not None and (args.workers < 1 or args.scheduler):
        return _usage_error("--workers K (1 or more) is for the local cluster, not --scheduler")
    if args.dashboard and args.scheduler:
        return _usage_error("--dashboard is for the local cluster, not --scheduler")
    shown = "standard input" if args.manifest == "-" else args.manifest
    try:
        manifest = Manifest(args.manifest)
        total = manifest.check()
    except OSError as e:
        return _usage_error(f"{shown}: cannot read: {e.strerror or e}")
    except ManifestError as e:
        return _usage_error(f"{shown}:{e}")

    signal.signal(signal.SIGTERM, _on_signal)
    progress = Progress(total, args.quiet, stage=f"connecting to {args.scheduler}"
                        if args.scheduler else "starting the cluster")
    try:
        return _run(manifest, args, progress)
    except BrokenPipeError:
        # The reader of the results went away (| head, say): nothing more to say.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except KeyboardInterrupt:
        stopped = signal.SIGINT
    except _Stopped as e:
        stopped = e.signum
    finally:
        progress.close()
    # Ended as the signal would have ended it, once the cluster is stopped.
    signal.signal(stopped, signal.SIG_DFL)
    os.kill(os.getpid(), stopped)
    return 128 + stopped


def _run(manifest, args, progress):
    from .schedule import run_pictures

    cluster = client = None
    try:
        if args.scheduler:
            from distributed import Client
            client = Client(args.scheduler)
        else:
            from .local import LocalCluster
            cluster = LocalCluster(args.workers, dashboard=args.dashboard)
            client = cluster.client
            if args.dashboard:
                progress.say(f"{NAME}: dashboard at {cluster.dashboard_link}")
        progress.stage("")  # edges done of all from here on
        failed = False
        for result in run_pictures(manifest.pictures(), client, progress=progress.done):
            failed = failed or "error" in result
            sys.stdout.write(result_line(result) + "\n")
            sys.stdout.flush()
        return 1 if failed else 0
    finally:
        if cluster is not None:
            cluster.close()
        elif client is not None:
            client.close()


if __name__ == "__main__":
    sys.exit(main())
