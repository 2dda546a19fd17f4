/*
 * Wraps POSIX calls for whole-file reads, atomic writes and path helpers. Reads loop until end of
 * file. A write goes to a temporary file in the target's folder, which is given its mode, written
 * in full, synced, closed and renamed over the target; the folder is then synced as well.
 * Interrupted calls (EINTR) are retried, and every failure path closes its descriptor.
 */
#include "platform/foundation/FileUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Sandbox.h"

namespace pf::FileUtil {

namespace {

// write() may take fewer bytes than asked, so the loop moves on by n until nothing is left.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The rename is only durable once the folder entry itself is on disk.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<Bytes> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    // Only regular files are read, so folders and devices give nothing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes out;
    // st_size only sizes the reservation. The loop reads until read() returns 0, so a file whose
    // size changes is still read to its end.
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

std::optional<std::string> readText(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    // A path ending in "/" names a folder, not a file.
    if (path.empty() || path.back() == '/') return false;
    const std::string folder = parentOf(path);
    if (!Sandbox::ensureDirectory(folder)) return false;
    // The temporary file lies in the same folder, so the rename never crosses file systems.
    // Its name is cut so that it fits the file system whenever the final name does.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    constexpr std::string_view kTempAffixes = "..XXXXXX";
    // A 255-byte name is cut to 247 bytes, and "." plus 247 plus ".XXXXXX" is 255 bytes again.
    // mkostemp replaces the six X's.
    std::string temp = join(folder, "." + name.substr(0, kMaxFileNameBytes - kTempAffixes.size()) + ".XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && writeAll(fd, bytes.data(), bytes.size()) &&
              ::fsync(fd) == 0;
    // close runs even after an earlier failure, and a failing close fails the whole write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target stays untouched.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool writeFileAtomically(const std::string& path, const Bytes& bytes, unsigned mode) {
    return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               mode);
}

bool exists(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // A file that was already missing counts as removed.
    return errno == ENOENT;
}

std::string join(std::string_view folder, std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (folder.empty()) return std::string(name);
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (name.empty()) return std::string(folder);
    std::string out(folder);
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes) return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace pf::FileUtil
