#include "StartingConsole.h"

#include <string>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace {

DWORD parentProcessId()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD own = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == own)
            parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

std::wstring imageOf(HANDLE process)
{
    std::wstring path(32768, L'\0');
    DWORD size = DWORD(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size))
        return std::wstring();
    path.resize(size);
    return path;
}

// The path without its extension, for a comparison without regard to case.
std::wstring stem(std::wstring path)
{
    const size_t dot = path.find_last_of(L".\\/");
    if (dot != std::wstring::npos && path[dot] == L'.')
        path.resize(dot);
    CharUpperBuffW(path.data(), DWORD(path.size()));
    return path;
}

} // namespace

void joinStartingConsole()
{
    // A process id is used again once its process is gone: the parent is
    // asked while it is held open, and must be Arvale.com beside this file.
    const DWORD parent = parentProcessId();
    const HANDLE process =
        parent ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent) : nullptr;
    if (!process)
        return;
    const std::wstring parentImage = imageOf(process);
    const std::wstring own = imageOf(GetCurrentProcess());
    const bool companion = !parentImage.empty() && !own.empty() && parentImage.size() > 4 &&
                           _wcsicmp(parentImage.c_str() + parentImage.size() - 4, L".com") == 0 &&
                           stem(parentImage) == stem(own);
    if (companion)
        AttachConsole(parent);
    CloseHandle(process);
}
