#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/browser.h"

extern char** environ;

namespace vivozezaz::platform {

bool OpenInBrowser(const std::string& url) {
    // xdg-open is run directly, without a shell, so the address is one argument whatever it holds.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vivozezaz::platform
