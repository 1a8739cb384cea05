#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

// A folder of the test's own, gone with everything in it when the test ends: tests write only
// there, never to a system path.
struct TempDir {
    std::filesystem::path path;

    explicit TempDir(const std::string& tag = "test") {
        std::string name = "/tmp/kvillar-" + tag + "-XXXXXX";
        path = ::mkdtemp(name.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string at(const std::string& name) const { return (path / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace kv::test
