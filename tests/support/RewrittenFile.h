#pragma once

// Another program writing a file in place while we read it (a sync client,
// rsync --inplace, a network share): a thread that writes versions of the
// file's bytes over it, one after another, until it is stopped or has
// written its share.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace sv::test {

// The same binary property list with the first two entries of every
// dictionary swapped, keys and values alike: it reads as the same values,
// but every dictionary's list of key references differs from the original.
inline QByteArray withDictionaryEntriesSwapped(QByteArray plist)
{
    auto big = [&](qsizetype at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(plist[at + i]);
        return v;
    };
    const qsizetype trailer = plist.size() - 32;
    const int offsetSize = quint8(plist[trailer + 6]), refSize = quint8(plist[trailer + 7]);
    const quint64 count = big(trailer + 8, 8), table = big(trailer + 24, 8);
    for (quint64 i = 0; i < count; ++i) {
        qsizetype at = qsizetype(big(qsizetype(table + i * quint64(offsetSize)), offsetSize));
        const quint8 marker = quint8(plist[at++]);
        if (marker >> 4 != 0xd)
            continue;
        quint64 entries = marker & 0x0f;
        if (entries == 0x0f) {
            const int n = 1 << (quint8(plist[at++]) & 0x0f);
            entries = big(at, n);
            at += n;
        }
        if (entries < 2)
            continue;
        const qsizetype values = at + qsizetype(entries) * refSize;
        for (const qsizetype refs : {at, values}) {
            QByteArray first = plist.mid(refs, refSize);
            plist.replace(refs, refSize, plist.mid(refs + refSize, refSize));
            plist.replace(refs + refSize, refSize, first);
        }
    }
    return plist;
}

// A few copies of bytes with random bytes changed, the same every run.
inline QList<QByteArray> withBytesFlipped(const QByteArray& bytes, int copies, int flips, unsigned seed)
{
    std::mt19937 random(seed);
    QList<QByteArray> result;
    for (int c = 0; c < copies; ++c) {
        QByteArray copy = bytes;
        for (int f = 0; f < flips; ++f)
            copy[qsizetype(random() % quint32(copy.size()))] ^= char(1 + random() % 255);
        result.append(copy);
    }
    return result;
}

// What a RewrittenFile of bytes writes: bytes first, then, over and over,
// the same values with every dictionary's entries swapped, and now and then
// random bytes changed.
inline QList<QByteArray> rewritesOf(const QByteArray& bytes, unsigned seed)
{
    const QByteArray swapped = withDictionaryEntriesSwapped(bytes);
    QList<QByteArray> versions{bytes};
    for (const QByteArray& flipped : withBytesFlipped(bytes, 4, 8, seed))
        versions << swapped << bytes << swapped << bytes << flipped << bytes;
    return versions;
}

class RewrittenFile {
public:
    // Puts versions[0] in place, dated long ago, so that any later write
    // shows in the file's modification time however coarse its clock.
    RewrittenFile(const QString& path, QList<QByteArray> versions) : m_path(path), m_versions(std::move(versions))
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_versions.front());
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC), QFileDevice::FileModificationTime);
    }
    ~RewrittenFile() { stop(); }

    // Writes the versions after the first in turn, at most writes of them,
    // on a thread of its own; returns once the first is written.
    void start(int writes)
    {
        m_thread = std::thread([this, writes] {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
            for (int w = 0; fd >= 0 && w < writes && !m_stop.load(); ++w) {
                const QByteArray& version = m_versions[1 + w % (m_versions.size() - 1)];
                if (::pwrite(fd, version.constData(), size_t(version.size()), 0) != version.size())
                    break;
                m_started.store(true);
            }
            m_started.store(true);
            if (fd >= 0)
                ::close(fd);
        });
        while (!m_started.load())
            std::this_thread::yield();
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QString m_path;
    QList<QByteArray> m_versions;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_started{false};
};

} // namespace sv::test
