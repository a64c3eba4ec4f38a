// How ArvaleRun starts and reaps the program on Linux and other POSIX systems:
// posix_spawn with the raw argument bytes, or a fork for what it cannot set
// up (capabilities, a network namespace, a pipe without reader, another user).
#include "ArvaleRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;

namespace {

std::vector<QByteArray> environmentFor(ArvaleRun::Display display, const QByteArray& x11,
                                       const QList<QByteArray>& extra)
{
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The session type too: it decides which display Qt tries first.
        if (entry.startsWith("QT_QPA_PLATFORM=") || entry.startsWith("DISPLAY=") ||
            entry.startsWith("WAYLAND_DISPLAY=") || entry.startsWith("XDG_SESSION_TYPE="))
            continue;
        env.push_back(entry);
    }
    if (display == ArvaleRun::Display::Offscreen)
        env.push_back(QByteArrayLiteral("QT_QPA_PLATFORM=offscreen"));
    if (display == ArvaleRun::Display::X11)
        env.push_back("DISPLAY=" + x11);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

struct ChildSetup
{
    bool boundByPermissions = false;
    bool networkDown = false;
    bool stderrClosed = false;
    int descriptorLimit = 0;
    const ArvaleRun::User* user = nullptr;
    const gid_t* groups = nullptr; // the user's supplementary groups
};

// A fork for what posix_spawn cannot set up: capabilities, namespaces, a
// descriptor limit, a pipe without reader.
pid_t spawnWithSetup(const QByteArray& program, char** argv, char** envp, const QByteArray& outPath,
                     const QByteArray& errPath, const ChildSetup& setup)
{
#ifndef Q_OS_LINUX
    Q_UNUSED(program);
    Q_UNUSED(argv);
    Q_UNUSED(envp);
    Q_UNUSED(outPath);
    Q_UNUSED(errPath);
    Q_UNUSED(setup);
    qFatal("runs with a set-up of their own need Linux");
#else
    const pid_t pid = fork();
    if (pid != 0) {
        if (pid < 0)
            qFatal("fork failed: %s", strerror(errno));
        return pid;
    }
    // The child of a threaded process: async-signal-safe calls only.
    if (setup.networkDown && unshare(CLONE_NEWNET) != 0)
        _exit(126);
    if (setup.boundByPermissions) {
        // Root passes over permission bits by these capabilities alone.
        // Dropped from the bounding and inheritable sets, an exec cannot
        // give them back.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                _exit(126);
        }
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(126);
        for (__user_cap_data_struct& d : data)
            d.inheritable = 0;
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(126);
    }
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = -1;
    if (setup.stderrClosed) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            _exit(126);
        close(ends[0]);
        err = ends[1];
    } else {
        err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    // Last: its standard output and error are files of the caller's.
    if (setup.user && (setgroups(size_t(setup.user->groups.size()), setup.groups) != 0 ||
                       setgid(setup.user->gid) != 0 || setuid(setup.user->uid) != 0))
        _exit(126);
    if (setup.descriptorLimit > 0) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(126);
        limit.rlim_max = std::min(limit.rlim_max, rlim_t(setup.descriptorLimit));
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(126);
    }
    // The caller's own handling of SIGPIPE is not the program's to inherit.
    signal(SIGPIPE, SIG_DFL);
    execve(program.constData(), argv, envp);
    _exit(127);
#endif
}

// The kernel's figure for a child spawned by this process counts this
// process's own peak, as the child runs in its memory until exec: the peak
// is read from the child's own accounts while it runs instead.
long ownPeakKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

ArvaleRun::Process ArvaleRun::start(const QList<QByteArray>& arguments, Display display) const
{
    const QByteArray program = QFile::encodeName(executablePath());
    std::vector<QByteArray> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env = environmentFor(display, m_x11Display, m_environment);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray outPath = QFile::encodeName(stdoutPath());
    const QByteArray errPath = QFile::encodeName(stderrPath());
    if (m_boundByPermissions || m_networkDown || m_stderrClosed || m_user ||
        m_descriptorLimit > 0) {
        const std::vector<gid_t> groups =
            m_user ? std::vector<gid_t>(m_user->groups.begin(), m_user->groups.end())
                   : std::vector<gid_t>();
        const ChildSetup setup{.boundByPermissions = m_boundByPermissions,
                               .networkDown = m_networkDown,
                               .stderrClosed = m_stderrClosed,
                               .descriptorLimit = m_descriptorLimit,
                               .user = m_user ? &*m_user : nullptr,
                               .groups = groups.data()};
        return spawnWithSetup(program, argv.data(), envp.data(), outPath, errPath, setup);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        qFatal("posix_spawn failed: %s", strerror(rc));
    return pid;
}

// No display of failureDisplays() shows a box here: nothing to answer.
ArvaleRun::Result ArvaleRun::reap(Process pid, int timeoutMs, bool /*answerBoxes*/) const
{
    Result result;
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    rusage usage{};
    result.finished = true;
    long peakKb = 0;
    while (wait4(pid, &status, WNOHANG, &usage) != pid) {
        peakKb = std::max(peakKb, ownPeakKb(pid));
        if (clock.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            result.finished = false;
            break;
        }
        QThread::msleep(2);
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.crashed = result.finished && WIFSIGNALED(status);
    // Only a run too short to be seen falls back on the kernel's figure.
    result.peakMemoryKb = peakKb > 0 ? peakKb : usage.ru_maxrss;

    QFile out(stdoutPath());
    if (out.open(QIODevice::ReadOnly))
        result.standardOutput = out.readAll();
    QFile err(stderrPath());
    if (err.open(QIODevice::ReadOnly))
        result.standardError = err.readAll();
    return result;
}
