"""A cluster of worker processes on this machine, listening on 127.0.0.1 only,
for a run that was given no scheduler."""
import logging
import os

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


class LocalCluster:
    """Dask's LocalCluster with one thread a worker (a task's work runs without the
    GIL, but one picture's blocks are made by one thread, so processes are what
    spread pictures over processors), and a client on it."""

    def __init__(self, workers=None):
        import dask
        from distributed import Client
        from distributed import LocalCluster as DaskLocalCluster

        workers = workers or len(os.sched_getaffinity(0))
        # The workers take the configuration in force as they are started.
        with dask.config.set(worker_config()):
            self.cluster = DaskLocalCluster(n_workers=workers, threads_per_worker=1,
                                            processes=True, host="127.0.0.1", scheduler_port=0,
                                            dashboard_address=None, silence_logs=logging.ERROR)
        try:
            self.client = Client(self.cluster)
        except BaseException:
            self.cluster.close()
            raise

    def close(self):
        try:
            self.client.close()
        finally:
            self.cluster.close()
