/*
 * Gives tests a home directory where writes really fail for lack of space. SetUp tries to mount a
 * 64 KiB tmpfs over the temporary home, and fillUp then returns a guard chosen by whether that
 * mount worked: either a filler file that uses up the tmpfs, or a file-size limit of 0 on the
 * process. Destroying the guard undoes it, and TearDown detaches any mount before TempHome cleans
 * up.
 */
#include "FullDiskHome.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Fills the file system with one file until a write fails; removes it at the end.
class FilledTmpfs : public FullDiskHome::Full {
public:
    explicit FilledTmpfs(QString path) : m_path(std::move(path)) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        const QByteArray chunk(4096, 'x');
        // Writes 4096-byte chunks until write returns 0 or -1, which happens once the tmpfs has no
        // room left; the return value is not checked further.
        while (fd >= 0 && ::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~FilledTmpfs() override { ::unlink(QFile::encodeName(m_path).constData()); }

private:
    QString m_path;
};

// No file of this process may grow past 0 bytes.
class FileSizeLimit : public FullDiskHome::Full {
public:
    FileSizeLimit() {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal
        // ending the test process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit none = m_old;
        none.rlim_cur = 0;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    }
    ~FileSizeLimit() override {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

void FullDiskHome::SetUp() {
    TempHome::SetUp();
    // The result decides both which guard fillUp builds and whether TearDown unmounts.
    m_mounted = ::mount("tmpfs", QFile::encodeName(dir()).constData(), "tmpfs", 0, "size=64k") == 0;
}

void FullDiskHome::TearDown() {
    if (m_mounted)
        ::umount2(QFile::encodeName(dir()).constData(), MNT_DETACH);
    TempHome::TearDown();
}

std::unique_ptr<FullDiskHome::Full> FullDiskHome::fillUp() {
    if (m_mounted)
        return std::make_unique<FilledTmpfs>(path(QStringLiteral("filler")));
    return std::make_unique<FileSizeLimit>();
}
