/*
 * Checks the toolkit's command line before the GUI starts, then stands between Qt and its log
 * while it does. checkToolkitArguments compares the -platform value with the keys read from plugin
 * files and throws Failure when no entry fits. ToolkitStart then swaps in a message handler for
 * its own lifetime. Qt takes a plain function as handler, so the two share their state through
 * variables at namespace scope, which allows one ToolkitStart at a time.
 */
#include "app/toolkit_options.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/backends/backend_options.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

const char* const kPlatformIid = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// The value of the last -NAME VALUE among the toolkit's options.
std::optional<std::string> toolkitValue(const std::vector<std::string>& arguments,
                                        const std::string& name) {
    // A matched name consumes the next argument, so a value that looks like an option is not read
    // as one. A name at the very end has no value and is ignored.
    std::optional<std::string> value;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name) value = arguments[++i];
    return value;
}

// Empty parts are dropped, so an unset variable adds no folder.
QStringList pathList(const QString& paths) {
    return paths.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList platformFolders(const std::vector<std::string>& arguments) {
    QStringList folders;
    if (const auto path = toolkitValue(arguments, "-platformpluginpath"))
        folders << pathList(QString::fromStdString(*path));
    folders << pathList(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"));
    // These entries are plugin roots, with the platform plugins one level down; the two sources
    // above name the plugin folder itself.
    for (const QString& path : pathList(qEnvironmentVariable("QT_PLUGIN_PATH")))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // The link gives the program's own folder without an application object, which does not exist
    // yet when the arguments are checked.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    folders << QFileInfo(program.symLinkTarget()).absolutePath() + QStringLiteral("/platforms");
    return folders;
}

// The platform Qt was asked for: -platform, else QT_QPA_PLATFORM; empty for its own default.
std::string platformAsked(const std::vector<std::string>& arguments) {
    if (const auto name = toolkitValue(arguments, "-platform")) return *name;
    return qgetenv("QT_QPA_PLATFORM").toStdString();
}

QtMessageHandler previousHandler = nullptr;
std::string startingPlatform;
bool starting = false;
// Owns its strings, because the context's pointers need not outlive the handler's call.
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<HeldMessage> held;

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt aborts once a handler returns from a fatal message, so this branch must end the process
    // itself. Messages held until then are dropped.
    if (starting && type == QtFatalMsg) {
        const std::string platform =
            startingPlatform.empty()
                ? translate("ToolkitOptions", "графическая система")
                : withArguments(translate("ToolkitOptions", "графическая платформа «%1»"),
                                {echoedValue(startingPlatform)});
        const std::string failure = withArguments(
            translate("ToolkitOptions",
                      "kvillar: Не удалось открыть окна: %1 не запустилась (нет связи с "
                      "дисплеем?). Без дисплея работают команды kvillar ports, generate и "
                      "capture; окна без дисплея: -platform offscreen.\n"),
            {platform});
        std::fputs(failure.c_str(), stderr);
        // _Exit runs no destructors or exit handlers and need not flush streams, hence the
        // explicit flush.
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (starting && category.startsWith(QStringLiteral("qt.qpa"))) {
        held.push_back({type, category, text});
        return;
    }
    if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

std::vector<std::string> platformNames(const std::vector<std::string>& arguments) {
    std::vector<std::string> names;
    for (const QString& folder : platformFolders(arguments)) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            // Matched as a prefix, since the full identifier ends in a version. A library that is
            // no Qt plugin has empty metadata and is skipped here too.
            if (!meta.value(QStringLiteral("IID")).toString().startsWith(kPlatformIid)) continue;
            const QJsonArray keys = meta.value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const auto& key : keys) {
                // Lower case on both sides makes the comparison in checkToolkitArguments ignore
                // case; a key found in several folders is listed once.
                const std::string name = key.toString().toLower().toStdString();
                if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void checkToolkitArguments(const std::vector<std::string>& arguments) {
    const auto value = toolkitValue(arguments, "-platform");
    // A platform named by the environment alone is not checked here.
    if (!value) return;
    const std::vector<std::string> known = platformNames(arguments);
    std::string list;
    for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
    // "name", "name:option=value", or a list of them with ";" that Qt tries in turn.
    bool any = false;
    std::size_t from = 0;
    // With "xcb:a=1;offscreen" (17 characters) the first entry ends at 7 and the second runs from
    // 8 to 17; from becomes 18 and the loop ends. The <= gives an empty value one pass, with an
    // empty name.
    while (from <= value->size()) {
        const std::size_t end = std::min(value->find(';', from), value->size());
        const std::string entry = value->substr(from, end - from);
        const std::string name =
            QString::fromStdString(entry.substr(0, entry.find(':'))).toLower().toStdString();
        // Without any plugin found there is nothing to tell a name by: Qt is left to judge.
        any |= !name.empty() &&
               (known.empty() || std::find(known.begin(), known.end(), name) != known.end());
        from = end + 1;
    }
    // One known name in the list is enough. An empty value, or just ";", is refused even when no
    // plugin was found.
    if (!any)
        throw Failure(
            list.empty()
                ? withArguments(translate("ToolkitOptions",
                                          "Параметр -platform ожидает имя графической платформы, "
                                          "а не «%1»"),
                                {echoedValue(*value)})
                : withArguments(translate("ToolkitOptions",
                                          "Параметр -platform ожидает имя графической платформы "
                                          "(%1), а не «%2»"),
                                {list, echoedValue(*value)}));
}

ToolkitStart::ToolkitStart(const std::vector<std::string>& toolkitArguments) {
    // The handler reads both variables, so they are set before it is installed.
    startingPlatform = platformAsked(toolkitArguments);
    starting = true;
    previousHandler = qInstallMessageHandler(onToolkitMessage);
}

ToolkitStart::~ToolkitStart() {
    // The earlier handler must be back before the replay, so that the messages reach it directly.
    starting = false;
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : std::exchange(held, {})) {
        // The context keeps just a pointer to the category, so these bytes need a name that lives
        // through the call below.
        const QByteArray category = m.category.toUtf8();
        QMessageLogContext c(nullptr, 0, nullptr, category.constData());
        qt_message_output(m.type, c, m.text);
    }
}

}  // namespace kv
