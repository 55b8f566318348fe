#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vivozezaz::test {

// Runs `fn` with ordinary rights and returns its result. Permission checks are the point of the tests
// that use this, and the superuser ignores them; so when the tests run as root, `fn` runs in a child
// process that has dropped to the unprivileged "nobody" ids first. Files `fn` touches must be reachable
// for that user.
inline bool RunUnprivileged(const std::function<bool()>& fn) {
    if (::geteuid() != 0) return fn();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vivozezaz::test
