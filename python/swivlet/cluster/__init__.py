"""Many pictures' blocks on a Dask cluster: swivlet.cluster.run, and the command
python3 -m swivlet.cluster MANIFEST (python3 -m swivlet.cluster --help).

Each task reads its pictures once and writes each block straight to its file
with swivlet.write_blocks (the tool's batch engine, one thread a block), whole
or not at all; only small result records travel back (docs/records.md). Needs
Dask's distributed package (Debian: python3-distributed) on the client and on
every worker, and for the local cluster, whose processes speak TLS with a
certificate of their own, python3-cryptography.
"""
from .manifest import ManifestError
from .schedule import run

__all__ = ["run", "ManifestError"]
