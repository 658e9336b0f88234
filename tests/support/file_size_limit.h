#pragma once
// Test support: a disk that fills up. While a FileSizeLimit lives, the test
// program may not write any file past `bytes` (the system cuts the write
// short, as on a full disk); the former limit comes back when it ends.

#include <csignal>
#include <sys/resource.h>

namespace kz {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        // A write past the limit fails instead of ending the program.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Whether the limit holds.
    bool set() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace kz
