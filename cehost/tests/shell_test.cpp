/*
 * Exercises the host's ShellExecuteEx and KernelIoControl through the state the host records about
 * them. ShellExecuteEx records an open of an existing device file, and it refuses a missing file,
 * another verb or a short structure. KernelIoControl counts reboot requests and refuses other
 * codes. Each test reads the host's counter first and checks only the difference, so requests made
 * earlier in the same process do not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include "ce.h"
#include "ce_shell.h"
#include "cehost.h"
#include "cehost_shell.h"

namespace {

// Fills only what an open needs; cbSize is the full size because a smaller one is refused further
// down.
SHELLEXECUTEINFO OpenRequest(const WCHAR *file)
{
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.nShow = SW_SHOW;
    return info;
}

}  // namespace

TEST(Shell, ExecuteOpensExistingFilesOnly)
{
    cehost::InitDevice();
    // One file per process: the test runs for both CPUs at once on the same device.
    std::string name = "shell_doc_" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::string host = cehost::DeviceRoot() + "/" + name;
    std::u16string device = u"\\" + cehost::Utf16(name);
    FILE *f = fopen(host.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);

    int before = cehost::LastShellRequest().count;
    SHELLEXECUTEINFO info = OpenRequest(device.c_str());
    // An arbitrary handle value, checked below to reach the recorded request unchanged.
    info.hwnd = reinterpret_cast<HWND>(intptr_t(0x1234));
    EXPECT_TRUE(ShellExecuteEx(&info));
    const cehost::ShellRequest &last = cehost::LastShellRequest();
    EXPECT_EQ(last.count, before + 1);
    EXPECT_EQ(last.file, device);
    EXPECT_EQ(last.parent, info.hwnd);
    EXPECT_EQ(last.show, SW_SHOW);
    // Under the ShellExecute convention, an hInstApp value above 32 means success.
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);

    info = OpenRequest(u"\\no such file.txt");
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    info = OpenRequest(device.c_str());
    info.lpVerb = u"print";
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    info = OpenRequest(device.c_str());
    info.cbSize = 4;
    EXPECT_FALSE(ShellExecuteEx(&info));
    // None of the three refused calls above added a request.
    EXPECT_EQ(cehost::LastShellRequest().count, before + 1);
    remove(host.c_str());
}

TEST(Shell, KernelIoControlRecordsRestart)
{
    int before = cehost::RebootRequests();
    // Starts nonzero so the test sees the call write 0.
    DWORD returned = 7;
    EXPECT_TRUE(KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(cehost::RebootRequests(), before + 1);
    EXPECT_FALSE(KernelIoControl(0x01010000u, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(cehost::RebootRequests(), before + 1);
}
