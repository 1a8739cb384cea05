#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "portcheck/engine/port_check.h"
#include "portcheck/engine/serial_info_query.h"

namespace kv {

// Writes a system's serial ports as files under a root folder, in the layout the port check
// reads: sysfs entries, device nodes (plain files), processes with open descriptors, account
// files, udev data and rules. The screenshots show the check on such a tree; tests build theirs.
class SystemTree {
  public:
    explicit SystemTree(std::string root);

    const std::string& root() const { return root_; }
    std::string path(const std::string& systemPath) const;

    void write(const std::string& systemPath, const std::string& content) const;
    void link(const std::string& systemPath, const std::string& target) const;

    void console(const std::string& active) const;  // "ttyS0 tty0"
    // A UART as the 8250 driver registers it, and its device node; type 0 is a place with no UART.
    void uart(const std::string& name, unsigned ioBase, int type, int irq) const;
    struct UsbAdapter {
        std::string tty;  // "ttyUSB0"; empty: the adapter has no serial device (taken away)
        std::string busPath = "1-1";
        std::string vendorId, productId, manufacturer, product, serial, driver;
        std::string dev;   // "188:0"
        std::string byId;  // a /dev/serial/by-id name; empty for none
    };
    void usbAdapter(const UsbAdapter& adapter) const;
    // A device node with these permissions (owner and group are whoever writes the tree).
    void nodeMode(const std::string& device, mode_t mode) const;
    void process(pid_t pid, const std::string& command, uid_t uid,
                 const std::vector<std::string>& openDevices) const;
    // /etc/passwd and /etc/group lines.
    void accounts(const std::vector<std::string>& passwd,
                  const std::vector<std::string>& group) const;
    void udevProperty(const std::string& dev, const std::string& property) const;
    void lockdown(const std::string& text) const;  // "none [integrity] confidentiality"
    // The running kernel's release and build configuration, as /boot keeps it or, gzipped, as
    // /proc/config.gz gives it.
    enum class ConfigAt { Boot, Proc };
    void kernelConfig(const std::string& release, const std::string& config, ConfigAt at) const;
    // This process's capability bounding set (/proc/self/status), in hexadecimal.
    void boundingSet(const std::string& hex) const;

  private:
    std::string root_;
};

// TIOCGSERIAL answered from a table of device paths (as the check passes them: under the root).
class TableSerialInfoQuery final : public SerialInfoQuery {
  public:
    std::map<std::string, UartInfo> answers;
    std::vector<std::string> asked;
    std::optional<UartInfo> query(const std::string& path, int& error) override;
};

// The tree the screenshots show: a console on COM1, a 16550A on COM2 that the user may not open
// yet, empty places on COM3 and COM4, an FTDI adapter ModemManager holds, a CH340 that brltty
// took, and a kernel that refuses I/O ports. The environment judges it as user 1000 ("inzhener").
PortCheckEnvironment writeSampleSystem(const std::string& root,
                                       std::shared_ptr<TableSerialInfoQuery> query);

}  // namespace kv
