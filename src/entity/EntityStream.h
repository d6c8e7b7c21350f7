// The reader's view of a file image: read from front to back, once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "ImageFeed.h"

#include <algorithm>
#include <cstring>

namespace kivee {

// Thrown on a malformed image: the reader turns it into a failed load.
struct EReadError {};

// `n` bytes of `buffer` from `at`, sharing its allocation instead of copying.
//
// Qt has no public call for this (mid() copies; fromRawData() holds no
// reference), so the slice is built from the buffer's own QArrayData: it takes
// a reference, as a copy of the whole array would, so the bytes live while any
// slice does, and it detaches on its first change. This leans on Qt 6's
// QArrayDataPointer (header, data, size); the reader's tests would show a
// change there. Like fromRawData(), a slice is not followed by a zero byte.
// `buffer` must hold an allocation (not be empty or raw data).
inline QByteArray SharedSlice(QByteArray &buffer, qsizetype at, qsizetype n)
{
    QByteArray::DataPointer &d = buffer.data_ptr();
    d.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(d.d_ptr(), d.data() + at, n));
}

// Slices of one buffer as SharedSlice makes them, but with the buffer's
// references taken a batch at a time: one locked add per slice was a tenth
// of a load. The count never falls below the slices that exist, so a slice
// freed early (or a buffer given up after a failed parse) is safe. GiveBack
// before the buffer is replaced or goes.
class TBatchedSlices {
public:
    QByteArray Slice(QByteArray &buffer, qsizetype at, qsizetype n)
    {
        QByteArray::DataPointer &d = buffer.data_ptr();
        if (m_prepaid == 0) {
            d.d_ptr()->ref_.fetchAndAddRelaxed(Batch);
            m_prepaid = Batch;
        }
        --m_prepaid;
        return QByteArray(QByteArray::DataPointer(d.d_ptr(), d.data() + at, n));
    }
    // The references taken for slices that were never made.
    void GiveBack(QByteArray &buffer)
    {
        if (m_prepaid > 0)
            buffer.data_ptr().d_ptr()->ref_.fetchAndSubRelaxed(m_prepaid);
        m_prepaid = 0;
    }

private:
    static constexpr int Batch = 4096;
    int m_prepaid = 0;
};

// The open file: the whole image in memory, read from front to back. Every
// read checks the bytes are there and throws EReadError otherwise.
//
// Names and values are not copied out of the image but are shared slices of
// it: a million properties then cost no allocation each.
class TEntityStream {
public:
    // The image must be the reader's alone: packed values are turned in place.
    // With a feed, the image fills while it is read: every read waits for
    // the bytes it needs, and the image ends where the feed ends.
    explicit TEntityStream(QByteArray &image, TImageFeed *feed = nullptr)
        : m_image(image), m_feed(feed), m_data(image.data()), m_total(image.size()),
          m_size(feed ? feed->WaitFor(0) : image.size())
    {
    }
    ~TEntityStream() { m_slices.GiveBack(m_image); }
    TEntityStream(const TEntityStream &) = delete;
    TEntityStream &operator=(const TEntityStream &) = delete;

    bool Eof() { return m_pos >= m_size && !Arrives(1); }
    qsizetype Pos() const { return m_pos; }
    // At most what is left: the bytes not read yet, those still to come included.
    qsizetype Remaining() const { return m_total - m_pos; }

    char Peek()
    {
        Need(1);
        return m_data[m_pos];
    }
    char ReadByte()
    {
        Need(1);
        return m_data[m_pos++];
    }
    void Skip(qsizetype n)
    {
        Need(n);
        m_pos += n;
    }
    qint32 ReadInt32()
    {
        Need(4);
        const auto *p = reinterpret_cast<const unsigned char *>(m_data + m_pos);
        m_pos += 4;
        return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    }
    // n bytes, none when n is 0 or less; never allocates past the image's end.
    QByteArray ReadBytes(qint64 n)
    {
        if (n <= 0)
            return QByteArray();
        Need(qsizetype(n));
        QByteArray out = Slice(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return out;
    }
    // n bytes with every group of four reversed, a last shorter group as a
    // whole: turned in place, so the value needs no buffer of its own.
    QByteArray ReadTurnedGroups(qint32 n)
    {
        Need(n);
        char *groups = m_data + m_pos;
        for (qint32 g = 0; g < n; g += 4)
            std::reverse(groups + g, groups + g + std::min<qint32>(4, n - g));
        return ReadBytes(n);
    }
    // The bytes up to the next zero byte, which is passed over too.
    QByteArrayView ReadToZero()
    {
        qsizetype searched = m_pos;
        const void *zero;
        while (!(zero = std::memchr(m_data + searched, 0, size_t(m_size - searched)))) {
            searched = m_size;
            if (!Arrives(m_size - m_pos + 1))
                throw EReadError{};
        }
        const QByteArrayView text(m_data + m_pos, static_cast<const char *>(zero) - (m_data + m_pos));
        m_pos += text.size() + 1;
        return text;
    }
    // Bytes already read, from `at`.
    QByteArray Slice(qsizetype at, qsizetype n) { return m_slices.Slice(m_image, at, n); }

    // Blocks entered and not yet left, counting the one entered: the reader
    // bounds how deep they go.
    int EnterBlock() { return ++m_depth; }
    void LeaveBlock() { --m_depth; }

private:
    void Need(qsizetype n)
    {
        if (n > m_size - m_pos && !Arrives(n))
            throw EReadError{};
    }
    // Whether `n` bytes from the position are there, once the feed has
    // brought what it can.
    bool Arrives(qsizetype n)
    {
        if (!m_feed || n > m_total - m_pos)
            return n <= m_size - m_pos;
        m_size = m_feed->WaitFor(m_pos + n);
        return n <= m_size - m_pos;
    }

    QByteArray &m_image;
    TImageFeed *m_feed;
    TBatchedSlices m_slices;
    char *m_data;
    qsizetype m_total;  // the image's size: the most the feed can bring
    qsizetype m_size;   // the bytes there are now
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace kivee
