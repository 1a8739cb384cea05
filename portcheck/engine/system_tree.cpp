/*
 * Builds an imitation system under a root folder from plain files, folders and symbolic links, and
 * answers serial queries from a table. The methods for ports, processes and accounts build on
 * write and link, which create missing parent folders and place system paths under the root
 * through path(). Link targets are stored as given, so a reader has to resolve them inside the
 * root. writeSampleSystem combines these pieces into one tree and returns the environment that
 * points a check at it.
 */
#include "portcheck/engine/system_tree.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/uart_frame.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string hexBase(unsigned base) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", base);
    return text;
}

}  // namespace

SystemTree::SystemTree(std::string root) : root_(std::move(root)) {}

// Plain concatenation, so systemPath has to start with a slash. Joining with the std::filesystem
// operator would drop the root before an absolute path and land in the real system.
std::string SystemTree::path(const std::string& systemPath) const {
    return root_ + systemPath;
}

// Replaces earlier content, since the stream truncates the file. Empty content still creates it,
// which callers use to bring a folder or a node into being.
void SystemTree::write(const std::string& systemPath, const std::string& content) const {
    const fs::path file = path(systemPath);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

void SystemTree::link(const std::string& systemPath, const std::string& target) const {
    const fs::path file = path(systemPath);
    fs::create_directories(file.parent_path());
    std::error_code ec;
    // create_symlink throws when the name is taken, and names do repeat: uart() links
    // serial8250/driver again for each port, so ttyS1 would fail after ttyS0.
    fs::remove(file, ec);
    fs::create_symlink(target, file);
}

void SystemTree::console(const std::string& active) const {
    write("/sys/class/tty/console/active", active + "\n");
}

// The name must be four characters and a number, as in "ttyS1": the digits give the minor number,
// and std::stoi throws when there are none.
void SystemTree::uart(const std::string& name, unsigned ioBase, int type, int irq) const {
    const std::string folder = "/sys/class/tty/" + name;
    write(folder + "/type", std::to_string(type) + "\n");
    write(folder + "/port", hexBase(ioBase) + "\n");
    write(folder + "/irq", std::to_string(irq) + "\n");
    // Serial minors start at 64 under major 4, so ttyS0 is 4:64 and ttyS3 is 4:67.
    write(folder + "/dev", "4:" + std::to_string(64 + std::stoi(name.substr(4))) + "\n");
    write("/sys/devices/platform/serial8250/tty/" + name + "/uevent", "");
    // A relative target counts from the folder that holds the link: three steps up from
    // /sys/class/tty/ttyS1 is /sys.
    link(folder + "/device", "../../../devices/platform/serial8250");
    write("/sys/bus/platform/drivers/serial8250/uevent", "");
    link("/sys/devices/platform/serial8250/driver", "../../../bus/platform/drivers/serial8250");
    write("/dev/" + name, "");
    nodeMode("/dev/" + name, 0660);
}

void SystemTree::usbAdapter(const UsbAdapter& a) const {
    const std::string usb = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + a.busPath;
    write(usb + "/idVendor", a.vendorId + "\n");
    write(usb + "/idProduct", a.productId + "\n");
    // An empty string leaves no file, so a reader meets a missing attribute instead of a blank
    // one.
    if (!a.manufacturer.empty()) write(usb + "/manufacturer", a.manufacturer + "\n");
    if (!a.product.empty()) write(usb + "/product", a.product + "\n");
    if (!a.serial.empty()) write(usb + "/serial", a.serial + "\n");
    link("/sys/bus/usb/devices/" + a.busPath,
         "../../../devices/pci0000:00/0000:00:14.0/usb1/" + a.busPath);
    // Without a tty the adapter is still listed on the bus with its ids, but gets no interface,
    // class entry or node.
    if (a.tty.empty()) return;
    const std::string interface = usb + "/" + a.busPath + ":1.0";
    const bool acm = a.tty.rfind("ttyACM", 0) == 0;
    // A USB serial port is a device of its own below the interface; an ACM tty is the interface.
    const std::string device = acm ? interface : interface + "/" + a.tty;
    write(device + "/uevent", "");
    write("/sys/bus/usb-serial/drivers/" + a.driver + "/uevent", "");
    // The steps up match the depth of the device folder. For ttyUSB0 on 1-1 seven folders lie
    // below /sys (devices, pci0000:00, 0000:00:14.0, usb1, 1-1, 1-1:1.0, ttyUSB0), so seven steps
    // reach it; an ACM device is one level higher and takes six.
    link(device + "/driver", acm ? "../../../../../../bus/usb/drivers/" + a.driver
                                 : "../../../../../../../bus/usb-serial/drivers/" + a.driver);
    const std::string folder = "/sys/class/tty/" + a.tty;
    write(folder + "/dev", a.dev + "\n");
    // substr(4) cuts "/sys" off, and the three steps up put it back.
    link(folder + "/device", "../../.." + device.substr(4));
    write("/dev/" + a.tty, "");
    nodeMode("/dev/" + a.tty, 0660);
    if (!a.byId.empty()) link("/dev/serial/by-id/" + a.byId, "../../" + a.tty);
}

void SystemTree::nodeMode(const std::string& device, mode_t mode) const {
    ::chmod(path(device).c_str(), mode);
}

void SystemTree::process(pid_t pid, const std::string& command, uid_t uid,
                         const std::vector<std::string>& openDevices) const {
    const std::string folder = "/proc/" + std::to_string(pid);
    write(folder + "/comm", command + "\n");
    const std::string id = std::to_string(uid);
    write(folder + "/status",
          "Name:\t" + command + "\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n");
    // Made explicitly so that a process without open devices still has a folder to list.
    fs::create_directories(path(folder + "/fd"));
    // Descriptors 0 to 2 are the standard streams, so the first device becomes fd/3.
    int fd = 3;
    for (const std::string& device : openDevices)
        link(folder + "/fd/" + std::to_string(fd++), device);
}

void SystemTree::accounts(const std::vector<std::string>& passwd,
                          const std::vector<std::string>& group) const {
    std::string p, g;
    for (const std::string& line : passwd) p += line + "\n";
    for (const std::string& line : group) g += line + "\n";
    write("/etc/passwd", p);
    write("/etc/group", g);
}

// Appends where write() would replace, so several properties of one device number collect in one
// file. Reusing an old tree adds the lines again.
void SystemTree::udevProperty(const std::string& dev, const std::string& property) const {
    const fs::path file = path("/run/udev/data/c" + dev);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::app) << "E:" << property << "\n";
}

