// The libraries a run loads on first use: loaded from the system folder, and a library or a
// function that cannot be had turned into a logged failure of the call rather than a fault.
#include "base/Libraries.h"

#include "CaseNames.h"
#include "LoggedTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

using namespace kickoff;
using namespace kickoff::test;

// Delay-imported (tests/CMakeLists.txt): a library no system has, and a function kernel32 lacks.
extern "C" INT_PTR WINAPI KickoffAbsentFirst(int, int);
extern "C" INT_PTR WINAPI KickoffAbsentSecond(const wchar_t*);
extern "C" INT_PTR WINAPI KickoffNoSuchFunction(void*);
// Lacked by the libraries whose functions' 0 means success, named as those functions are: the
// registry's, GDI+'s, IP helper's, COM's and BCrypt's.
extern "C" LONG WINAPI RegKickoffAbsent(HKEY, const wchar_t*);
extern "C" int WINAPI GdipKickoffAbsent(void*);
extern "C" DWORD WINAPI KickoffAbsentAdapters(void*, ULONG*);
extern "C" HRESULT WINAPI CoKickoffAbsent(void*, DWORD);
extern "C" HRESULT WINAPI CreateStreamOnKickoffAbsent(void*, BOOL, void**);
extern "C" LONG WINAPI BCryptKickoffAbsent(void*);
// Winsock's start and address look-up answer an error code, its socket calls SOCKET_ERROR (or
// INVALID_SOCKET), where 0 is success or a socket.
extern "C" int WINAPI WSAStartupKickoffAbsent(WORD, void*);
extern "C" int WINAPI getaddrinfoKickoffAbsent(const char*, const char*, const void*, void**);
extern "C" INT_PTR WINAPI KickoffAbsentSocket(int, int, int);
extern "C" int WINAPI KickoffAbsentConnect(INT_PTR, const void*, int);

namespace {

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\";
}

std::wstring ModuleFile(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(GetModuleHandleW(name), path, MAX_PATH);
    return std::wstring(path, length);
}

using LibrariesTest = LoggedTest;

TEST_F(LibrariesTest, LibrariesComeFromTheSystemFolderOnlyWhenAsked)
{
    // No part of the test program calls into msimg32 before this.
    ASSERT_EQ(GetModuleHandleW(L"msimg32.dll"), nullptr);
    ASSERT_TRUE(LoadSystemLibraries({L"msimg32.dll", L"version.dll"}));
    ASSERT_NE(GetModuleHandleW(L"msimg32.dll"), nullptr);
    const std::wstring path = ModuleFile(L"msimg32.dll");
    EXPECT_EQ(_wcsnicmp(path.c_str(), SystemFolder().c_str(), SystemFolder().size()), 0) << Narrow(path);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(LibrariesTest, ALibraryThatDoesNotLoadIsRefusedWithItsReason)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(LoadSystemLibraries({L"version.dll", L"kickoff_absent.dll", L"msimg32.dll"}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(L"kickoff_absent.dll"), nullptr);
}

TEST_F(LibrariesTest, CallsIntoALibraryThatDoesNotLoadFailWithOneLineInsteadOfAFault)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(KickoffAbsentFirst(1, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Again, and another function of the same library: the same answer, no further line.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(KickoffAbsentFirst(3, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(KickoffAbsentSecond(L"x"), 0);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{
                              L"[Error] Library kickoff_absent.dll Not Loaded, Error=126 : KickoffAbsentFirst"});
}

TEST_F(LibrariesTest, AFunctionTheLibraryLacksFailsWithOneLineInsteadOfAFault)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(KickoffNoSuchFunction(nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(KickoffNoSuchFunction(nullptr), 0);
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Error] Library kernel32.dll Has No KickoffNoSuchFunction, Error=127"});
}

struct StatusCase {
    const char* name;
    std::int64_t (*call)();
    std::int64_t failure;  // what the function answers
};
KICKOFF_CASE_NAME(StatusCase, name)

class StatusStandInTest : public LibrariesTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusStandInTest, AFunctionWhoseZeroMeansSuccessAnswersAFailure)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetParam().call(), GetParam().failure);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(L" Has No "), std::wstring::npos) << Narrow(lines[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, StatusStandInTest,
    testing::Values(StatusCase{"registry", [] { return std::int64_t{RegKickoffAbsent(nullptr, L"x")}; }, 126},
                    StatusCase{"gdiplus", [] { return std::int64_t{GdipKickoffAbsent(nullptr)}; }, 126},
                    StatusCase{"ip_helper",
                               [] {
                                   ULONG size = 0;
                                   return std::int64_t{KickoffAbsentAdapters(nullptr, &size)};
                               },
                               126},
                    StatusCase{"com", [] { return std::int64_t{CoKickoffAbsent(nullptr, 0)}; },
                               std::int64_t{HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)}},
                    StatusCase{"com_stream", [] { return std::int64_t{CreateStreamOnKickoffAbsent(nullptr, FALSE, nullptr)}; },
                               std::int64_t{HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)}},
                    StatusCase{"bcrypt", [] { return std::int64_t{BCryptKickoffAbsent(nullptr)}; },
                               std::int64_t{static_cast<LONG>(0xC0000135)}},
                    StatusCase{"winsock_start", [] { return std::int64_t{WSAStartupKickoffAbsent(0x0202, nullptr)}; },
                               126},
                    StatusCase{"winsock_lookup",
                               [] { return std::int64_t{getaddrinfoKickoffAbsent("x", "80", nullptr, nullptr)}; }, 126},
                    StatusCase{"winsock_socket", [] { return std::int64_t{KickoffAbsentSocket(2, 1, 6)}; }, -1},
                    StatusCase{"winsock_connect", [] { return std::int64_t{KickoffAbsentConnect(0, nullptr, 0)}; },
                               -1}));

}  // namespace
