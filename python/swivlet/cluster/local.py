"""A cluster of worker processes on this machine, listening on 127.0.0.1 only,
for a run that was given no scheduler."""
import logging
import os

# Dask's statistical profiler samples each worker thread's stack every 10 ms.
# A task here is one call into the module, so the samples would say nothing,
# and taking them cost some 9 % of a worker's processor time on the cluster
# benchmark's pictures.
WORKER_CONFIG = {"distributed.worker.profile.enabled": False}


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
        with dask.config.set(WORKER_CONFIG):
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
