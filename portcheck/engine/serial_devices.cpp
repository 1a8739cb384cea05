/*
 * Lists serial devices by reading /dev links and sysfs through a SystemRoot, without opening a
 * device node. findSerialDevices fills one set with the nodes COM ports map to, then adds by-id
 * links and finally the remaining ttys, so the order of the passes decides which name a device
 * gets. Product text comes from usbIdentity, which climbs from the tty's sysfs folder to the first
 * ancestor with an idVendor file.
 */
#include "portcheck/engine/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace kv {

namespace fs = std::filesystem;

namespace {

const std::string kById = "/dev/serial/by-id";

std::string ttyFolder(const std::string& device) {
    return "/sys/class/tty/" + fs::path(device).filename().string();
}

// A tty with hardware behind it: a UART of a known type (0 is a place the kernel keeps with no
// UART), or for ttys without a type such as USB adapters a device link.
bool hasHardware(const SystemRoot& root, const std::string& name) {
    const std::string folder = "/sys/class/tty/" + name;
    if (const auto type = root.readTrimmed(folder + "/type")) return *type != "0";
    return root.exists(folder + "/device");
}

std::string productOf(const SystemRoot& root, const std::string& device) {
    const auto usb = usbIdentity(root, device);
    if (!usb) return {};
    std::string name = usb->manufacturer;
    if (!usb->product.empty()) name += (name.empty() ? "" : " ") + usb->product;
    return name;
}

}  // namespace

std::string hex4(const std::string& id) {
    std::string s = id;
    // The unsigned char parameter matters, since tolower is undefined for negative char values.
    // Padding turns "403" into "0403" and an empty id into "0000"; longer ids are not cut.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

std::optional<UsbIdentity> usbIdentity(const SystemRoot& root, const std::string& device) {
    const std::string tty = ttyFolder(device) + "/device";
    if (!root.exists(tty)) return std::nullopt;
    // The device entry is a link, so it is made canonical first; parents of the unresolved path
    // would lead through /sys/class/tty instead of the USB tree. The climb stops at "/".
    for (fs::path dir = root.canonical(tty); dir.has_relative_path(); dir = dir.parent_path()) {
        const auto vendor = root.readTrimmed(dir.string() + "/idVendor");
        if (!vendor) continue;
        UsbIdentity id;
        id.vendorId = hex4(*vendor);
        id.productId = hex4(root.readTrimmed(dir.string() + "/idProduct").value_or(""));
        id.manufacturer = root.readTrimmed(dir.string() + "/manufacturer").value_or("");
        id.product = root.readTrimmed(dir.string() + "/product").value_or("");
        id.serial = root.readTrimmed(dir.string() + "/serial").value_or("");
        id.device = dir.string();
        return id;
    }
    return std::nullopt;
}

std::string SerialDevice::label() const {
    std::string text = byId.empty() ? path : byId;
    if (!product.empty()) text += " — " + product;
    if (!byId.empty()) text += " (" + device + ")";
    return text;
}

std::string byIdPath(const std::string& name) {
    return kById + "/" + name;
}

std::vector<SerialDevice> findSerialDevices(const SystemRoot& root, const PortDevices& com) {
    std::set<std::string> taken;
    // COM paths are resolved because the by-id pass compares final nodes.
    for (int port = 1; port <= PortDevices::kPortCount; ++port)
        taken.insert(root.resolve(com.devicePath(port)));

    std::vector<SerialDevice> found;
    for (const std::string& name : root.list(kById)) {
        SerialDevice d;
        d.path = byIdPath(name);
        d.byId = name;
        d.device = root.resolve(d.path);
        // The link is followed as opening it would: a by-id link left behind names nothing.
        std::error_code ec;
        if (taken.count(d.device) != 0 || !fs::exists(root.rooted(d.path), ec)) continue;
        d.product = productOf(root, d.device);
        // A second by-id name for the same node is skipped from here on. The list is sorted, so
        // the alphabetically first name wins.
        taken.insert(d.device);
        found.push_back(std::move(d));
    }
    for (const std::string& name : root.list("/sys/class/tty")) {
        const std::string node = "/dev/" + name;
        if (taken.count(node) != 0 || !hasHardware(root, name) || !root.exists(node)) continue;
        SerialDevice d;
        d.path = d.device = node;
        d.product = productOf(root, node);
        found.push_back(std::move(d));
    }
    return found;
}

}  // namespace kv
