/*
 * Written records progress and starts the flushing thread at the first step; Run flushes each
 * further step, and Finish joins it and reports any failure.
 */
#include "FlushAhead.h"

#include <system_error>
#include <unistd.h>

namespace kivee {

TFlushAhead::TFlushAhead(int fd, qint64 step) : m_fd(fd), m_step(step) {}

TFlushAhead::~TFlushAhead() { Finish(); }

void TFlushAhead::Written(qint64 end)
{
    {
        const std::lock_guard hold(m_lock);
        m_written = end;
    }
    if (!m_tried && end >= m_step) {
        // Set even when the start throws, so a thread is asked for once only.
        m_tried = true;
        try {
            m_thread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
        } catch (const std::system_error &) {
            // No thread: the final flush does all of it, as it would anyway.
        }
    }
    m_wake.notify_one();
}

bool TFlushAhead::Finish()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    const std::lock_guard hold(m_lock);
    return !m_failed;
}

void TFlushAhead::Run(std::stop_token stop)
{
    std::unique_lock hold(m_lock);
    // With a 4 MB step, 9 MB written and the last flush begun at 4 MB, this flushes; after a stop
    // request the wait no longer blocks, so the loop ends once less than a step is pending.
    while (m_wake.wait(hold, stop, [this] { return m_written - m_flushing >= m_step; })) {
        m_flushing = m_written;
        // Unlocked during the sync so that Written never waits on the disk.
        hold.unlock();
        const bool done = ::fdatasync(m_fd) == 0;
        hold.lock();
        if (!done) {
            m_failed = true;
            return;
        }
    }
}

} // namespace kivee
