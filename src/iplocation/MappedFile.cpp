#include "MappedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movari {

namespace {

MappedFile::Identity identityFromStat(const struct stat& st) {
    MappedFile::Identity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    id.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// A file of our own, gone once closed, holding a copy of what the source
// reads now. Beside the source when its folder allows, so that its pages
// live in the page cache; otherwise in memory. -1 when neither is possible.
int privateCopy(int source, const QString& sourcePath, std::int64_t* copied) {
    const QByteArray folder = QFile::encodeName(QFileInfo(sourcePath).absolutePath());
    int copy = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0)
        copy = ::memfd_create("movari-ip-database", MFD_CLOEXEC);
    if (copy < 0)
        return -1;
    // read() past a shrunk end gives 0, where a mapping would fault: the copy
    // is whatever the source holds while it is read.
    char buffer[1 << 16];
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(copy);
            return -1;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(copy, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ::close(copy);
                return -1;
            }
            done += w;
        }
        total += n;
    }
    *copied = total;
    return copy;
}

} // namespace

std::optional<MappedFile::Identity> MappedFile::identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identityFromStat(st);
}

std::shared_ptr<const MappedFile> MappedFile::open(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // The identity comes from the descriptor that is mapped, so a file swapped
    // between the check and the open is noticed on the next check.
    std::shared_ptr<MappedFile> file(new MappedFile);
    file->m_identity = identityFromStat(st);
    // The mapping is of a private copy: the file itself may be rewritten in
    // place (an agent or an updater copying a new database over it), and a
    // read of a mapped page past its new end would end the process (SIGBUS).
    std::int64_t size = 0;
    const int copy = privateCopy(fd, path, &size);
    ::close(fd);
    if (copy < 0)
        return nullptr;
    if (size > 0) {
        void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, copy, 0);
        if (p == MAP_FAILED) {
            ::close(copy);
            return nullptr;
        }
        file->m_data = static_cast<const std::uint8_t*>(p);
        file->m_size = size;
    }
    ::close(copy);
    return file;
}

MappedFile::~MappedFile() {
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), size_t(m_size));
}

} // namespace movari
