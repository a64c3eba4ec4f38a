/*
 * Reads the FileVersion string of a file's version resource: it loads the block, takes the first
 * language and code page pair, and looks the string up under that pair. A lookup that fails
 * returns with the buffer untouched, so the caller fills it beforehand, as versionCaption() does
 * with zeros.
 */
#include "VersionText.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

void readVersionString(const std::filesystem::path& file, char* buffer, int size)
{
    // The wide functions take any path; the value is then given in the ANSI
    // code page, as the narrow functions would give it.
    const wchar_t* name = file.c_str();
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(name, &handle);
    if (infoSize == 0)
        return;
    std::vector<char> block(infoSize, '\0');
    if (!GetFileVersionInfoW(name, 0, infoSize, block.data()))
        return;
    const char* blockEnd = block.data() + block.size();

    void* value = nullptr;
    UINT length = 0;
    // One pair is two 16-bit words, hence at least 4 bytes.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return;
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t query[80];
    // The pair 0x0409, 0x04B0 gives "\StringFileInfo\040904B0\FileVersion".
    std::swprintf(query, std::size(query), L"\\StringFileInfo\\%04X%04X\\FileVersion",
                  static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));

    if (!VerQueryValueW(block.data(), query, &value, &length))
        return;
    // Never read past the block, whatever the resource holds.
    const auto* text = static_cast<const wchar_t*>(value);
    const auto* textEnd = reinterpret_cast<const wchar_t*>(blockEnd);
    if (static_cast<const void*>(text) < static_cast<const void*>(block.data()) || text >= textEnd)
        return;
    // The search ends at the first zero or at the block's end, so a value without a terminator is
    // still bounded.
    const std::wstring wide(text, std::find(text, textEnd, L'\0'));
    const int wideLength = static_cast<int>(wide.size());
    // The first call only measures. The length passed leaves out the terminator, which std::string
    // adds itself.
    std::string ansi(static_cast<std::size_t>(WideCharToMultiByte(
                         CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(),
                        static_cast<int>(ansi.size()), nullptr, nullptr);
    copyVersionText(ansi.c_str(), buffer, size);
}
