// A stand-in for another xBase program's writer: a process that holds record locks the way such
// programs do (see OtherProgramsWriter).
#pragma once

#include "platform/xbase/file_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace table_test
{

// Another xBase program's writer of record `recno`: a process that holds the record's lock the
// way such programs lock (a lock of the process, fcntl F_SETLK), as it does from the record it
// writes until its keys are in; told through a pipe when to take and give back the lock.
class OtherProgramsWriter
{
  public:
    OtherProgramsWriter(const std::string& table, xbase::LockScheme scheme, uint32_t recno)
    {
        unsigned char head[12] = {};
        const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::pread(fd, head, sizeof head, 0), ssize_t(sizeof head));
        const xbase::LockRange r = xbase::recordLockRange(
            scheme, recno, uint32_t(head[8] | head[9] << 8), uint32_t(head[10] | head[11] << 8));
        EXPECT_EQ(::pipe(to_), 0);
        EXPECT_EQ(::pipe(from_), 0);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_[1]);
            ::close(from_[0]);
            char c = 0;
            while (::read(to_[0], &c, 1) == 1) {
                struct flock fl {
                };
                fl.l_type = c == 'L' ? F_WRLCK : F_UNLCK;
                fl.l_whence = SEEK_SET;
                fl.l_start = r.start;
                fl.l_len = r.length;
                const char ok = ::fcntl(fd, F_SETLKW, &fl) == 0 ? 'y' : 'n';
                if (::write(from_[1], &ok, 1) != 1)
                    break;
            }
            _exit(0);
        }
        ::close(fd);
        ::close(to_[0]);
        ::close(from_[1]);
    }
    ~OtherProgramsWriter()
    {
        // The child ends at the end of its pipe; one that waits for a lock is ended here.
        ::close(to_[1]);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(from_[0]);
    }
    bool lock() { return ask('L'); }
    bool unlock() { return ask('U'); }

  private:
    bool ask(char c)
    {
        char ok = 0;
        return ::write(to_[1], &c, 1) == 1 && ::read(from_[0], &ok, 1) == 1 && ok == 'y';
    }
    pid_t pid_ = -1;
    int to_[2] = {-1, -1};
    int from_[2] = {-1, -1};
};

} // namespace table_test