void SystemTree::lockdown(const std::string& text) const {
    write("/sys/kernel/security/lockdown", text + "\n");
}

void SystemTree::kernelConfig(const std::string& release, const std::string& config,
                              ConfigAt at) const {
    write("/proc/sys/kernel/osrelease", release + "\n");
    if (at == ConfigAt::Boot) return write("/boot/config-" + release, config);
    write("/proc/config.gz", "");
    gzFile file = ::gzopen(path("/proc/config.gz").c_str(), "wb");
    if (!file) return;
    ::gzwrite(file, config.data(), static_cast<unsigned>(config.size()));
    ::gzclose(file);
}

void SystemTree::boundingSet(const std::string& hex) const {
    write("/proc/self/status",
          "Name:\tkvillar\nCapInh:\t0000000000000000\nCapBnd:\t" + hex + "\nNoNewPrivs:\t0\n");
}

// The path is recorded before the lookup, so asked lists the misses too. A path missing from the
// table fails with ENOTTY, as a file that is no terminal would.
std::optional<UartInfo> TableSerialInfoQuery::query(const std::string& path, int& error) {
    asked.push_back(path);
    const auto it = answers.find(path);
    if (it == answers.end()) {
        error = ENOTTY;
        return std::nullopt;
    }
    error = 0;
    return it->second;
}

// query must not be null, as its table is filled here. A caller that keeps its own pointer can
// read asked afterwards.
PortCheckEnvironment writeSampleSystem(const std::string& root,
                                       std::shared_ptr<TableSerialInfoQuery> query) {
    const SystemTree tree(root);
    tree.console("ttyS0 tty0");
    tree.uart("ttyS0", 0x3F8, 4, 4);
    tree.uart("ttyS1", 0x2F8, 4, 3);
    tree.uart("ttyS2", 0x3E8, 0, 4);
    tree.uart("ttyS3", 0x2E8, 0, 3);
    tree.usbAdapter({"ttyUSB0", "1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                     "ftdi_sio", "188:0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"});
    tree.usbAdapter({"", "1-2", "1a86", "7523", "", "USB Serial", "", "ch341", "", ""});
    tree.write("/usr/bin/brltty", "");
    tree.write("/usr/lib/udev/rules.d/85-brltty.rules",
               "# Device: 1A86:7523\nENV{PRODUCT}==\"1a86/7523/*\", "
               "ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n");
    // The nodes take the group of whoever writes the tree, so dialout gets that id instead of a
    // fixed one.
    const gid_t group = ::getegid();
    tree.accounts({"root:x:0:0:root:/root:/bin/bash",
                   "inzhener:x:1000:1000:Инженер:/home/inzhener:/bin/bash"},
                  {"dialout:x:" + std::to_string(group) + ":inzhener", "inzhener:x:1000:"});
    tree.process(1, "systemd", 0, {});
    tree.process(612, "agetty", 0, {"/dev/ttyS0"});
    tree.process(734, "ModemManager", 0, {"/dev/ttyUSB0"});
    tree.lockdown("none [integrity] confidentiality");
    // The key includes the root, and the values repeat what uart() wrote for ttyS1. ttyS0 has no
    // answer and yields ENOTTY.
    query->answers[tree.path("/dev/ttyS1")] = {4, 0x2F8, 3, uart::kBaseBitRate};

    PortCheckEnvironment environment;
    environment.root = root;
    // The list leaves out dialout although the group file names the user in it, as in a session
    // opened before the user was added.
    environment.user = {1000, 1000, {1000}};
    environment.serialInfo = std::move(query);
    environment.programPath = "/usr/bin/kvillar";
    environment.programHasRawio = [](const std::string&) { return false; };
    return environment;
}

}  // namespace kv
