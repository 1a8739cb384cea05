#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/backends/port_devices.h"

namespace kv::test {

// A scratch directory, removed with everything in it at the end of the test.
class TempTree {
  public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvillar-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    void write(const std::string& relative, const std::string& content) const {
        const auto file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    }
    void link(const std::string& relative, const std::string& target) const {
        const auto file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
    }

  private:
    std::filesystem::path root_;
};

// A sysfs tree under <root>/sys and device nodes (plain files) under <root>/dev.
class FakeSystem : public TempTree {
  public:
    std::string sysfs() const { return path("sys"); }

    void console(const std::string& active) const {
        write("sys/class/tty/console/active", active + "\n");
    }
    // The console is the device at this node (a pseudo-terminal, say), known by its number.
    void consoleAt(const std::string& deviceNode) const {
        struct stat st {};
        ::stat(deviceNode.c_str(), &st);
        console("ttyFAKE");
        write("sys/class/tty/ttyFAKE/dev", std::to_string(::major(st.st_rdev)) + ":" +
                                               std::to_string(::minor(st.st_rdev)) + "\n");
    }
    // A serial tty as sysfs shows it; type 0 is a port with no UART behind it.
    void uart(const std::string& name, const std::string& ioBase, int type) const {
        write("sys/class/tty/" + name + "/port", ioBase + "\n");
        write("sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
        write("sys/class/tty/" + name + "/device/uevent", "");
    }
    std::string node(const std::string& name) const {
        write("dev/" + name, "");
        return path("dev/" + name);
    }
    // COM1..COM4 on nodes of this tree (which need not exist), never the machine's own ports.
    PortDevices devices() const {
        PortDevices d;
        for (int port = 1; port <= PortDevices::kPortCount; ++port)
            d.setDevicePath(port, path("dev/ttyS" + std::to_string(port - 1)));
        return d;
    }
};

}  // namespace kv::test
