#pragma once
// A short-lived child process that works while its parent goes on, and whose answer, the bytes
// it writes to a pipe, is read when the parent wants it.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pathwend {

class ChildOutput {
  public:
    // Forks a child that runs work with the write end of the pipe, then ends (_exit(0) unless
    // work ended it first). Call it from a process without threads. Throws std::runtime_error
    // as "failure: reason" when the process cannot be made.
    ChildOutput(const std::function<void(int fd)>& work, const std::string& failure);
    ~ChildOutput(); // a child whose answer was not taken is waited for here, its answer unread
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    struct Answer {
        std::string bytes; // all the child wrote
        int status = 0;    // its wait status
    };
    // Reads all the child writes, up to its end, and reaps it. Once only.
    Answer Take();

    // For the child: writes bytes whole to fd; false when the parent is gone.
    static bool WriteAll(int fd, std::string_view bytes);

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

} // namespace pathwend
