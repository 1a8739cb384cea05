/*
 * Runs the port check against a machine made of plain files in a temporary folder instead of the
 * real devices. SetUp lays down two UARTs, the accounts, and an environment that supplies the
 * user, the capability answer and the serial query. A test then changes the tree, options or
 * environment and calls check(), which looks at everything afresh, so one test can run many cases
 * in a row. Results are looked up by entry heading and finding topic, and those strings must match
 * the program's output exactly.
 */
#include <gtest/gtest.h>

#include <linux/serial.h>
#include <unistd.h>

#include <algorithm>

#include "portcheck/engine/port_check.h"
#include "portcheck/engine/system_root.h"
#include "portcheck/engine/system_tree.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

constexpr uid_t kUser = 4242;  // nobody who owns the tree's files

// A machine as files: COM1 the console, COM2 a 16550A, judged for user "ivan".
struct PortCheckTest : ::testing::Test {
    // Must stay above the tree, which takes its root path from it during construction.
    test::TempTree temp;
    SystemTree tree{temp.root().string()};
    // Shared with the environment, so a test can fill in answers beforehand and afterwards read
    // which paths were asked.
    std::shared_ptr<TableSerialInfoQuery> query = std::make_shared<TableSerialInfoQuery>();
    PortCheckEnvironment environment;
    BackendOptions options;
    bool rawio = false;

    void SetUp() override {
        tree.console("ttyS0 tty0");
        tree.uart("ttyS0", 0x3F8, 4, 4);
        tree.uart("ttyS1", 0x2F8, 4, 3);
        accounts("ivan");
        environment.root = temp.root().string();
        // Group 100 matches the user's passwd line. The second session group is the one named
        // dialout below, so by default the user may open group-accessible ports.
        environment.user = {kUser, 100, {100, ::getegid()}};
        environment.serialInfo = query;
        environment.programPath = "/usr/bin/kvillar";
        // Reads the member at call time, so a test can flip rawio between two checks without
        // rebuilding the environment.
        environment.programHasRawio = [this](const std::string&) { return rawio; };
        // A process with this PID in the tree counts as the program itself and is left out of the
        // holders of a port.
        environment.ownPid = 99;
    }
    // The tree's files belong to the group of whoever runs the test: call it dialout.
    void accounts(const std::string& dialoutMembers) {
        // Using the test process's own group avoids changing file ownership, which could need
        // root. Only the member list varies: it says who belongs to the group, while sessionGroups
        // says who has it in this login.
        tree.accounts(
            {"root:x:0:0::/root:/bin/sh", "ivan:x:" + std::to_string(kUser) + ":100::/:/"},
            {"dialout:x:" + std::to_string(::getegid()) + ":" + dialoutMembers, "users:x:100:"});
    }
    PortReport check() { return checkPorts(options, environment); }

    // The reference points into the report, so the report must outlive it. A missing heading
    // throws, which ends the test with the heading named instead of going on with a wrong entry.
    static const PortEntry& entry(const PortReport& r, const std::string& heading) {
        const auto it = std::find_if(r.entries.begin(), r.entries.end(),
                                     [&](const PortEntry& e) { return e.heading == heading; });
        if (it == r.entries.end()) throw std::runtime_error("no entry " + heading);
        return *it;
    }
    // Gives the first match or null. Where a topic can occur several times, as with two holders of
    // one port, the tests loop over the findings themselves.
    static const PortFinding* finding(const std::vector<PortFinding>& list,
                                      const std::string& topic) {
        for (const PortFinding& f : list)
            if (f.topic == topic) return &f;
        return nullptr;
    }
    // The placeholder makes a missing finding show up as a readable mismatch instead of a null
    // dereference.
    static std::string text(const std::vector<PortFinding>& list, const std::string& topic) {
        const PortFinding* f = finding(list, topic);
        return f ? f->text : "(none)";
    }
    // The placeholder also keeps a missing finding apart from one that is there but offers no fix.
    static std::string fix(const std::vector<PortFinding>& list, const std::string& topic) {
        const PortFinding* f = finding(list, topic);
        return f ? f->fix : "(none)";
    }
};

}  // namespace

