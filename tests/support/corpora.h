// Third-party test collections (picture suites, damaged files) that may not
// be copied into this repository. They live in one folder outside it: the
// MIRETA_TESTDATA_DIR environment variable when set, else the folder chosen
// when the build was configured (the CMake setting of the same name, by
// default ../shared/testdata beside the source tree).
//
// A test that needs some of them starts with MIRETA_NEED_CORPORA("name", ...).
// When one is missing the test is skipped with one line naming it and the
// folder it was looked for in; with MIRETA_REQUIRE_CORPORA=1 in the
// environment (as in CI) a missing corpus fails the test instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mireta::testing {

inline std::filesystem::path corpora_folder() {
  const char* from_environment = std::getenv("MIRETA_TESTDATA_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return MIRETA_TESTDATA_DIR;
}

inline bool corpora_required() {
  const char* value = std::getenv("MIRETA_REQUIRE_CORPORA");
  return value != nullptr && std::string_view(value) == "1";
}

// Empty when every named corpus is a folder under `root`; else one line
// about the first that is not.
inline std::string missing_corpus(const std::filesystem::path& root,
                                  std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    const std::filesystem::path dir = root / name;
    std::error_code ignored;
    if (!std::filesystem::is_directory(dir, ignored)) {
      return "corpus '" + std::string(name) + "' is missing: no folder " + dir.string() +
             " (MIRETA_TESTDATA_DIR names the folder holding the corpora)";
    }
  }
  return {};
}

}  // namespace mireta::testing

#define MIRETA_NEED_CORPORA(...)                                                               \
  do {                                                                                         \
    const std::string mireta_missing_corpus_ =                                                 \
        ::mireta::testing::missing_corpus(::mireta::testing::corpora_folder(), {__VA_ARGS__}); \
    if (!mireta_missing_corpus_.empty()) {                                                     \
      if (::mireta::testing::corpora_required()) {                                             \
        FAIL() << mireta_missing_corpus_ << "; MIRETA_REQUIRE_CORPORA=1 requires it";          \
      }                                                                                        \
      GTEST_SKIP() << mireta_missing_corpus_;                                                  \
    }                                                                                          \
  } while (false)
