#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// The file system the port check reads, seen from a root directory: "" is this system, any
// other root is a tree with the same layout (sys/, proc/, dev/, etc/, run/, usr/) that tests and
// the screenshots build. Paths given to it are the system's own ("/dev/ttyUSB0"); symbolic links
// are followed inside the root, so an absolute link target never leads out of it.
class SystemRoot {
  public:
    explicit SystemRoot(std::string root = {});

    const std::string& root() const { return root_; }
    // The path under the root: "/dev/ttyS1" -> "<root>/dev/ttyS1".
    std::string rooted(const std::string& path) const;

    bool exists(const std::string& path) const;
    // The whole file with blanks trimmed at both ends; nothing when it cannot be read.
    std::optional<std::string> readTrimmed(const std::string& path) const;
    std::vector<std::string> lines(const std::string& path) const;
    // The names in a folder, sorted; empty when it cannot be listed.
    std::vector<std::string> list(const std::string& path) const;
    // The target of a symbolic link as it is written.
    std::optional<std::string> linkTarget(const std::string& path) const;
    // The path with every link of its last component followed (relative targets from the
    // link's folder, absolute ones from the root), as a system path; itself when it is no link.
    std::string resolve(const std::string& path) const;
    // Like resolve, but every component; for sysfs, whose folders are links.
    std::string canonical(const std::string& path) const;

  private:
    std::string root_;
};

}  // namespace kv
