"""A cluster of worker processes on this machine, for a run that was given no
scheduler: every socket it opens listens on 127.0.0.1 only, and its scheduler,
nannies and workers speak TLS with a key made for this cluster alone.

Loopback keeps the network out, not the other users of this machine: anyone
who can reach the scheduler's port can send it pickled code, which then runs
as the user who started the cluster. With Dask's temporary security (a
self-signed certificate held in memory, required of every peer), only this
process's client and the cluster's own workers can connect.
"""
import logging
import os

HOST = "127.0.0.1"
# Port 0: the system picks a free port for each listener.
ANY_PORT = f"{HOST}:0"


# What the workers are started with, against two of Dask's defaults that cost
# these tasks processor time and give them nothing:
# - the statistical profiler, which samples each worker thread's stack every
#   10 ms: a task here is one call into the module, so the samples say nothing,
#   and taking them cost some 9 % of a worker's time on the cluster benchmark;
# - MALLOC_TRIM_THRESHOLD_=65536 in each worker's environment, which makes the
#   C library hand every freed buffer back and map it anew for the next
#   picture, each page faulted in and zeroed again: 8,000 page faults a
#   6000 x 4000 picture instead of 3,000, and a quarter more processor time.
#   Unset, the library keeps what a picture freed for the next one.
def worker_config():
    import dask

    environ = dask.config.get("distributed.nanny.pre-spawn-environ", {})
    return {"distributed.worker.profile.enabled": False,
            "distributed.nanny.pre-spawn-environ":
                {k: v for k, v in environ.items() if k != "MALLOC_TRIM_THRESHOLD_"}}


def http_config(dashboard):
    """Dask starts an HTTP server in the scheduler and in each worker whatever
    it is told; without a dashboard they serve no page at all."""
    if dashboard:
        return {"distributed.worker.http.routes": []}
    return {"distributed.scheduler.http.routes": [], "distributed.worker.http.routes": []}


class LocalCluster:
    """Dask's processes on this machine, one thread a worker (a task's work runs
    without the GIL, but one picture's blocks are made by one thread, so
    processes are what spread pictures over processors), and a client on them.
    With `dashboard`, the scheduler serves Dask's dashboard on 127.0.0.1 at
    `dashboard_link`."""

    def __init__(self, workers=None, *, dashboard=False):
        import dask
        from distributed import Client, Nanny, Scheduler, SpecCluster
        from distributed.security import Security

        workers = workers or len(os.sched_getaffinity(0))
        security = Security.temporary()
        common = {"host": HOST, "protocol": "tls://", "security": security}
        scheduler = {"cls": Scheduler,
                     "options": dict(common, port=0, dashboard=dashboard,
                                     dashboard_address=ANY_PORT)}
        # Each worker may use its share of the machine's memory.
        worker = {"cls": Nanny,
                  "options": dict(common, nthreads=1, dashboard=False, dashboard_address=ANY_PORT,
                                  memory_limit=1 / workers, silence_logs=logging.ERROR)}
        # The processes take the configuration in force as they are started.
        with dask.config.set({**worker_config(), **http_config(dashboard)}):
            self.cluster = SpecCluster(scheduler=scheduler, worker=worker,
                                       workers={k: worker for k in range(workers)},
                                       security=security, silence_logs=logging.ERROR)
        try:
            self.client = Client(self.cluster, security=security)
        except BaseException:
            self.cluster.close()
            raise
        self.security = security

    @property
    def dashboard_link(self):
        return self.cluster.dashboard_link

    def close(self):
        try:
            self.client.close()
        finally:
            self.cluster.close()
