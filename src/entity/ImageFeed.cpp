/*
 * Fills the caller's buffer from a descriptor on a worker thread, up to a megabyte per pread, and
 * publishes the byte count in one atomic word that WaitFor blocks on, its top bit marking the end.
 * Finish waits for that end and joins; only then are Failed and Grew meaningful.
 */
#include "ImageFeed.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kivee {

namespace {

// Small enough that the parse starts at once, large enough that publishing
// costs nothing next to the copy.
constexpr qsizetype Piece = qsizetype(1) << 20;

} // namespace

TImageFeed::TImageFeed(int fd, char *buffer, qsizetype from, qsizetype size)
    : m_state(quint64(from)), m_fd(fd), m_buffer(buffer), m_from(from), m_size(size)
{
}

TImageFeed::~TImageFeed()
{
    if (m_thread.joinable()) {
        // Run checks the token only between reads, so the join waits for at most one pread.
        m_thread.request_stop();
        m_thread.join();
    }
}

bool TImageFeed::Start()
{
    try {
        m_thread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void TImageFeed::Publish(qsizetype at, bool done)
{
    // The release store pairs with WaitFor's acquire load, so buffer bytes and m_failed reach
    // whoever sees this count.
    m_state.store(quint64(at) | (done ? Done : 0), std::memory_order_release);
    m_state.notify_all();
}

void TImageFeed::Run(std::stop_token stop)
{
    qsizetype at = m_from;
    while (at < m_size && !stop.stop_requested()) {
        const ssize_t got = ::pread(m_fd, m_buffer + at, size_t(std::min(Piece, m_size - at)), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_failed = got < 0;
            Publish(at, true);  // a file cut short ends where it ends
            return;
        }
        at += got;
        Publish(at, false);
    }
    // One byte past the expected size: any byte there means the file grew.
    if (at == m_size && !stop.stop_requested()) {
        char probe;
        ssize_t got;
        do
            got = ::pread(m_fd, &probe, 1, off_t(at));
        while (got < 0 && errno == EINTR);
        m_failed = got < 0;
        m_grew = got > 0;
    }
    Publish(at, true);
}

qsizetype TImageFeed::WaitFor(qsizetype end)
{
    for (;;) {
        const quint64 state = m_state.load(std::memory_order_acquire);
        const qsizetype at = qsizetype(state & ~Done);
        if (at >= end || (state & Done))
            return at;
        m_state.wait(state, std::memory_order_acquire);
    }
}

void TImageFeed::Finish()
{
    // m_size + 1 is never reached, so this returns only once Done is set.
    WaitFor(m_size + 1);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace kivee
