// How ArvaleRun starts and reaps the program on Windows: one command line,
// which the program reads back with GetCommandLineA and cuts itself, an
// environment block of its own, and standard error in a file.
#include "ArvaleRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <psapi.h>

namespace {

bool needsQuotes(const QByteArray& word)
{
    if (word.contains('"'))
        return false;
    return word.isEmpty() || std::any_of(word.begin(), word.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte >= 0x01 && byte <= 0x20;
           });
}

// The bytes in the ANSI code page, as CreateProcessA would take them.
std::wstring fromAnsi(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::wstring();
    const int size = int(bytes.size());
    std::wstring wide(
        std::size_t(MultiByteToWideChar(CP_ACP, 0, bytes.constData(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), size, wide.data(), int(wide.size()));
    return wide;
}

// This process's environment without the platform variable, and with it
// when the run is to be offscreen: the names are compared without case.
std::vector<wchar_t> environmentFor(ArvaleRun::Display display, const QList<QByteArray>& extra)
{
    std::vector<wchar_t> block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        if (_wcsnicmp(entry, L"QT_QPA_PLATFORM=", 16) == 0)
            continue;
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    if (display == ArvaleRun::Display::Offscreen) {
        const std::wstring platform = L"QT_QPA_PLATFORM=offscreen";
        block.insert(block.end(), platform.begin(), platform.end());
        block.push_back(L'\0');
    }
    for (const QByteArray& entry : extra) {
        const std::wstring text = QString::fromLocal8Bit(entry).toStdWString();
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// A window station of the test's own, with its desktop: it is not the
// interactive one, so nothing shown there is ever on a screen. Made once and
// kept for the test's life.
wchar_t* unseenDesktop()
{
    static std::wstring name = [] {
        const std::wstring station = L"ArvaleUnseen" + std::to_wstring(GetCurrentProcessId());
        const HWINSTA own = GetProcessWindowStation();
        const HWINSTA made = CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
        if (!made || !SetProcessWindowStation(made))
            qFatal("cannot make a window station: error %lu", GetLastError());
        const HDESK desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        const DWORD error = GetLastError();
        SetProcessWindowStation(own);
        if (!desktop)
            qFatal("cannot make a desktop: error %lu", error);
        return station + L"\\Default";
    }();
    return name.data();
}

// The run's top-level windows that are shown.
QList<HWND> shownWindowsOf(DWORD processId)
{
    struct Search
    {
        DWORD processId;
        QList<HWND> found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window))
                s->found.append(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

QString titleOf(HWND window)
{
    wchar_t text[256] = {};
    const int size = GetWindowTextW(window, text, 256);
    return QString::fromWCharArray(text, size);
}

// Enter, as the keyboard gives it: the box's default button.
void pressEnter(HWND window)
{
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    const HANDLE handle =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        qFatal("cannot open a standard handle for the program: error %lu", GetLastError());
    return handle;
}

} // namespace

ArvaleRun::Process ArvaleRun::start(const QList<QByteArray>& arguments, Display display) const
{
    if (m_boundByPermissions || m_networkDown || m_stderrClosed || m_user)
        qFatal("runs with capabilities, namespaces, a closed pipe or another user need Linux");
    const QString program = QDir::toNativeSeparators(executablePath());
    QByteArray commandLine = '"' + program.toLocal8Bit() + '"';
    for (const QByteArray& word : arguments)
        commandLine += ' ' + (needsQuotes(word) ? '"' + word + '"' : word);
    std::wstring wideCommandLine = fromAnsi(commandLine);
    std::vector<wchar_t> environment = environmentFor(display, m_environment);

    const std::wstring application = program.toStdWString();
    PROCESS_INFORMATION info{};
    // Wine now and then fails to start a process at all (ERROR_INTERNAL_ERROR,
    // before the program's first instruction, what it printed in the stderr
    // file); Windows does not. That is not the program's fault: try again.
    for (int attempt = 1;; ++attempt) {
        const HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
        const HANDLE out = inheritable(QDir::toNativeSeparators(stdoutPath()).toStdWString(),
                                       GENERIC_WRITE, CREATE_ALWAYS);
        const HANDLE err = inheritable(QDir::toNativeSeparators(stderrPath()).toStdWString(),
                                       GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        startup.lpDesktop = display == Display::Unseen ? unseenDesktop() : nullptr;
        const BOOL started = CreateProcessW(application.c_str(), wideCommandLine.data(), nullptr,
                                            nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                            environment.data(), nullptr, &startup, &info);
        const DWORD error = GetLastError();
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
        if (started)
            break;
        QFile printed(stderrPath());
        const QByteArray said =
            printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
        if (error != ERROR_INTERNAL_ERROR || attempt == 3)
            qFatal("CreateProcess failed: error %lu; the start printed: %s", error,
                   said.constData());
        qWarning("CreateProcess failed with error %lu, trying again; the start printed: %s", error,
                 said.constData());
        Sleep(500);
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

ArvaleRun::Result ArvaleRun::reap(Process process, int timeoutMs, bool answerBoxes) const
{
    Result result;
    result.finished = true;
    QElapsedTimer clock;
    clock.start();
    long peakKb = 0;
    const DWORD processId = GetProcessId(process);
    QList<HWND> known;
    for (;;) {
        const DWORD state = WaitForSingleObject(process, 2);
        PROCESS_MEMORY_COUNTERS counters{};
        if (K32GetProcessMemoryInfo(process, &counters, sizeof counters))
            peakKb = std::max(peakKb, long(counters.PeakWorkingSetSize / 1024));
        if (state == WAIT_OBJECT_0)
            break;
        for (const HWND window : answerBoxes ? shownWindowsOf(processId) : QList<HWND>()) {
            if (known.contains(window))
                continue;
            known.append(window);
            if (standardErrorSoFar().isEmpty())
                continue; // shown before any error: no box
            pressEnter(window);
            result.boxesAnswered.append(titleOf(window));
        }
        if (clock.elapsed() > timeoutMs) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
            result.finished = false;
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    // A process ended by an exception has the exception's status as its code.
    result.crashed = result.finished && code >= 0xC0000000u;
    if (result.finished && !result.crashed)
        result.exitCode = int(code);
    result.peakMemoryKb = peakKb;

    QFile output(stdoutPath());
    if (output.open(QIODevice::ReadOnly))
        result.standardOutput = output.readAll();
    QFile errors(stderrPath());
    if (errors.open(QIODevice::ReadOnly))
        result.standardError = errors.readAll();
    // The C runtime writes text lines with CR LF; the tests compare lines.
    result.standardOutput.replace("\r\n", "\n");
    result.standardError.replace("\r\n", "\n");
    return result;
}
