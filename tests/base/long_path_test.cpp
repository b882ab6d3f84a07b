#include "base/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quillarene {
namespace {

TEST(LongPathForm, GivesTheFormThatPassesTheWindowsPathLimit) {
    const std::wstring deep(300, L'x');
    struct Case {
        std::wstring path;
        std::wstring form;
    };
    const Case cases[] = {
        {L"D:\\Games\\Quill\\data.pak", L"\\\\?\\D:\\Games\\Quill\\data.pak"},
        {L"D:/Games/Quill/data.pak", L"\\\\?\\D:\\Games\\Quill\\data.pak"},
        {L"d:\\Games\\\\Quill\\.\\data.pak", L"\\\\?\\d:\\Games\\Quill\\data.pak"},
        {L"D:\\Games\\Other\\..\\Quill\\", L"\\\\?\\D:\\Games\\Quill"},
        {L"D:\\..\\..\\Games", L"\\\\?\\D:\\Games"},  // ".." stops at the drive
        {L"D:\\", L"\\\\?\\D:\\"},
        {L"C:\\Users\\\u0639\u0644\u06cc\\AppData",
         L"\\\\?\\C:\\Users\\\u0639\u0644\u06cc\\AppData"},
        {L"D:\\Games\\" + deep + L"\\a.pak", L"\\\\?\\D:\\Games\\" + deep + L"\\a.pak"},
        {L"\\\\server\\share\\Games\\a.pak", L"\\\\?\\UNC\\server\\share\\Games\\a.pak"},
        {L"//server/share/Games/../a.pak", L"\\\\?\\UNC\\server\\share\\a.pak"},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\server\\share\\..\\..\\x", L"\\\\?\\UNC\\server\\share\\x"},  // nor the share
        // Already long, or a device: as it is.
        {L"\\\\?\\D:\\Games\\..\\x", L"\\\\?\\D:\\Games\\..\\x"},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
        {L"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0"},
        // Without the current folder there is no long form.
        {L"Games\\a.pak", L"Games\\a.pak"},
        {L"D:Games\\a.pak", L"D:Games\\a.pak"},
        {L"\\Games\\a.pak", L"\\Games\\a.pak"},
        {L"\\\\server", L"\\\\server"},
        {L"\\\\server\\", L"\\\\server\\"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(longPathForm(c.path), c.form);
    }
}

}  // namespace
}  // namespace quillarene
