#include "ImageCheck.h"

#include "WriteFile.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace kivee {

namespace {

// A write-only device that compares what it is given with the file's bytes:
// the new image at offset j is matched against the old bytes at j (for the
// common start) and at j + (old size - new size) (for the common end).
class TCompareDevice : public QIODevice {
public:
    TCompareDevice(const uchar *old, qint64 oldSize, qint64 newSize)
        : m_old(old), m_oldSize(oldSize), m_shift(oldSize - newSize)
    {
        open(QIODevice::WriteOnly);
    }

    qint64 Prefix() const { return m_prefix; }
    // Bytes of the new image after its last mismatch against the old end.
    qint64 Suffix(qint64 newSize) const { return newSize - m_lastEndMismatch - 1; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        for (qint64 i = 0; i < len; ++i, ++m_pos) {
            const uchar b = uchar(data[i]);
            if (m_prefixOpen && (m_pos >= m_oldSize || m_old[m_pos] != b))
                m_prefixOpen = false;
            if (m_prefixOpen)
                ++m_prefix;
            const qint64 at = m_pos + m_shift;
            if (at < 0 || at >= m_oldSize || m_old[at] != b)
                m_lastEndMismatch = m_pos;
        }
        return len;
    }

private:
    const uchar *m_old;
    qint64 m_oldSize;
    qint64 m_shift;
    qint64 m_pos = 0;
    qint64 m_prefix = 0;
    bool m_prefixOpen = true;
    qint64 m_lastEndMismatch = -1;
};

std::optional<TImageDifference> Compare(const QString &path, const TKIVArr &tree)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Mapped where the system can (nothing is copied); read otherwise.
    QByteArray readBytes;
    const qint64 mappedSize = file.size();
    const uchar *old = mappedSize > 0 ? file.map(0, mappedSize) : nullptr;
    qint64 oldSize = mappedSize;
    if (!old) {
        readBytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        old = reinterpret_cast<const uchar *>(readBytes.constData());
        oldSize = readBytes.size();
    }

    TImage image(tree);
    TCompareDevice compare(old, oldSize, image.Size());
    if (!image.WriteTo(compare))
        return std::nullopt;

    // Bytes kept: the common start, and the common end where it does not
    // overlap the start in either image.
    const qint64 newSize = image.Size();
    const qint64 prefix = compare.Prefix();
    const qint64 suffix = std::min({compare.Suffix(newSize), oldSize - prefix, newSize - prefix});
    TImageDifference diff;
    diff.FileSize = oldSize;
    diff.ChangedBytes = (oldSize == newSize && prefix == oldSize) ? 0 : std::max<qint64>(oldSize - prefix - suffix, 0);
    // An image that only grows keeps every old byte, yet is not the same file.
    if (diff.ChangedBytes == 0 && newSize != oldSize)
        diff.ChangedBytes = std::max<qint64>(newSize - oldSize, 1);
    return diff;
}

}  // namespace

std::optional<TImageDifference> CompareSavedImage(const QString &path, const TKIVArr &tree)
{
    try {
        return Compare(path, tree);
    } catch (const std::bad_alloc &) {
        return std::nullopt;  // not knowing is no reason to stop the caller
    }
}

}  // namespace kivee