TEST_F(PortCheckTest, SaysWhatEachDeviceIsWithoutOpeningTheConsole) {
    // Devices sysfs does not describe are asked with TIOCGSERIAL, unless someone has them open.
    tree.write("/dev/ttyMXC0", "");
    tree.write("/dev/ttyMXC1", "");
    // This holder is what keeps the check from asking ttyMXC1. Its answer is still in the table
    // below, so a wrongly sent query would show up as "UART 16550A" instead of the plain device
    // text.
    tree.process(500, "picocom", kUser, {"/dev/ttyMXC1"});
    options.devices.setDevicePath(2, "/dev/ttyMXC0");
    options.devices.setDevicePath(3, "/dev/ttyMXC1");
    query->answers[tree.path("/dev/ttyMXC0")] = {PORT_16750, 0x2F8, 3, 115200};
    query->answers[tree.path("/dev/ttyMXC1")] = {PORT_16550A, 0x3E8, 4, 115200};
    tree.usbAdapter({"ttyUSB0", "1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A5", "ftdi_sio",
                     "188:0", "usb-FTDI_FT232R_USB_UART_A5-if00-port0"});
    // The product id is given as 43 and must be printed padded to four digits, 0043. With no COM
    // number assigned, this adapter is headed by its bare device path.
    tree.usbAdapter({"ttyACM0", "1-3", "2341", "43", "Arduino", "Uno", "", "cdc_acm", "166:0", ""});
    // COM4 is named by its by-id link. The check has to follow it to ttyUSB0 and merge the two, or
    // the adapter would be listed twice.
    options.devices.setDevicePath(4, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0");

    const PortReport r = check();
    const struct {
        std::string heading;
        std::string device;
    } cases[] = {
        {"COM1 — /dev/ttyS0", "UART 16550A, порт ввода-вывода 0x3F8, IRQ 4"},   // from sysfs
        {"COM2 — /dev/ttyMXC0", "UART 16750, порт ввода-вывода 0x2F8, IRQ 3"},  // TIOCGSERIAL
        {"COM3 — /dev/ttyMXC1", "последовательное устройство"},                 // held open
        {"COM4 — /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0 (/dev/ttyUSB0)",
         "USB-адаптер «FTDI FT232R USB UART» (0403:6001), серийный номер A5, драйвер ftdi_sio"},
        {"/dev/ttyACM0", "USB-адаптер «Arduino Uno» (2341:0043), драйвер cdc_acm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(entry(r, c.heading).findings, "Устройство"), c.device);
    // The five are COM1 to COM4 and ttyACM0. ttyS1 has no entry of its own, since COM2 was pointed
    // elsewhere above.
    ASSERT_EQ(r.entries.size(), 5u) << portReportText(r);  // ttyUSB0 once, as COM4

    const PortEntry& com4 = entry(r, cases[3].heading);
    EXPECT_EQ(com4.device, "/dev/ttyUSB0");
    EXPECT_EQ(com4.aliases,
              std::vector<std::string>{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0"});
    EXPECT_TRUE(entry(r, cases[0].heading).console);
    EXPECT_EQ(text(entry(r, cases[0].heading).findings, "Консоль"),
              "это системная консоль: программа с этим портом не работает");

    // Neither the console, nor what sysfs describes, nor a device in use was opened.
    EXPECT_EQ(query->asked, std::vector<std::string>{tree.path("/dev/ttyMXC0")});
}

TEST_F(PortCheckTest, LinksNeverLeadOutOfTheTree) {
    // An absolute link target is taken inside the root...
    tree.link("/dev/serial/by-id/usb-x", "/dev/ttyS1");
    // The result is a path as seen inside the tree, without the temporary folder in front, just as
    // a user of that machine would write it.
    EXPECT_EQ(SystemRoot(temp.root().string()).resolve("/dev/serial/by-id/usb-x"), "/dev/ttyS1");
    // ...and a device that the system itself would find outside (through a folder link) is never
    // asked about.
    tree.link("/dev/outside", "/dev");
    // Inside the tree this name leads to /dev/null. The operating system, given the full path,
    // would follow the absolute folder link to the real /dev, so querying it would reach a device
    // of the host.
    options.devices.setDevicePath(3, "/dev/outside/null");
    const PortReport r = check();
    EXPECT_TRUE(entry(r, "COM3 — /dev/outside/null").present);
    EXPECT_TRUE(query->asked.empty());
    // Device names in the report must be those of the examined machine, so the temporary root may
    // not leak into them.
    for (const PortEntry& e : r.entries)
        EXPECT_EQ(e.device.find(temp.root().string()), std::string::npos) << e.device;
}

TEST_F(PortCheckTest, SaysWhyTheUserMayNotOpenAPortAndWhatFixesIt) {
    const std::string com2 = "COM2 — /dev/ttyS1";
    const struct {
        const char* what;
        mode_t mode;
        std::string members;
        // The groups the login session really holds, which decide access. They can lag behind the
        // group file: a newly added member gets "newgrp" as the fix, not "usermod".
        std::vector<gid_t> session;
        bool mayOpen;
        std::string verdict;  // the start of the text
        std::string fix;
    } cases[] = {
        {"in the group, this session",
         0660,
         "ivan",
         {100, ::getegid()},
         true,
         "есть (через группу dialout)",
         ""},
        {"open to everyone", 0666, "", {100}, true, "есть", ""},
        {"member, not yet in this session",
         0660,
         "lena,ivan",
         {100},
         false,
         "нет: пользователь ivan состоит в группе dialout, но не в этом сеансе входа",
         "newgrp dialout"},
        {"not a member",
         0660,
         "lena",
         {100},
         false,
         "нет: устройство открыто группе dialout",
         "sudo usermod -aG dialout ivan"},
        {"the owner's only",
         0600,
         "ivan",
         {100, ::getegid()},
         false,
         "нет: права 0600",
         "sudo chmod a+rw /dev/ttyS1"},
    };
    // Each round overwrites the members, the mode and the session groups together, so no case
    // depends on the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        accounts(c.members);
        tree.nodeMode("/dev/ttyS1", c.mode);
        environment.user.sessionGroups = c.session;
        const PortReport r = check();
        const PortEntry& e = entry(r, com2);
        EXPECT_EQ(e.mayOpen, c.mayOpen);
        // A search for the verdict that may match only at position 0 is a prefix test, so the
        // wording after the verdict is free to vary. The failure message prints the full text.
        EXPECT_EQ(text(e.findings, "Доступ").rfind(c.verdict, 0), 0u) << text(e.findings, "Доступ");
        EXPECT_EQ(fix(e.findings, "Доступ"), c.fix);
        // COM1 is the console and cannot be used, so COM2 alone decides whether the automatic
        // choice is the driver or the simulation.
        EXPECT_EQ(finding(e.findings, "Доступ")->problem, !c.mayOpen);
        // Without a usable COM port, auto falls back to the simulation.
        EXPECT_EQ(r.autoBackend, c.mayOpen ? BackendKind::Driver : BackendKind::Simulated);
    }
    // The node still has mode 0600 from the last case, so access here comes from uid 0 alone and
    // not from the group.
    environment.user.uid = 0;
    EXPECT_EQ(text(entry(check(), com2).findings, "Доступ"), "есть (администратор)");
}

TEST_F(PortCheckTest, NamesWhoHoldsAPortAndHowToFreeIt) {
    for (const char* name : {"ttyS2", "ttyS3"}) tree.uart(name, 0x3E8, 4, 4);
    tree.process(99, "kvillar", kUser, {"/dev/ttyS3"});  // this process
    // One process holds two ports and is judged separately for each: on the console it is
    // expected, while on ttyS2 it blocks the port and its getty service has to be disabled.
    tree.process(610, "agetty", 0, {"/dev/ttyS0", "/dev/ttyS2"});
    // A service is stopped through systemctl, not killed by PID. Its open /dev/null must not
    // matter.
    tree.process(700, "ModemManager", 0, {"/dev/null", "/dev/ttyS1"});
    tree.process(800, "minicom", kUser, {"/dev/ttyS3"});
    // Same port, different owner: the user can kill his own process 800, but 801 belongs to root
    // and needs sudo.
    tree.process(801, "screen", 0, {"/dev/ttyS3"});

    const PortReport r = check();
    EXPECT_EQ(text(entry(r, "COM1 — /dev/ttyS0").findings, "Открыт"),
              "agetty (PID 610, пользователь root)");  // the console's own, not a problem
    EXPECT_FALSE(finding(entry(r, "COM1 — /dev/ttyS0").findings, "Открыт")->problem);
    EXPECT_EQ(fix(entry(r, "COM2 — /dev/ttyS1").findings, "Открыт"),
              "sudo systemctl stop ModemManager");
    EXPECT_EQ(fix(entry(r, "COM3 — /dev/ttyS2").findings, "Открыт"),
              "sudo systemctl disable --now serial-getty@ttyS2.service");
    const PortEntry& com4 = entry(r, "COM4 — /dev/ttyS3");
    ASSERT_EQ(com4.holders.size(), 2u);  // not this process
    // Collected by hand because fix() would return only the first holder's command. The comparison
    // also pins the order, 800 before 801.
    std::vector<std::string> fixes;
    for (const PortFinding& f : com4.findings)
        if (f.topic == "Открыт") fixes.push_back(f.fix);
    EXPECT_EQ(fixes, (std::vector<std::string>{"kill 800", "sudo kill 801"}));
    EXPECT_TRUE(r.modemManagerRunning);
}

TEST_F(PortCheckTest, KeepsModemManagerAndBrlttyOffTheAdapters) {
    tree.usbAdapter({"ttyUSB0", "1-1", "0403", "6001", "FTDI", "", "", "ftdi_sio", "188:0", ""});
    tree.usbAdapter({"ttyUSB1", "1-2", "10c4", "ea60", "", "CP2102", "", "cp210x", "188:1", ""});
    // An adapter without a tty name: it is on the USB bus but has no serial device. It must still
    // get an entry, headed by its ids.
    tree.usbAdapter({"", "1-4", "1a86", "7523", "", "USB Serial", "", "ch341", "", ""});
    // Keyed by device number, so it covers ttyUSB1 (188:1) and leaves ttyUSB0 (188:0) open to
    // ModemManager.
    tree.udevProperty("188:1", "ID_MM_DEVICE_IGNORE=1");
    tree.process(700, "ModemManager", 0, {});
    tree.write("/usr/bin/brltty", "");
    // The two lines name an adapter in different ways, by a PRODUCT pattern and by a pair of
    // attributes. Both forms have to be recognised: the first matches 1a86:7523, the second
    // 10c4:ea60.
    tree.write("/usr/lib/udev/rules.d/85-brltty.rules",
               "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n"
               "ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", GOTO=\"brltty_usb_run\"\n");

    PortReport r = check();
    // This reference and the two below point into r, so they must not be used once r is assigned
    // again near the end.
    const PortEntry& ftdi = entry(r, "/dev/ttyUSB0");
    EXPECT_TRUE(finding(ftdi.findings, "ModemManager")->problem);
    // The rule carries this adapter's own ids, so it leaves other devices alone. The file is
    // written by tee under sudo, because a shell redirection would run with the user's rights.
    EXPECT_EQ(fix(ftdi.findings, "ModemManager"),
              "echo 'ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
              "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
              "/etc/udev/rules.d/70-kvillar-modemmanager.rules && sudo udevadm control --reload "
              "&& sudo udevadm trigger");
    // The rules file does not mention 0403:6001, so brltty is no concern for this adapter although
    // it is installed.
    EXPECT_EQ(finding(ftdi.findings, "brltty"), nullptr);

    const PortEntry& cp2102 = entry(r, "/dev/ttyUSB1");
    EXPECT_FALSE(finding(cp2102.findings, "ModemManager")->problem);
    EXPECT_EQ(fix(cp2102.findings, "brltty"), "sudo apt remove brltty");

    const PortEntry& taken = entry(r, "USB-адаптер 1a86:7523 без последовательного устройства");
    EXPECT_TRUE(finding(taken.findings, "brltty")->problem);
    EXPECT_EQ(fix(taken.findings, "brltty"), "sudo apt remove brltty");
    EXPECT_EQ(text(r.system, "ModemManager"), "запущен");
    EXPECT_EQ(text(r.system, "brltty"), "установлен");

    // Neither running nor installed: nothing to say about the adapters.
    std::filesystem::remove_all(tree.path("/proc"));
    // The rules file stays behind on purpose of the check: without the program itself, leftover
    // rules must give no findings.
    std::filesystem::remove(tree.path("/usr/bin/brltty"));
    r = check();
    for (const PortEntry& e : r.entries) {
        EXPECT_EQ(finding(e.findings, "ModemManager"), nullptr) << e.heading;
        EXPECT_EQ(finding(e.findings, "brltty"), nullptr) << e.heading;
    }
    // The system section still states that the service is not running, even though the adapters no
    // longer mention it.
    EXPECT_EQ(text(r.system, "ModemManager"), "не запущен");
}

TEST_F(PortCheckTest, SaysWhetherDirectPortAccessIsPossible) {
    const struct {
        const char* what;
        // The kernel lists all modes and puts the active one in brackets, so "[none] integrity"
        // means not locked. A null pointer stands for a system without the file.
        const char* lockdown;
        uid_t uid;
        bool rawio;
        bool possible;
        std::string fix;
    } cases[] = {
        {"no capability", "[none] integrity", kUser, false, false,
         "sudo setcap cap_sys_rawio+ep /usr/bin/kvillar"},
        {"capability", "[none] integrity", kUser, true, true, ""},
        {"root", nullptr, 0, false, true, ""},
        {"locked down", "none [integrity] confidentiality", 0, false, false,
         "sudo mokutil --disable-validation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file outlives a round, so the case without one has to delete what the previous case
        // wrote. Removing a file that does not exist is no error.
        if (c.lockdown)
            tree.lockdown(c.lockdown);
        else
            std::filesystem::remove(tree.path("/sys/kernel/security/lockdown"));
        // Root passes without the capability, but lockdown overrides even root, as the last case
        // shows.
        environment.user.uid = c.uid;
        rawio = c.rawio;
        const PortReport r = check();
        EXPECT_EQ(r.directPossible, c.possible);
        // Joining the fixes of all findings on this topic catches an extra one as well, which
        // looking at the first finding would miss.
        std::string fixes;
        for (const PortFinding& f : r.system)
            if (f.topic == "Прямой доступ") fixes += f.fix;
        EXPECT_EQ(fixes, c.fix);
    }
    // Missing the capability is a problem only when direct access was asked for.
    tree.lockdown("[none]");
    environment.user.uid = kUser;
    rawio = false;
    // The same machine gives no problem under the automatic choice and one problem when direct is
    // demanded, so the count depends on the options too.
    EXPECT_EQ(check().problemCount(), 0);
    options.backend = BackendKind::Direct;
    EXPECT_EQ(check().problemCount(), 1);
    EXPECT_EQ(text(check().system, "Выбор direct"),
              "прямой доступ невозможен: --backend direct завершится ошибкой");
}

// Root is no answer: the kernel may refuse everyone, and what it says is read from its files
// (never by asking for the ports).
TEST_F(PortCheckTest, TellsAKernelThatRefusesRootFromItsOwnFiles) {
    using At = SystemTree::ConfigAt;
    const std::string x86 = "CONFIG_X86_64=y\nCONFIG_X86=y\n";
    // Kernel configuration files record a disabled option as this comment line. That differs from
    // the option being absent, which means a kernel where ioperm cannot be switched off.
    const std::string without = x86 + "# CONFIG_X86_IOPL_IOPERM is not set\n";
    const std::string with = x86 + "CONFIG_X86_IOPL_IOPERM=y\n";
    const std::string noIoperm = "невозможен: ядро собрано без ioperm";
    const std::string bounded = "невозможен: право cap_sys_rawio закрыто для всех процессов";
    const struct {
        const char* what;
        std::string config;
        At at;
        const char* boundingSet;  // nullptr: not known
        const char* cmdline;
        bool possible;
        std::string says;  // the start of the direct access finding
        int problems;      // without direct asked for; one more with it, where not possible
    } cases[] = {
        {"built without ioperm, in /boot", without, At::Boot, nullptr, "", false, noIoperm, 0},
        {"built without ioperm, in /proc/config.gz", without, At::Proc, nullptr, "", false,
         noIoperm, 0},
        {"built with ioperm", with, At::Proc, "000001ffffffffff", "", true,
         "программа запущена администратором (root)", 0},
        {"a kernel older than the option", x86, At::Boot, nullptr, "", true,
         "программа запущена администратором (root)", 0},
        {"a container's bounding set without cap_sys_rawio", with, At::Boot, "000001fffffdffff", "",
         false, bounded, 0},
        // Secure Boot's lockdown has its fix, and is always told as a problem.
        {"locked down on the command line", with, At::Boot, nullptr,
         "quiet lockdown=confidentiality", false,
         "невозможен: ядро в режиме блокировки (lockdown: confidentiality)", 1},
    };
    std::filesystem::remove(tree.path("/sys/kernel/security/lockdown"));  // no securityfs
    // As root the missing capability is ruled out as a cause, so each refusal below must come from
    // the kernel files.
    environment.user.uid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are wiped before the new files are written. Otherwise a configuration or
        // bounding set from an earlier case could decide this one.
        std::filesystem::remove_all(tree.path("/boot"));
        std::filesystem::remove_all(tree.path("/proc"));
        tree.kernelConfig("6.1.0-test", c.config, c.at);
        // The set is a hexadecimal mask with one bit per capability. cap_sys_rawio is number 17,
        // or 0x20000, and that is the bit missing from 000001fffffdffff.
        if (c.boundingSet) tree.boundingSet(c.boundingSet);
        // With no lockdown file in the tree, the command line is the only place that tells of
        // lockdown.
        tree.write("/proc/cmdline", std::string(c.cmdline) + "\n");
        for (BackendKind asked : {BackendKind::Automatic, BackendKind::Direct}) {
            options.backend = asked;
            const PortReport r = check();
            EXPECT_EQ(r.directPossible, c.possible);
            const std::string says = text(r.system, "Прямой доступ");
            EXPECT_EQ(says.rfind(c.says, 0), 0u) << says;
            // A refusal counts as a problem once direct is asked for.
            const bool refusedAsked = asked == BackendKind::Direct && !c.possible;
            // Asking for direct adds a problem only where none was counted: a kernel without
            // ioperm goes from 0 to 1, while lockdown stays at 1 and is not counted twice.
            EXPECT_EQ(r.problemCount(), c.problems + (refusedAsked && c.problems == 0 ? 1 : 0))
                << portReportText(r);
        }
    }
}

TEST_F(PortCheckTest, TheSampleSystemShowsEveryKindOfProblem) {
    test::TempTree sample;
    // The sample gets a folder of its own and default options, so the fixture's machine and
    // settings play no part here.
    const PortReport r = checkPorts(
        BackendOptions{},
        writeSampleSystem(sample.root().string(), std::make_shared<TableSerialInfoQuery>()));
    const std::string report = portReportText(r);
    // Line breaks inside the expected strings pin where a line ends. The setcap command stands
    // under a different label from the mokutil fix, since a missing capability is no problem
    // unless direct is asked for. The final total covers the whole sample, so adding a faulty
    // device to it changes the number.
    for (const char* expected :
         {"COM1 — /dev/ttyS0\n", "  Консоль: это системная консоль",
          "    Исправить: newgrp dialout\n",
          "  Также: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n",
          "  Открыт: ModemManager (PID 734, пользователь root)",
          "USB-адаптер 1a86:7523 без последовательного устройства\n",
          "    Исправить: sudo mokutil --disable-validation\n",
          "    Команда: sudo setcap cap_sys_rawio+ep /usr/bin/kvillar\n", "  Выбор auto: симуляция",
          "\nНайдено проблем: 6.\n"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
}
