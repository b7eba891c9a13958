/*
 * Both conversions call Windows twice: first without a buffer to measure the result, then to fill
 * a string of exactly that length. The strict flags make the measuring call fail on malformed
 * input, which becomes an empty optional.
 */
#include "store/os/Win32Text.h"

#include <windows.h>

#include <climits>

namespace store::os {

std::optional<std::wstring> toUtf16(std::string_view text)
{
    // The API rejects a size of zero, so empty text, which is valid, is answered before it.
    if (text.empty())
        return std::wstring();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> toUtf8(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminator out of the count: one UTF-16 unit U+20AC gives 3.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

} // namespace store::os
