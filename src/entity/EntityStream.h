// The reader's view of a file image: read from front to back, once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace kivee {

// Thrown on a malformed image: the reader turns it into a failed load.
struct EReadError { };

// The whole image of a file in memory, read from front to back. Every read
// checks the bytes are there and throws EReadError otherwise. Names and
// values are views of the image (QByteArray::fromRawData), not copies: the
// tree read must keep the image (TKIVArr::KeepImage).
class TEntityStream {
public:
    // The image must be the reader's alone: packed values are turned in place.
    explicit TEntityStream(QByteArray &image) : m_data(image.data()), m_size(image.size()) { }
    TEntityStream(const TEntityStream &) = delete;
    TEntityStream &operator=(const TEntityStream &) = delete;

    bool Eof() const { return m_pos >= m_size; }
    qsizetype Pos() const { return m_pos; }
    // The bytes not read yet.
    qsizetype Remaining() const { return m_size - m_pos; }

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
    // n bytes, none when n is 0 or less; checked against the image's end
    // before anything is allocated.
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
        const void *zero = std::memchr(m_data + m_pos, 0, size_t(m_size - m_pos));
        if (!zero)
            throw EReadError{};
        const QByteArrayView text(m_data + m_pos, static_cast<const char *>(zero) - (m_data + m_pos));
        m_pos += text.size() + 1;
        return text;
    }
    // A view of bytes already read, from `at`. Like every fromRawData(), it
    // is not followed by a zero byte, and copies itself on its first change.
    QByteArray Slice(qsizetype at, qsizetype n) const { return QByteArray::fromRawData(m_data + at, n); }

    // Blocks entered and not yet left, counting the one entered: the reader
    // bounds how deep they go.
    int EnterBlock() { return ++m_depth; }
    void LeaveBlock() { --m_depth; }

private:
    void Need(qsizetype n) const
    {
        if (n > m_size - m_pos)
            throw EReadError{};
    }

    char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

}  // namespace kivee
