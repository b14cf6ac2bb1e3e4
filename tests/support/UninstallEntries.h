#pragma once
// Uninstall entries of installed programs (subkeys of the Uninstall key below
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion) made for one test or benchmark, in the
// 64-bit or the 32-bit registry view, and removed again on destruction, together with a
// view's Uninstall key when this made it.
// Header-only: the benchmarks use it without the test framework.

#include "base/Handles.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace kickoff::test {

class UninstallEntries {
public:
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // Every entry made here starts with this and the process id, so that leftovers of an
    // interrupted run are recognised and removed.
    static constexpr const wchar_t* kNamePrefix = L"KickoffTest-";

    UninstallEntries()
    {
        static std::atomic<unsigned> made{0};
        prefix_ = ProcessPrefix() + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++made);
        RemoveLeftovers();
    }
    ~UninstallEntries()
    {
        for (const Entry& entry : entries_) {
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kKey) + L"\\" + entry.name).c_str(), entry.view, 0);
        }
        for (const REGSAM view : madeRoots_) {
            RemoveRootWhenEmpty(view);
        }
    }
    UninstallEntries(const UninstallEntries&) = delete;
    UninstallEntries& operator=(const UninstallEntries&) = delete;

    // Unique to this object: a name no other entry on the seat has.
    [[nodiscard]] const std::wstring& prefix() const { return prefix_; }

    // Creates the entry prefix() + suffix in a view (KEY_WOW64_64KEY or KEY_WOW64_32KEY) and
    // returns its name below the Uninstall key.
    std::wstring Add(REGSAM view, const std::wstring& suffix)
    {
        const std::wstring name = prefix_ + suffix;
        UniqueKey root;
        DWORD rootDisposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | view, nullptr, root.put(),
                            &rootDisposition) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot create the Uninstall key");
        }
        if (rootDisposition == REG_CREATED_NEW_KEY) {
            madeRoots_.push_back(view);
        }
        UniqueKey key;
        if (RegCreateKeyExW(root.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(),
                            nullptr) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot create an uninstall entry");
        }
        entries_.push_back({view, name});
        return name;
    }

    // Sets a value of an entry made by Add.
    void SetValue(REGSAM view, const std::wstring& name, const wchar_t* valueName, DWORD type, const void* data,
                  DWORD bytes)
    {
        UniqueKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kKey) + L"\\" + name).c_str(), 0, KEY_SET_VALUE | view,
                          key.put()) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot open an uninstall entry");
        }
        if (RegSetValueExW(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), bytes) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot set a value of an uninstall entry");
        }
    }

    // Add with a DisplayName (REG_SZ).
    std::wstring AddNamed(REGSAM view, const std::wstring& suffix, const std::wstring& displayName)
    {
        const std::wstring name = Add(view, suffix);
        SetValue(view, name, L"DisplayName", REG_SZ, displayName.c_str(),
                 static_cast<DWORD>((displayName.size() + 1) * sizeof(wchar_t)));
        return name;
    }

private:
    struct Entry {
        REGSAM view;
        std::wstring name;
    };

    static std::wstring ProcessPrefix()
    {
        return std::wstring(kNamePrefix) + std::to_wstring(GetCurrentProcessId()) + L"-";
    }

    // Entries of other processes: this process's own belong to objects still alive.
    static void RemoveLeftovers()
    {
        const std::wstring own = ProcessPrefix();
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            UniqueKey root;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | view, root.put()) != ERROR_SUCCESS) {
                continue;
            }
            std::vector<std::wstring> stale;
            wchar_t name[256];
            for (DWORD index = 0;; ++index) {
                DWORD chars = 256;
                if (RegEnumKeyExW(root.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS) {
                    break;
                }
                const std::wstring entry = name;
                if (entry.rfind(kNamePrefix, 0) == 0 && entry.rfind(own, 0) != 0) {
                    stale.push_back(entry);
                }
            }
            for (const std::wstring& entry : stale) {
                RegDeleteKeyExW(root.get(), entry.c_str(), view, 0);
            }
        }
    }

    static void RemoveRootWhenEmpty(REGSAM view)
    {
        DWORD subkeys = 1;
        DWORD values = 1;
        {
            UniqueKey root;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | view, root.put()) != ERROR_SUCCESS) {
                return;
            }
            RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr);
        }
        if (subkeys == 0 && values == 0) {
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, view, 0);
        }
    }

    std::wstring prefix_;
    std::vector<Entry> entries_;
    std::vector<REGSAM> madeRoots_;
};

}  // namespace kickoff::test
