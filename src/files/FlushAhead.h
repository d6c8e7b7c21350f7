// A large file's bytes made durable on a second thread while the rest of it
// is still being written.
#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kivee {

// Where a flush must pass everything not yet on disk through a slow step (a
// virtual disk backed by a file on the host, a drive's write cache), its wait
// grows with what is waiting. Flushing what has been written while the next
// part is made leaves the last flush only the last few megabytes: a 50 MB
// save waits about 10 ms at its end instead of 30.
// A thread starts only once a file has grown past one step, so small files
// cost nothing. Only the caller's final flush makes the file durable; this
// makes it quicker.
class TFlushAhead {
public:
    // Flushes whenever `step` bytes more have been written since the last one
    // began; `fd` must stay open until Finish.
    explicit TFlushAhead(int fd, qint64 step = qint64(4) << 20);
    ~TFlushAhead();
    TFlushAhead(const TFlushAhead &) = delete;
    TFlushAhead &operator=(const TFlushAhead &) = delete;

    // The file now holds `end` bytes written.
    void Written(qint64 end);
    // Waits for the flushes asked for so far. False when one failed: the
    // system reports a write-back error to one flush of a descriptor only, so
    // the caller's own flush would not see it again.
    bool Finish();

private:
    void Run(std::stop_token stop);

    int m_fd;
    qint64 m_step;
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    qint64 m_written = 0;   // under m_lock
    qint64 m_flushing = 0;  // under m_lock: what the last flush began with
    bool m_failed = false;  // under m_lock
    bool m_tried = false;   // whether the thread was asked for (main thread only)
    std::jthread m_thread;
};

} // namespace kivee
