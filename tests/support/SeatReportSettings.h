/*
 * Writes the settings as string values under one fixed machine-wide key and deletes that key on
 * construction and destruction, so values set through an instance last no longer than its scope.
 */
#pragma once
// The seat's usage-report settings (HKEY_LOCAL_MACHINE\SOFTWARE\Kickoff, 64-bit view) for a
// test's duration: removed before and after.

#include <windows.h>

#include <string>

namespace kickoff::test {

class SeatReportSettings {
public:
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Kickoff";

    SeatReportSettings() { Remove(); }
    ~SeatReportSettings() { Remove(); }
    SeatReportSettings(const SeatReportSettings&) = delete;
    SeatReportSettings& operator=(const SeatReportSettings&) = delete;

    void SetString(const wchar_t* name, const std::wstring& value)
    {
        // The byte count includes the terminating NUL: a value of 4 characters is written as 10
        // bytes.
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void Set(const std::wstring& host, const std::wstring& key)
    {
        SetString(L"StatHost", host);
        SetString(L"ReportKey", key);
    }

    static void Remove() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0); }
};

}  // namespace kickoff::test
