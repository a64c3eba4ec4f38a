// Arvale.com: what a console starts when one types "Arvale". cmd and
// PowerShell take a .com before an .exe of the same name and wait for a
// console program, so this one starts Arvale.exe beside it with the same
// command line and this console's standard handles, waits for it and ends
// with its status. Arvale.exe attaches to this console (it knows it was
// started from here), so Ctrl+C and the console's close reach it as they
// reach any console program. No Qt, so that it starts at once.
#include <windows.h>

#include <string>

namespace {

HANDLE g_child = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // Arvale.exe has it too and ends the way it ends on a signal.
        return TRUE;
    default:
        // The console goes: this process ends with the handler's return,
        // so it waits for Arvale.exe's save, as long as the system lets it.
        if (g_child)
            WaitForSingleObject(g_child, INFINITE);
        return FALSE;
    }
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (size == 0)
            return std::wstring();
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void say(const wchar_t* text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, text, DWORD(wcslen(text)), &written, nullptr);
        return;
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    WriteFile(error, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

int main()
{
    std::wstring program = ownPath();
    const size_t dot = program.find_last_of(L".\\/");
    if (program.empty() || dot == std::wstring::npos || program[dot] != L'.') {
        say(L"Arvale: Unable to find the program's own path.\r\n");
        return 1;
    }
    program.replace(dot, std::wstring::npos, L".exe");

    STARTUPINFOW own{};
    own.cb = sizeof own;
    GetStartupInfoW(&own);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | (own.dwFlags & STARTF_USESHOWWINDOW);
    startup.wShowWindow = own.wShowWindow;
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE handles[3] = {};
    for (int i = 0; i < 3; ++i) {
        handles[i] = GetStdHandle(kinds[i]);
        if (handles[i] && handles[i] != INVALID_HANDLE_VALUE)
            SetHandleInformation(handles[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];

    // The same words: Arvale.exe skips the first, as every program does.
    std::wstring commandLine = GetCommandLineW();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        say(L"Arvale: Unable to start Arvale.exe beside Arvale.com.\r\n");
        return 1;
    }
    CloseHandle(process.hThread);
    g_child = process.hProcess;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return int(status);
}
