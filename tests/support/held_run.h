#pragma once

// Another workstation's run in a forked process, held at one of its engine steps until the test
// lets it go on: the process counts the steps that `counts` takes, and at the `stopAt`-th it says
// 'P' and the step's name, then waits; at its end it says 'E' (the run ended well) or 'F'.

#include "platform/xbase/fault.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

class HeldRun
{
  public:
    // `run` is the run itself, in the forked process; it calls `hold` once it is set up, from
    // where its steps are counted.
    using Run = std::function<bool(const std::function<void()>& hold)>;

    HeldRun(std::function<bool(std::string_view)> counts, int stopAt, const Run& run)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            int seen = 0;
            const auto hold = [&] {
                xbase::setFaultHook([&](std::string_view at) {
                    if (counts(at) && ++seen == stopAt) {
                        // 'P', then the step's name behind its length.
                        const std::string name(at.substr(0, 255));
                        std::string said(1, 'P');
                        said.push_back(char(name.size()));
                        said.append(name);
                        (void)!::write(up[1], said.data(), said.size());
                        char c = 0;
                        (void)!::read(down[0], &c, 1);
                    }
                    return false;
                });
            };
            const char c = run(hold) ? 'E' : 'F';
            (void)!::write(up[1], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
        char c = 0;
        if (::read(from_, &c, 1) == 1)
            state_ = c;
        unsigned char n = 0;
        if (state_ == 'P' && ::read(from_, &n, 1) == 1) {
            step_.resize(n);
            for (size_t got = 0; got < n;) {
                const ssize_t r = ::read(from_, step_.data() + got, n - got);
                if (r <= 0)
                    break;
                got += size_t(r);
            }
        }
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;
    ~HeldRun() { finish(); }

    bool stopped() const { return state_ == 'P'; }
    bool endedWell() const { return state_ == 'E'; }
    // The step the run stopped at.
    const std::string& step() const { return step_; }
    // Lets the run go on and waits for its end; true when it ended well.
    bool finish()
    {
        if (pid_ <= 0)
            return state_ == 'E';
        if (state_ == 'P') {
            char c = 'C';
            (void)!::write(to_, &c, 1);
            c = 0;
            state_ = ::read(from_, &c, 1) == 1 ? c : 'F';
        }
        ::close(from_);
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            std::fprintf(stderr, "run process ended with status %d\n", status);
        pid_ = -1;
        return state_ == 'E';
    }

  private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
    char state_ = 0;
    std::string step_;
};

} // namespace testsupport
