// straighten and straighten_many: blocks of a picture held as a numpy array,
// painted with the GIL released, straighten_many's on a pool of threads.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include <pybind11/numpy.h>

pybind11::array Straighten(pybind11::handle picture, pybind11::handle edge, pybind11::handle fill,
                           const std::string& channelOrder, const std::string& interpolation);

pybind11::list StraightenMany(pybind11::handle picture, pybind11::handle edges,
                              pybind11::handle fill, pybind11::handle threads,
                              const std::string& channelOrder, const std::string& interpolation);

// Calls paint(0) .. paint(count - 1) on up to `workers` threads, the
// caller's included, and returns when all are done. Needs no GIL.
void ForEachOnThreads(std::size_t count, unsigned workers,
                      const std::function<void(std::size_t)>& paint);
