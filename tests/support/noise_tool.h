// A picture of seeded noise, and a suite's folder holding it as noise.png in
// which swivlet-rotate runs: the tool tests that compare its outputs with the
// painters' in-process on the same lossless picture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "geometry/raster_surface.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"

inline RasterSurface NoisePicture(int width, int height, unsigned seed) {
  RasterSurface picture(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 255);
  for (Colour& p : picture.Pixels()) {
    p = RgbColour(static_cast<std::uint8_t>(level(random)),
                  static_cast<std::uint8_t>(level(random)),
                  static_cast<std::uint8_t>(level(random)));
  }
  return picture;
}

// Suite gives kFolder, the folder's name, and Picture(), what noise.png holds.
template <typename Suite>
class NoiseTool : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(FreshDirectory(Suite::kFolder));
    WriteBlockFile((*dir_ / "noise.png").string(), BlockFormat::Png, Suite::Picture());
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  static CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " --picture noise.png " + args, *dir_);
  }
  static inline std::filesystem::path* dir_ = nullptr;
};
