/*
 * Examines the serial ports under a root folder and reports what stands in the way of using them,
 * with a command to put it right where there is one. checkPorts() lists the devices, finds the
 * processes that hold them and only then examines each present device, because describeDevice()
 * must know the holders before it may query one. The findings about the whole system follow; there
 * checkDirectIo() has to run before chooseBackend(), which reads directPossible. All of it is
 * gathered in a PortReport, which portReportText() turns into text.
 */
#include "portcheck/engine/port_check.h"

#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "core/backends/console_guard.h"
#include "core/backends/serial_device_detection.h"
#include "core/translate.h"
#include "portcheck/engine/kernel_port_access.h"
#include "portcheck/engine/serial_devices.h"
#include "portcheck/engine/system_root.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// loadBrltty() reads all of these. Where /lib is a link to /usr/lib the same rules are read twice,
// which changes nothing, as the ids go into a set.
const char* const kUdevRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
const char* const kBrlttyPrograms[] = {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty"};

// getline() gives no part after a trailing separator, so that one is added by hand: "a:b:" gives
// "a", "b" and "". The field counts checked in Accounts rely on this, for example for a group line
// that ends with an empty member list. An empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!s.empty() && s.back() == separator) parts.emplace_back();
    return parts;
}

// Digits only, without sign or spaces, and at least one of them. Besides checking ids, this picks
// the process folders out of the other names in /proc.
bool isNumber(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Base 0 makes strtol take the base from the prefix: "0x3F8" gives 1016 and "4" gives 4. Text with
// anything left after the number gives nothing rather than a part of the value.
std::optional<long> numberIn(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 0);
    if (end == text->c_str() || *end != '\0') return std::nullopt;
    return value;
}

// The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
// bits: a character device of mode 020660 shows as "0660".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// /etc/passwd and /etc/group under the root.
class Accounts {
  public:
    // Reads both files once, so later lookups need no file access. A line with too few fields or
    // an id that is not a number is skipped and does not stop the rest.
    explicit Accounts(const SystemRoot& root) {
        for (const std::string& line : root.lines("/etc/passwd")) {
            const auto f = split(line, ':');
            // The fields used are the name (0), the user id (2) and the primary group (3). When
            // two lines share a user id, the later one stays.
            if (f.size() >= 4 && isNumber(f[2]) && isNumber(f[3]))
                users_[static_cast<uid_t>(std::stoul(f[2]))] = {
                    f[0], static_cast<gid_t>(std::stoul(f[3]))};
        }
        for (const std::string& line : root.lines("/etc/group")) {
            const auto f = split(line, ':');
            if (f.size() < 3 || !isNumber(f[2])) continue;
            // Lines with the same group id share one entry: the last name stays, while the members
            // of all of them add up.
            Group& g = groups_[static_cast<gid_t>(std::stoul(f[2]))];
            g.name = f[0];
            if (f.size() >= 4)
                for (const std::string& member : split(f[3], ','))
                    if (!member.empty()) g.members.insert(member);
        }
    }

    // An id without an account is shown as its number, so the report has something to name in
    // either case.
    std::string userName(uid_t uid) const {
        const auto it = users_.find(uid);
        return it != users_.end() ? it->second.name : std::to_string(uid);
    }
    std::string groupName(gid_t gid) const {
        const auto it = groups_.find(gid);
        return it != groups_.end() ? it->second.name : std::to_string(gid);
    }
    // Member by the account files: the primary group, or listed in the group.
    bool listedMember(uid_t uid, gid_t gid) const {
        // Without a passwd line neither the name nor the primary group is known, so the answer is
        // no.
        const auto user = users_.find(uid);
        if (user == users_.end()) return false;
        if (user->second.primaryGroup == gid) return true;
        const auto group = groups_.find(gid);
        return group != groups_.end() && group->second.members.count(user->second.name) != 0;
    }

  private:
    struct User {
        std::string name;
        gid_t primaryGroup;
    };
    struct Group {
        std::string name;
        std::set<std::string> members;
    };
    std::map<uid_t, User> users_;
    std::map<gid_t, Group> groups_;
};

// What the checks share during one checkPorts() call. The options and the environment are held by
// reference and must outlive it. The order of the fields matters: accounts and guard are built
// from root, and members are initialised in the order of declaration, so root has to stay above
// them. The brltty and ModemManager fields are filled in by checkPorts() before any port is
// examined.
struct Context {
    const BackendOptions& options;
    const PortCheckEnvironment& environment;
    SystemRoot root;
    Accounts accounts;
    ConsoleGuard guard;
    std::set<std::string> brlttyIds;  // "vvvv:pppp"
    bool brlttyInstalled = false;
    bool modemManagerRunning = false;

    Context(const BackendOptions& o, const PortCheckEnvironment& e)
        : options(o), environment(e), root(e.root), accounts(root), guard(root.rooted("/sys")) {}
};

