// A large file read into memory on a second thread while the parse works on
// what has arrived.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace kivee {

// Reads the file at `fd` from `from` up to `size` into `buffer` in pieces,
// each published as it lands: the parse of a 50 MB file no longer waits for
// the whole read first. The buffer must outlive the feed; the destructor
// stops the reading and waits for it.
class TImageFeed {
public:
    // Bytes before `from` are in the buffer already.
    TImageFeed(int fd, char *buffer, qsizetype from, qsizetype size);
    ~TImageFeed();
    TImageFeed(const TImageFeed &) = delete;
    TImageFeed &operator=(const TImageFeed &) = delete;

    // False when no thread could be started: the caller reads the file itself.
    bool Start();
    // Waits until `end` bytes have arrived or the reading has ended; returns
    // the bytes there are (fewer than `end` only once it has ended).
    qsizetype WaitFor(qsizetype end);
    // Waits for the reading to end, then tells how it went.
    void Finish();
    bool Failed() const { return m_failed; }
    // The file held more than `size` bytes: it grew after its size was taken.
    bool Grew() const { return m_grew; }

private:
    void Run(std::stop_token stop);
    void Publish(qsizetype at, bool done);

    // Bytes arrived, with the top bit set once the reading has ended: every
    // last publication changes the value, so a waiter always wakes.
    static constexpr quint64 Done = quint64(1) << 63;
    std::atomic<quint64> m_state;
    int m_fd = -1;
    char *m_buffer = nullptr;
    qsizetype m_from = 0;
    qsizetype m_size = 0;
    bool m_failed = false;  // written before the last publication, read after it
    bool m_grew = false;
    std::jthread m_thread;
};

} // namespace kivee
