// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes.
#pragma once

#include <filesystem>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

namespace talvo::test {

// Creates <temp>/talvo-<tag>-<random hex> and returns it; the caller removes it.
inline std::filesystem::path create_temp_folder(const std::string& tag) {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
    auto candidate = base / ("talvo-" + tag + "-" + suffix);
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  throw std::runtime_error("cannot create a temporary folder below " + base.string());
}

struct TempFolder {
  std::filesystem::path path;

  explicit TempFolder(const std::string& tag = "test") : path(create_temp_folder(tag)) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace talvo::test
