/*
 * Writes a small file under a non-ASCII name in the temporary folder, reads it back and deletes
 * it, using Win32 calls directly.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The cross build's first proof: a Windows program that makes real file calls.
TEST(Win32Smoke, CreatesReadsAndDeletesAFileWithAWideName)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring path = std::wstring(temp) + L"zimrel-\u00e9\u20ac.txt";

    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, "abc", 3, &written, nullptr));
    // This handle shares nothing, so the open for reading below would fail while it exists.
    CloseHandle(out);
    EXPECT_EQ(written, 3u);

    HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
    // Closed before the delete, which this handle's share mode would otherwise block.
    CloseHandle(in);
    EXPECT_EQ(std::string(buffer, read), "abc");
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

} // namespace
