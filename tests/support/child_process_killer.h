// Runs a program as a traced child and kills it (SIGKILL) just before it
// makes a chosen system call on a chosen path, as a crash or a pulled plug
// would stop it there. Linux on x86-64 only (system call numbers, registers).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

struct ChildRun
{
    enum Outcome { Killed, Exited, Untraceable } outcome = Untraceable;
    int exitCode = -1;
};

// The calls a kill point can name; the path is the call's first path
// argument (for a rename the source).
enum class KillAtCall { Rename, Remove };

class ChildProcessKiller
{
public:
    // Kills the child at its first `call` whose path satisfies `matches`.
    static ChildRun run(const QString &program, const QStringList &arguments, KillAtCall call,
                        const std::function<bool(const QByteArray &path)> &matches)
    {
        std::vector<QByteArray> args{program.toLocal8Bit()};
        for (const QString &a : arguments)
            args.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        ChildRun result;
        const pid_t pid = ::fork();
        if (pid < 0)
            return result;
        if (pid == 0) {
            // Only system calls until exec: the parent has other threads.
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(126);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
            if (WIFEXITED(status))
                result.exitCode = WEXITSTATUS(status);
            return result;  // 126: tracing is not allowed here
        }
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int signal = 0;
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(long(signal))) != 0)
                break;
            signal = 0;
            if (::waitpid(pid, &status, 0) != pid)
                break;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                result.outcome = ChildRun::Exited;
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return result;
            }
            if (!WIFSTOPPED(status))
                continue;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);  // pass real signals on
                continue;
            }
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            if (regs.rax != static_cast<unsigned long long>(-ENOSYS))
                continue;  // the stop after a call, not before it
            const unsigned long long *pathArgument = pathOf(call, regs);
            if (pathArgument && matches(readString(pid, *pathArgument))) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.outcome = ChildRun::Killed;
                return result;
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return result;
    }

private:
    // The register holding the call's path, or none when it is another call.
    static const unsigned long long *pathOf(KillAtCall call, const user_regs_struct &regs)
    {
        const unsigned long long number = regs.orig_rax;
        if (call == KillAtCall::Rename) {
            if (number == SYS_rename)
                return &regs.rdi;
            if (number == SYS_renameat || number == SYS_renameat2)
                return &regs.rsi;
        } else {
            if (number == SYS_unlink || number == SYS_rmdir)
                return &regs.rdi;
            if (number == SYS_unlinkat)
                return &regs.rsi;
        }
        return nullptr;
    }

    static QByteArray readString(pid_t pid, unsigned long long address)
    {
        const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/mem").constData(), O_RDONLY);
        if (fd < 0)
            return {};
        char buffer[4096];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(address));
        ::close(fd);
        if (n <= 0)
            return {};
        return QByteArray(buffer, int(::strnlen(buffer, size_t(n))));
    }
};
