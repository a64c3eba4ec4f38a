/*
 * Converts between UTF-8 and the ANSI code page by way of UTF-16, as the Windows calls have wide
 * text on one side. convert() runs wideOf() and then bytesOf(), and gives nothing as soon as
 * either fails.
 */
#include "LocalText.h"

#include <climits>
#include <string>

#include <windows.h>

namespace {

std::optional<std::wstring> wideOf(UINT codePage, QByteArrayView text)
{
    // The Windows call takes the length as an int.
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = int(text.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    // With MB_ERR_INVALID_CHARS, bytes that are invalid in the code page make the call fail with
    // 0.
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// A character the code page lacks would come out as '?' or a look-alike:
// neither is the user's name.
std::optional<QByteArray> bytesOf(UINT codePage, const std::wstring& wide)
{
    // For UTF-8 Windows refuses both the best-fit flag and the used-default pointer. The ANSI code
    // page can itself be UTF-8, so CP_ACP needs the same check.
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* defaultUsed = utf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr,
                                           0, nullptr, defaultUsed);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), bytes.data(), length,
                        nullptr, defaultUsed);
    return bytes;
}

std::optional<QByteArray> convert(UINT from, UINT to, QByteArrayView text)
{
    // Windows reports a zero length as an error, so empty text is answered here and stays a
    // success.
    if (text.isEmpty())
        return QByteArray();
    const std::optional<std::wstring> wide = wideOf(from, text);
    if (!wide)
        return std::nullopt;
    return bytesOf(to, *wide);
}

} // namespace

std::optional<QByteArray> LocalText::fromUtf8(QByteArrayView utf8)
{
    return convert(CP_UTF8, CP_ACP, utf8);
}

std::optional<QByteArray> LocalText::toUtf8(QByteArrayView local)
{
    return convert(CP_ACP, CP_UTF8, local);
}
