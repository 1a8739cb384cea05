/*
 * Maps system paths onto a tree under a root prefix and reads files, folders and links there.
 * Callers pass and receive paths without the prefix, and rooted adds it just before each file
 * system access. Links are followed by hand, one linkTarget at a time, so that an absolute target
 * also stays under the root. Failures come back as empty results, not as errors.
 */
#include "portcheck/engine/system_root.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// Trailing slashes go, so "/tmp/t/" becomes "/tmp/t" and "/" becomes "", which means no prefix.
SystemRoot::SystemRoot(std::string root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

std::string SystemRoot::rooted(const std::string& path) const {
    if (root_.empty()) return path;
    return root_ + (path.empty() || path.front() != '/' ? "/" : "") + path;
}

bool SystemRoot::exists(const std::string& path) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(rooted(path), ec));
}

std::optional<std::string> SystemRoot::readTrimmed(const std::string& path) const {
    std::ifstream in(rooted(path));
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file yields an empty string, distinct from the nullopt of one that cannot be
    // opened.
    if (in.bad()) return std::nullopt;
    return trim(text.str());
}

std::vector<std::string> SystemRoot::lines(const std::string& path) const {
    std::vector<std::string> out;
    std::ifstream in(rooted(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> SystemRoot::list(const std::string& path) const {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(rooted(path), ec), end;
    for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> SystemRoot::linkTarget(const std::string& path) const {
    std::error_code ec;
    const fs::path target = fs::read_symlink(rooted(path), ec);
    // Fails for a missing path and for anything that is not a link, which is how resolve and
    // canonical know to stop following.
    if (ec) return std::nullopt;
    return target.string();
}

// Follows links of the last component only. From /dev/serial/by-id/x, the target ../../ttyUSB0 is
// joined to the link's folder and normalised to /dev/ttyUSB0.
std::string SystemRoot::resolve(const std::string& path) const {
    fs::path current = fs::path(path).lexically_normal();
    for (int i = 0; i < kMaxLinks; ++i) {
        const std::optional<std::string> target = linkTarget(current.string());
        if (!target) break;
        const fs::path next(*target);
        current = (next.is_absolute() ? next : current.parent_path() / next).lexically_normal();
    }
    return current.string();
}

std::string SystemRoot::canonical(const std::string& path) const {
    fs::path done = "/";
    std::vector<fs::path> pending;
    for (const fs::path& part : fs::path(path).lexically_normal().relative_path())
        pending.push_back(part);
    // Reversed to serve as a stack whose back is the next component.
    std::reverse(pending.begin(), pending.end());
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            // The links in done are already followed, so this is the real parent; at "/" it stays
            // "/".
            done = done.parent_path();
            continue;
        }
        const fs::path candidate = done / part;
        const std::optional<std::string> target = linkTarget(candidate.string());
        // Past the limit a link is kept as a plain name, so a link loop still ends.
        if (!target || ++links > kMaxLinks) {
            done = candidate;
            continue;
        }
        const fs::path next(*target);
        if (next.is_absolute()) done = "/";
        std::vector<fs::path> parts;
        for (const fs::path& p : next.relative_path()) parts.push_back(p);
        // Pushed last part first, so the target's parts are walked in order before the rest of the
        // path.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(*it);
    }
    return done.lexically_normal().string();
}

}  // namespace kv