std::string userName(const Context& c) {
    return c.accounts.userName(c.environment.user.uid);
}

// Goes by the groups of the login session, not by the account files. checkAccess() compares the
// two to recognise a user who was added to a group after logging in.
bool inSession(const UserIdentity& user, gid_t gid) {
    return user.gid == gid || std::find(user.sessionGroups.begin(), user.sessionGroups.end(),
                                        gid) != user.sessionGroups.end();
}

// Read and write permission for the user, from the node's owner, group and mode.
bool permits(const struct stat& st, const UserIdentity& user) {
    // Root is let through whatever the mode bits say.
    if (user.uid == 0) return true;
    // As in the kernel, only the first class that fits decides: an owner with mode 0060 is
    // refused, even when also a member of the group. Both bits are asked for, so a device that can
    // only be read does not count as permitted.
    if (st.st_uid == user.uid) return (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    if (inSession(user, st.st_gid))
        return (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
}

// "/dev/ttyS0" gives "/sys/class/tty/ttyS0". Only the last part of the path is used, so the device
// has to be the resolved node: a link under by-id has a name of its own that sysfs does not know.
std::string ttyFolder(const std::string& device) {
    return "/sys/class/tty/" + fs::path(device).filename().string();
}

std::optional<UsbIdentity> usbIdentity(const Context& c, const std::string& device) {
    return kv::usbIdentity(c.root, device);
}

// The driver entry is a link to the driver's folder, and the last part of its target is the name.
// Empty when there is no such link.
std::string driverName(const Context& c, const std::string& device) {
    const auto target = c.root.linkTarget(ttyFolder(device) + "/device/driver");
    return target ? fs::path(*target).filename().string() : std::string();
}

// The topics of findings that several checks make.
std::string deviceTopic() {
    return translate("PortCheck", "Устройство");
}

std::string accessTopic() {
    return translate("PortCheck", "Доступ");
}

std::string usbIdText(const UsbIdentity& id) {
    return id.vendorId + ":" + id.productId;
}

// Builds the text in steps, each wrapping the one before as its %1. Without a manufacturer and a
// product only the id pair is shown; the serial number and the driver are added when they are
// known.
std::string usbDescription(const UsbIdentity& id, const std::string& driver) {
    std::string name = id.manufacturer;
    if (!id.product.empty()) name += (name.empty() ? "" : " ") + id.product;
    std::string text =
        name.empty()
            ? withArguments(translate("PortCheck", "USB-адаптер (%1)"), {usbIdText(id)})
            : withArguments(translate("PortCheck", "USB-адаптер «%1» (%2)"), {name, usbIdText(id)});
    if (!id.serial.empty())
        text = withArguments(translate("PortCheck", "%1, серийный номер %2"), {text, id.serial});
    if (!driver.empty())
        text = withArguments(translate("PortCheck", "%1, драйвер %2"), {text, driver});
    return text;
}

// The type file decides: without a readable number there, sysfs does not describe the device and
// the caller may try the query instead. A missing port or IRQ becomes 0 and does not spoil the
// rest.
std::optional<UartInfo> sysfsUart(const Context& c, const std::string& device) {
    const std::string folder = ttyFolder(device);
    const auto type = numberIn(c.root.readTrimmed(folder + "/type"));
    if (!type) return std::nullopt;
    UartInfo info;
    info.type = static_cast<int>(*type);
    info.port = static_cast<unsigned>(numberIn(c.root.readTrimmed(folder + "/port")).value_or(0));
    info.irq = static_cast<int>(numberIn(c.root.readTrimmed(folder + "/irq")).value_or(0));
    return info;
}

std::string uartDescription(const UartInfo& info) {
    // I/O port addresses on x86 are 16 bits wide, so the cast loses nothing of a real one.
    const std::string base = ioBaseText(static_cast<std::uint16_t>(info.port));
    // Type 0 is the kernel's PORT_UNKNOWN: the place is there, but no chip was found at the
    // address.
    if (info.type == 0)
        return withArguments(translate("PortCheck",
                                       "по адресу %1 UART не найден: ядро держит для него место, "
                                       "но микросхема не отвечает"),
                             {base});
    // An IRQ of 0 is also what sysfsUart() gives for a missing one, so it is left out of the text.
    if (info.irq > 0)
        return withArguments(translate("PortCheck", "UART %1, порт ввода-вывода %2, IRQ %3"),
                             {uartTypeName(info.type), base, std::to_string(info.irq)});
    return withArguments(translate("PortCheck", "UART %1, порт ввода-вывода %2"),
                         {uartTypeName(info.type), base});
}

// The device lies inside the root: the query never reaches a device of the system when the
// check runs on a tree.
bool insideRoot(const Context& c, const std::string& rootedPath) {
    // An empty root means the system itself, where nothing can lie outside.
    if (c.root.root().empty()) return true;
    std::error_code ec;
    // Both paths are made canonical, because a link within the tree may lead out of it. A device
    // that cannot be resolved comes back as an empty path and fails the comparison below.
    const fs::path real = fs::canonical(rootedPath, ec);
    const fs::path top = fs::canonical(c.root.root(), ec);
    if (ec) return false;
    // The slash at the end keeps out neighbours whose names merely begin alike: with the root
    // /tmp/a, the path /tmp/ab/ttyS0 does not start with "/tmp/a/".
    const std::string r = real.string(), t = top.string() + "/";
    return r.compare(0, t.size(), t) == 0;
}

// False for a place the kernel keeps with no UART behind it.
bool describeDevice(Context& c, PortEntry& e) {
    // A USB adapter is described by its identity alone, so it is never opened for a query and
    // always counts as hardware.
    if (auto usb = usbIdentity(c, e.device)) {
        e.findings.push_back(
            {false, deviceTopic(), usbDescription(*usb, driverName(c, e.device)), {}});
        return true;
    }
    // sysfs shows what TIOCGSERIAL would, without opening the device: an open raises DTR and
    // RTS, which would disturb whatever drives them, this program included. So the question is
    // asked only of a device sysfs does not describe and nobody holds, never of the console.
    std::optional<UartInfo> info = sysfsUart(c, e.device);
    // serialInfo may be null, in which case the device keeps the general description below.
    // insideRoot() comes last, as it has to resolve paths on the disk.
    if (!info && !e.console && e.holders.empty() && !e.openHere && c.environment.serialInfo &&
        insideRoot(c, c.root.rooted(e.device))) {
        int error = 0;
        // The error is not reported: when the query fails, info stays empty and the device is
        // described by its driver alone.
        info = c.environment.serialInfo->query(c.root.rooted(e.device), error);
    }
    if (info) {
        e.findings.push_back({false, deviceTopic(), uartDescription(*info), {}});
        // With type 0 examine() leaves out the access check, as there is no UART to open.
        return info->type != 0;
    }
    // Neither USB nor known by its UART: the driver's name is the best description left, and the
    // device still counts as hardware.
    const std::string driver = driverName(c, e.device);
    e.findings.push_back(
        {false,
         deviceTopic(),
         driver.empty()
             ? translate("PortCheck", "последовательное устройство")
             : withArguments(translate("PortCheck", "последовательное устройство, драйвер %1"),
                             {driver}),
         {}});
    return true;
}

// Sets mayOpen and explains it. A refusal leads to one of three remedies: a new login when the
// user is in the group by the files but not in this session, joining the group when it has the
// rights, or a change of the mode when the group would not help.
void checkAccess(Context& c, PortEntry& e) {
    struct stat st {};
    // The node may have gone since addEntry() saw it; then there is nothing to say about access.
    if (::stat(c.root.rooted(e.device).c_str(), &st) != 0) return;
    const UserIdentity& user = c.environment.user;
    const std::string who = userName(c);
    const std::string group = c.accounts.groupName(st.st_gid);
    e.mayOpen = permits(st, user);
    if (e.mayOpen) {
        std::string how = translate("PortCheck", "есть");
        // The cases follow the order of permits(): the group is named only when neither root nor
        // ownership already gave the access.
        if (user.uid == 0)
            how = translate("PortCheck", "есть (администратор)");
        else if (st.st_uid != user.uid && inSession(user, st.st_gid))
            how = withArguments(translate("PortCheck", "есть (через группу %1)"), {group});
        e.findings.push_back({false, accessTopic(), how, {}});
        return;
    }
    const std::string rights =
        withArguments(translate("PortCheck", "права %1, владелец %2, группа %3"),
                      {octalMode(st.st_mode), c.accounts.userName(st.st_uid), group});
    // Joining the group is worth advising only when it may both read and write.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // For example mode 0660 and a user added to the group after logging in: permits() refuses,
    // since the session lacks the group, while the account files already list the user. Adding the
    // user again would not help.
    if (groupMayUse && c.accounts.listedMember(user.uid, st.st_gid)) {
        e.findings.push_back(
            {true, accessTopic(),
             withArguments(translate("PortCheck",
                                     "нет: пользователь %1 состоит в группе %2, но не в этом "
                                     "сеансе входа (группа добавлена после входа); выйдите из "
                                     "сеанса и войдите снова или начните оболочку в группе"),
                           {who, group}),
             "newgrp " + group});
    } else if (groupMayUse) {
        e.findings.push_back(
            {true, accessTopic(),
             withArguments(translate("PortCheck",
                                     "нет: устройство открыто группе %1 (%2), а пользователь %3 в "
                                     "неё не входит; после добавления войдите в систему снова"),
                           {group, rights, who}),
             "sudo usermod -aG " + group + " " + who});
    } else {
        // Reached when the group itself lacks the rights, as with mode 0600. The command changes
        // the node only, so it lasts until the device is connected again and the node is made
        // anew.
        e.findings.push_back(
            {true, accessTopic(),
             withArguments(translate("PortCheck", "нет: %1 (до переподключения устройства)"),
                           {rights}),
             "sudo chmod a+rw " + e.device});
    }
}

std::string stopCommand(const PortHolder& holder, const std::string& device,
                        const UserIdentity& user) {
    if (holder.command == "ModemManager") return "sudo systemctl stop ModemManager";
    if (holder.command == "brltty") return "sudo systemctl stop brltty";
    if (holder.command == "agetty" || holder.command == "getty")
        return "sudo systemctl disable --now serial-getty@" + fs::path(device).filename().string() +
               ".service";
    return (holder.uid == user.uid ? "kill " : "sudo kill ") + std::to_string(holder.pid);
}

// Every process with the device open, from /proc/<pid>/fd. Returns how many processes could not
// be looked into.
int findHolders(Context& c, std::vector<PortEntry*>& entries) {
    int unreadable = 0;
    for (const std::string& pid : c.root.list("/proc")) {
        if (!isNumber(pid)) continue;
        // This program's own process is marked with openHere instead of being listed as a holder,
        // so that it is not reported as an obstacle to itself. The mark still keeps
        // describeDevice() from querying the device.
        const bool own = std::stol(pid) == c.environment.ownPid;
        const std::string folder = "/proc/" + pid;
        std::error_code ec;
        fs::directory_iterator fds(c.root.rooted(folder + "/fd"), ec);
        // Usually a process of another user, whose descriptors may not be read without privileges.
        // One that ended since /proc was listed is counted here too.
        if (ec) {
            ++unreadable;
            continue;
        }
        // A set, because a process may have the same device open through several descriptors and
        // is to be listed once for it.
        std::set<PortEntry*> holds;
        for (const fs::directory_entry& fd : fds) {
            std::error_code linkError;
            // The target is compared as text with the resolved device path, without the root in
            // front. In a test tree the links therefore have to name plain paths such as
            // /dev/ttyS0.
            const std::string target = fs::read_symlink(fd.path(), linkError).string();
            // The descriptor may have been closed since the folder was read.
            if (linkError) continue;
            for (PortEntry* e : entries)
                if (target == e->device) holds.insert(e);
        }
        if (holds.empty()) continue;
        if (own) {
            for (PortEntry* e : holds) e->openHere = true;
            continue;
        }
        PortHolder holder;
        holder.pid = static_cast<pid_t>(std::stol(pid));
        // The process may end between the two reads; it is still listed, with "?" for its name.
        holder.command = c.root.readTrimmed(folder + "/comm").value_or("?");
        // The line holds several ids; strtoul skips the tab after "Uid:" and stops after the first
        // number, the real user id.
        for (const std::string& line : c.root.lines(folder + "/status"))
            if (line.rfind("Uid:", 0) == 0)
                holder.uid = static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
        for (PortEntry* e : holds) e->holders.push_back(holder);
    }
    return unreadable;
}

// A holder of the console is expected there, so it is shown without being a problem and without a
// command to stop it. On another port each holder counts as a problem of its own.
void reportHolders(const Context& c, PortEntry& e) {
    for (const PortHolder& h : e.holders) {
        const std::string who =
            withArguments(translate("PortCheck", "%1 (PID %2, пользователь %3)"),
                          {h.command, std::to_string(h.pid), c.accounts.userName(h.uid)});
        const std::string topic = translate("PortCheck", "Открыт");
        if (e.console)
            e.findings.push_back({false, topic, who, {}});
        else
            e.findings.push_back(
                {true, topic,
                 withArguments(translate("PortCheck",
                                         "%1: пока порт занят, программа не сможет с ним работать"),
                               {who}),
                 stopCommand(h, e.device, c.environment.user)});
    }
}

// The dev file holds "major:minor", which is also how udev names its record of a character device:
// 188:0 leads to /run/udev/data/c188:0. Without that file the answer is no, and the device is
// reported as open to probing.
bool modemManagerIgnores(const Context& c, const std::string& device) {
    const auto dev = c.root.readTrimmed(ttyFolder(device) + "/dev");
    if (!dev) return false;
    for (const std::string& line : c.root.lines("/run/udev/data/c" + *dev))
        if (line == "E:ID_MM_DEVICE_IGNORE=1") return true;
    return false;
}

// The rule sets the property that modemManagerIgnores() looks for, so a later check sees its
// effect. Reloading the rules and triggering the devices applies it without reconnecting the
// adapter.
std::string modemManagerRule(const UsbIdentity& id) {
    return "echo 'ATTRS{idVendor}==\"" + id.vendorId + "\", ATTRS{idProduct}==\"" + id.productId +
           "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee /etc/udev/rules.d/"
           "70-kvillar-modemmanager.rules && sudo udevadm control --reload && sudo udevadm "
           "trigger";
}

void checkUsbNeighbours(Context& c, PortEntry& e) {
    const auto usb = usbIdentity(c, e.device);
    // A port that is not on USB has neither finding.
    if (!usb) return;
    if (c.modemManagerRunning) {
        if (modemManagerIgnores(c, e.device))
            e.findings.push_back({false,
                                  "ModemManager",
                                  translate("PortCheck",
                                            "не трогает устройство (правило udev "
                                            "ID_MM_DEVICE_IGNORE)"),
                                  {}});
        else
            e.findings.push_back({true, "ModemManager",
                                  translate("PortCheck",
                                            "запущен и может опрашивать устройство как модем: "
                                            "открывает его, переключает DTR и RTS, посылает "
                                            "AT-команды; его удержит правило udev "
                                            "ID_MM_DEVICE_IGNORE"),
                                  modemManagerRule(*usb)});
    }
    // Both are needed: the rules may list the adapter without the program being there, and the
    // program leaves alone an adapter that its rules do not name.
    if (c.brlttyInstalled && c.brlttyIds.count(usbIdText(*usb)))
        e.findings.push_back({true, "brltty",
                              withArguments(translate("PortCheck",
                                                      "считает адаптер %1 брайлевским дисплеем "
                                                      "и может забрать его себе"),
                                            {usbIdText(*usb)}),
                              "sudo apt remove brltty"});
}

// Collects the ids of the adapters that brltty's udev rules name, as "vendor:product". They may be
// written in three ways, so three patterns are tried on each line. They are static, so that they
// are compiled once and not on every check.
void loadBrltty(Context& c) {
    for (const char* program : kBrlttyPrograms) c.brlttyInstalled |= c.root.exists(program);
    static const std::regex product(R"(ENV\{PRODUCT\}=="([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/)");
    static const std::regex attrs(
        R"~(ATTRS\{idVendor\}=="([0-9a-fA-F]{4})",\s*ATTRS\{idProduct\}=="([0-9a-fA-F]{4})")~");
    // The comments above the rules count as well: "# Device: 0403:6001" names an adapter.
    static const std::regex comment(R"(^#\s*Device:\s*([0-9a-fA-F]{4}):([0-9a-fA-F]{4}))");
    for (const char* folder : kUdevRuleFolders) {
        for (const std::string& name : c.root.list(folder)) {
            // Other rule files may mention the same adapters for reasons that have nothing to do
            // with brltty.
            if (name.find("brltty") == std::string::npos) continue;
            for (const std::string& line : c.root.lines(std::string(folder) + "/" + name)) {
                std::smatch m;
                // The first pattern that fits fills m. In all three, group 1 is the vendor and
                // group 2 the product, so what follows need not know which one it was.
                if (std::regex_search(line, m, product) || std::regex_search(line, m, attrs) ||
                    std::regex_search(line, m, comment))
                    c.brlttyIds.insert(hex4(m[1]) + ":" + hex4(m[2]));
            }
        }
    }
}

// Compares whole names. The kernel cuts comm to 15 characters, so a longer command would never
// match; "ModemManager" has 12. A process that ends during the walk gives no name and is passed
// over.
bool processRunning(const Context& c, const std::string& command) {
    for (const std::string& pid : c.root.list("/proc"))
        if (isNumber(pid) && c.root.readTrimmed("/proc/" + pid + "/comm") == command) return true;
    return false;
}

// USB adapters brltty would take that have no serial device left.
void claimedAdapters(Context& c, const std::vector<PortEntry>& entries,
                     std::vector<PortEntry>& out) {
    if (!c.brlttyInstalled) return;
    // The USB folders of the adapters that do have a serial device. They are compared as text with
    // the canonical folders below, so both have to be written in the same way.
    std::set<std::string> withTty;
    for (const PortEntry& e : entries)
        if (auto usb = usbIdentity(c, e.device)) withTty.insert(usb->device);
    for (const std::string& name : c.root.list("/sys/bus/usb/devices")) {
        // The entries of this folder are links, so each is followed to its real place in sysfs.
        const std::string dir = c.root.canonical("/sys/bus/usb/devices/" + name);
        const auto vendor = c.root.readTrimmed(dir + "/idVendor");
        // USB interfaces, such as 1-1:1.0, are listed here beside the devices and have no idVendor
        // of their own.
        if (!vendor) continue;
        const std::string id =
            hex4(*vendor) + ":" + hex4(c.root.readTrimmed(dir + "/idProduct").value_or(""));
        // Left are the adapters that brltty's rules name and that no listed port belongs to.
        if (!c.brlttyIds.count(id) || withTty.count(dir)) continue;
        // This entry stands for an adapter, not a port: it has a heading and a finding, but no
        // device path. It reaches the report after the ports were examined, so no check runs on
        // it.
        PortEntry e;
        e.heading = withArguments(
            translate("PortCheck", "USB-адаптер %1 без последовательного устройства"), {id});
        const std::string product = c.root.readTrimmed(dir + "/product").value_or("");
        e.findings.push_back(
            {true, "brltty",
             product.empty()
                 ? translate("PortCheck",
                             "адаптер подключён, но /dev/ttyUSB для него нет: его, по-видимому, "
                             "забрал brltty")
                 : withArguments(translate("PortCheck",
                                           "адаптер «%1» подключён, но /dev/ttyUSB для него нет: "
                                           "его, по-видимому, забрал brltty"),
                                 {product}),
             "sudo apt remove brltty"});
        out.push_back(std::move(e));
    }
}

// Told from what the kernel says, never by asking for the ports: a refusal of root is as
// final as anyone's.
void checkDirectIo(Context& c, PortReport& report) {
    const KernelPortAccess kernel = readKernelPortAccess(c.root);
    const bool root = c.environment.user.uid == 0;
    // Asked only when the user is not root, who needs no capability on the file. programHasRawio
    // may be empty, which counts as not having the right.
    const bool rawio = !root && c.environment.programHasRawio &&
                       c.environment.programHasRawio(c.environment.programPath);
    // Rights of the user or of the program help only when the kernel does not refuse everyone.
    report.directPossible = !kernel.refused() && (root || rawio);
    // The lack of direct access is mostly a problem only for someone who asked for it; otherwise
    // the same findings merely inform. Lockdown is the exception and counts as a problem in either
    // case.
    const bool asked = c.options.backend == BackendKind::Direct;
    // The refusal, then what works instead.
    const auto instead = [](const std::string& refusal) {
        return withArguments(translate("PortCheck", "%1; работает драйвер (--backend driver)"),
                             {refusal});
    };
    const std::string topic = translate("PortCheck", "Прямой доступ");
    // Only the first reason that applies is reported, even when several do: any one of them is
    // enough for a refusal.
    if (kernel.lockdown != "none")
        report.system.push_back(
            {true, topic,
             instead(withArguments(translate("PortCheck",
                                             "невозможен: ядро в режиме блокировки (lockdown: "
                                             "%1), обычно из-за Secure Boot"),
                                   {kernel.lockdown})),
             "sudo mokutil --disable-validation"});
    else if (kernel.ioperm == false)
        report.system.push_back(
            {asked,
             topic,
             instead(translate("PortCheck",
                               "невозможен: ядро собрано без ioperm (CONFIG_X86_IOPL_IOPERM не "
                               "задан), отказывает и администратору")),
             {}});
    else if (kernel.rawioBounded == false)
        report.system.push_back(
            {asked,
             topic,
             instead(translate("PortCheck",
                               "невозможен: право cap_sys_rawio закрыто для всех процессов "
                               "системы, и для администратора (например, в контейнере)")),
             {}});
    // The second half tells about the program's own rights, and it is reached after a refusal too:
    // under lockdown a user without the capability gets both findings.
    if (root) {
        // Root is no answer where the kernel refuses everyone.
        if (!kernel.refused())
            report.system.push_back(
                {false,
                 topic,
                 translate("PortCheck", "программа запущена администратором (root)"),
                 {}});
    } else if (rawio) {
        report.system.push_back(
            {false,
             topic,
             withArguments(translate("PortCheck", "у программы есть право cap_sys_rawio (%1)"),
                           {c.environment.programPath}),
             {}});
    } else {
        report.system.push_back(
            {asked, topic,
             translate("PortCheck",
                       "у программы нет права cap_sys_rawio; без него --backend direct "
                       "завершается ошибкой, работает драйвер (--backend driver)"),
             "sudo setcap cap_sys_rawio+ep " + c.environment.programPath});
    }
}

// {1, 3} gives "COM1, COM3".
std::string portList(const std::vector<int>& ports) {
    std::string text;
    for (int port : ports) text += (text.empty() ? "COM" : ", COM") + std::to_string(port);
    return text;
}

// Tells which backend "auto" comes to: the driver as soon as one COM port is usable, otherwise the
// simulation. When the options name a backend that cannot work, it adds that starting with it will
// fail.
void chooseBackend(Context& c, PortReport& report) {
    // Links are resolved first and the root is put in front afterwards, so that
    // usableSerialPorts() looks at the devices of the tree and not at those of the system.
    PortDevices rooted;
    for (int port = 1; port <= PortDevices::kPortCount; ++port)
        rooted.setDevicePath(port,
                             c.root.rooted(c.root.resolve(c.options.devices.devicePath(port))));
    const UserIdentity user = c.environment.user;
    // Judges by permits() without opening anything. This also makes the answer hold for the user
    // in the environment, who in a test need not be the one running the check.
    const auto mayOpen = [&user](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && permits(st, user);
    };
    const std::vector<int> usable = usableSerialPorts(rooted, c.guard, mayOpen);
    report.autoBackend = usable.empty() ? BackendKind::Simulated : BackendKind::Driver;
    report.system.push_back(
        {false,
         translate("PortCheck", "Выбор auto"),
         usable.empty()
             ? translate("PortCheck", "симуляция: ни один из COM1..COM4 не доступен через драйвер")
             : withArguments(
                   translate("PortCheck", "драйвер последовательного порта (доступны %1)"),
                   {portList(usable)}),
         {}});
    // Says what will come of the choice, not a further problem, so it does not raise
    // problemCount().
    if (c.options.backend == BackendKind::Driver && usable.empty())
        report.system.push_back({false,
                                 translate("PortCheck", "Выбор driver"),
                                 translate("PortCheck",
                                           "ни один из COM1..COM4 не доступен: работа с портом "
                                           "завершится ошибкой открытия"),
                                 {}});
    // Not marked as a problem either: checkDirectIo() has already reported the cause as one, since
    // direct access was asked for.
    if (c.options.backend == BackendKind::Direct && !report.directPossible)
        report.system.push_back(
            {false,
             translate("PortCheck", "Выбор direct"),
             translate("PortCheck",
                       "прямой доступ невозможен: --backend direct завершится ошибкой"),
             {}});
}

// Adds one device. A COM port always gets its entry, even when its device is absent or already
// belongs to another COM port. Any other path comes with comPort 0 and, when it exists, is added
// only if its device is not listed yet.
void addEntry(Context& c, std::vector<PortEntry>& entries, std::map<std::string, int>& byDevice,
              const std::string& path, int comPort) {
    const std::string device = c.root.resolve(path);
    PortEntry e;
    e.comPort = comPort;
    e.device = device;
    e.present = c.root.exists(device);
    e.heading = comPort ? "COM" + std::to_string(comPort) + " — " + path : path;
    // Shows where a link leads, for example "COM1 — /dev/serial/by-id/x (/dev/ttyUSB0)".
    if (comPort && device != path) e.heading += " (" + device + ")";
    if (!e.present) {
        e.findings.push_back(
            {false,
             deviceTopic(),
             withArguments(translate("PortCheck", "нет (%1 не существует)"), {device}),
             {}});
        // Returns before the device gets into byDevice, so an absent device is given no aliases
        // later.
        entries.push_back(std::move(e));
        return;
    }
    if (!comPort && byDevice.count(device)) return;  // named by a COM port already
    // The index is the place this entry is about to take. An index, because pointers would be lost
    // when the vector grows; for the same reason entries must not be reordered or removed while
    // byDevice is in use. When two COM ports name one device, emplace() keeps the first.
    byDevice.emplace(device, static_cast<int>(entries.size()));
    e.console = c.guard.isConsoleDevice(c.root.rooted(device));
    entries.push_back(std::move(e));
}

// Once the holders are known: what the device is, whether this user may open it, and what
// else may take it.
void examine(Context& c, PortEntry& e) {
    // False only for a UART of type 0.
    const bool hardware = describeDevice(c, e);
    if (e.console)
        e.findings.push_back(
            {false,
             translate("PortCheck", "Консоль"),
             translate("PortCheck", "это системная консоль: программа с этим портом не работает"),
             {}});
    // The console is never opened: whether this user could is beside the point.
    if (hardware && !e.console) checkAccess(c, e);
    // Runs for the console too: its holders are shown there, though not as problems.
    checkUsbNeighbours(c, e);
    reportHolders(c, e);
}

}  // namespace

// Describes the running process, by its real user and group ids. The root is left at its default,
// as only a caller with a tree of its own has to set it.
PortCheckEnvironment PortCheckEnvironment::thisSystem() {
    PortCheckEnvironment e;
    e.user.uid = ::getuid();
    e.user.gid = ::getgid();
    // The first call only asks for the number of groups. If the set grows before the second call,
    // that one fails with -1 and the list ends up empty, not half filled.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        e.user.sessionGroups.resize(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, e.user.sessionGroups.data());
        e.user.sessionGroups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    e.serialInfo = makeLinuxSerialInfoQuery();
    std::error_code ec;
    // Empty when the link cannot be read; the error is taken in ec, so nothing is thrown.
    e.programPath = fs::read_symlink("/proc/self/exe", ec).string();
    e.programHasRawio = [](const std::string& path) {
        cap_t caps = ::cap_get_file(path.c_str());
        // cap_get_file() also gives null for a file that has no capabilities at all, the usual
        // case for a program nobody has run setcap on.
        if (!caps) return false;
        cap_flag_value_t permitted = CAP_CLEAR;
        ::cap_get_flag(caps, CAP_SYS_RAWIO, CAP_PERMITTED, &permitted);
        ::cap_free(caps);
        return permitted == CAP_SET;
    };
    e.ownPid = ::getpid();
    return e;
}

// Findings that only inform do not count, even when they carry a command.
int PortReport::problemCount() const {
    int count = 0;
    for (const PortEntry& e : entries)
        for (const PortFinding& f : e.findings) count += f.problem ? 1 : 0;
    for (const PortFinding& f : system) count += f.problem ? 1 : 0;
    return count;
}

PortReport checkPorts(const BackendOptions& options, const PortCheckEnvironment& environment) {
    Context c(options, environment);
    // Both have to be known before the ports are examined: checkUsbNeighbours() and
    // claimedAdapters() read the results.
    c.modemManagerRunning = processRunning(c, "ModemManager");
    loadBrltty(c);

    PortReport report;
    report.modemManagerRunning = c.modemManagerRunning;
    std::map<std::string, int> byDevice;
    // The COM ports go first, so that a USB device which one of them names is listed under that
    // port and is not added a second time below.
    for (int port = 1; port <= PortDevices::kPortCount; ++port)
        addEntry(c, report.entries, byDevice, options.devices.devicePath(port), port);
    std::vector<std::string> others;
    for (const std::string& name : c.root.list("/dev"))
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            others.push_back("/dev/" + name);
    // These links mostly lead to devices found above, and addEntry() drops those. What stays is a
    // device whose name has neither of the two prefixes.
    for (const std::string& id : c.root.list("/dev/serial/by-id"))
        others.push_back(c.root.resolve("/dev/serial/by-id/" + id));
    for (const std::string& path : others) addEntry(c, report.entries, byDevice, path, 0);
    // A second pass, once all devices are listed. A link is added to the entry of the device it
    // leads to; when two COM ports share that device, only the first of them gets it.
    for (const std::string& id : c.root.list("/dev/serial/by-id")) {
        const std::string alias = "/dev/serial/by-id/" + id;
        const auto it = byDevice.find(c.root.resolve(alias));
        if (it != byDevice.end()) report.entries[it->second].aliases.push_back(alias);
    }

    // These pointers into report.entries hold only while the vector does not grow, so nothing may
    // be added to it until examine() has run for each of them.
    std::vector<PortEntry*> present;
    for (PortEntry& e : report.entries)
        if (e.present) present.push_back(&e);
    const int unreadable = findHolders(c, present);
    for (PortEntry* e : present) examine(c, *e);
    std::vector<PortEntry> claimed;
    // Needs the finished list of ports to tell which adapters have a serial device. The results
    // are gathered apart and appended now that the pointers above are no longer used.
    claimedAdapters(c, report.entries, claimed);
    for (PortEntry& e : claimed) report.entries.push_back(std::move(e));

    report.system.push_back({false,
                             "ModemManager",
                             c.modemManagerRunning ? translate("PortCheck", "запущен")
                                                   : translate("PortCheck", "не запущен"),
                             {}});
    report.system.push_back({false,
                             "brltty",
                             c.brlttyInstalled ? translate("PortCheck", "установлен")
                                               : translate("PortCheck", "не установлен"),
                             {}});
    // The advice is to run the check as root, so root is not given it.
    if (unreadable > 0 && environment.user.uid != 0)
        report.system.push_back(
            {false, translate("PortCheck", "Процессы"),
             withArguments(translate("PortCheck",
                                     "не все процессы удалось проверить (%1 чужих); полная "
                                     "проверка — от имени администратора"),
                           {std::to_string(unreadable)}),
             "sudo kvillar ports"});
    checkDirectIo(c, report);
    chooseBackend(c, report);
    return report;
}

// Sets the report out as plain text: each port under its heading, then the system, then the number
// of problems. Findings keep the order in which the checks added them.
std::string portReportText(const PortReport& report) {
    std::string text = translate("PortCheck", "Проверка последовательных портов") + "\n";
    auto findings = [&text](const std::vector<PortFinding>& list) {
        for (const PortFinding& f : list) {
            text += "  " + f.topic + ": " + f.text + "\n";
            // The same field is introduced as a fix for a problem and as a mere command otherwise,
            // for instance the advice to run the check again as root.
            if (!f.fix.empty())
                text += "    " +
                        withArguments(f.problem ? translate("PortCheck", "Исправить: %1")
                                                : translate("PortCheck", "Команда: %1"),
                                      {f.fix}) +
                        "\n";
        }
    };
    for (const PortEntry& e : report.entries) {
        text += "\n" + e.heading + "\n";
        for (const std::string& alias : e.aliases)
            text += "  " + withArguments(translate("PortCheck", "Также: %1"), {alias}) + "\n";
        findings(e.findings);
    }
    text += "\n" + translate("PortCheck", "Система") + "\n";
    findings(report.system);
    const int problems = report.problemCount();
    text += "\n" +
            (problems == 0 ? translate("PortCheck", "Проблем не найдено.")
                           : withArguments(translate("PortCheck", "Найдено проблем: %1."),
                                           {std::to_string(problems)})) +
            "\n";
    return text;
}

}  // namespace kv
