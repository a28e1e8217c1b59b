#pragma once
// Runs a check in a child process that cannot ignore file modes, so that
// read-only files and folders behave as they do for a user. Root ignores
// file modes, so under root the child becomes the user "nobody"; the folders
// it works in are handed to that user first.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <functional>

#include "tests/support/fork_child.h"

namespace tolvern::test {

struct Unprivileged {
    uid_t uid = 65534;
    gid_t gid = 65534;
    Unprivileged() {
        if (const passwd* pw = ::getpwnam("nobody")) {
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        }
    }
};

// Lets the child of runUnprivileged() work in the folder.
inline void handOver(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    ::chmod(path.constData(), 0755);
    if (::geteuid() == 0) {
        const Unprivileged who;
        if (::chown(path.constData(), who.uid, who.gid) != 0) std::perror("chown");
    }
}

// The child's exit status: 0 when the check passed (no test failure raised).
inline int runUnprivileged(const std::function<void()>& check) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = forkWithPoolIdle();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0) {
            const Unprivileged who;
            if (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
                ::_exit(3);
        }
        check();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tolvern::test
