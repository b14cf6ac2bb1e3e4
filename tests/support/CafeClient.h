#pragma once
// Stands in the café client on the test seat: its menu process (a copied sleeper program
// started under the menu's name), its services (created through the service manager) and
// its registry key in the 32-bit view. Everything made is removed again on destruction.

#include "base/Handles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kickoff::test {

class CafeClient {
public:
    static constexpr const wchar_t* kClientKey = L"SOFTWARE\\{5A0C31D2-7E64-4f18-9B2D-0C4E8A6B13F7}";

    // Removes what an earlier, interrupted run may have left: menu processes, the three
    // client services and the client key. A test starts from a seat without the client.
    CafeClient();
    ~CafeClient();
    CafeClient(const CafeClient&) = delete;
    CafeClient& operator=(const CafeClient&) = delete;

    // Starts a process whose file name is exactly `exeName` (any letter case).
    void StartMenuProcess(const std::wstring& exeName);
    // Creates a demand-start service of that name (deleting one an interrupted run left); its
    // state plays no part in the probe.
    void CreateService(const std::wstring& serviceName);

    // The client key (32-bit view): GInfo records and values.
    void SetGameRecord(int gid, const std::wstring& record);
    void SetStringValue(const std::wstring& name, const std::wstring& value);
    void SetDwordValue(const std::wstring& name, DWORD value);

    static void RemoveAll();

private:
    std::wstring folder_;
    std::vector<UniqueProcessInfo> processes_;
    std::vector<std::wstring> services_;
    bool keyCreated_ = false;
};

}  // namespace kickoff::test
