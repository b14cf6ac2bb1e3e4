#pragma once
// Names the cases of a parameter table in test listings: CTest shows each value-parameterized
// test with what PrintTo prints for its case.
//
//     struct PathCase { std::wstring input; std::wstring expected; };
//     KICKOFF_CASE_NAME(PathCase, input)

#include "TestFiles.h"

#include <ostream>
#include <string>
#include <type_traits>

namespace kickoff::test {

// A name must stay on one line of the listing: control characters print as dots. Wide text
// prints as UTF-8; narrow text is taken as bytes and keeps printable ASCII only. A name that
// would end with a backslash gets a dot after it: gtest_discover_tests would read that
// backslash as escaping the separator of its test list and lose the next case.
inline void PrintCaseText(std::string text, bool bytes, std::ostream* os)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (bytes && byte > 0x7F)) {
            c = '.';
        }
    }
    if (!text.empty() && text.back() == '\\') {
        text += '.';
    }
    *os << text;
}
inline void PrintCaseName(const std::wstring& name, std::ostream* os)
{
    PrintCaseText(Narrow(name), false, os);
}
inline void PrintCaseName(const wchar_t* name, std::ostream* os)
{
    PrintCaseText(Narrow(name != nullptr ? name : L""), false, os);
}
inline void PrintCaseName(const std::string& name, std::ostream* os)
{
    PrintCaseText(name, true, os);
}
inline void PrintCaseName(const char* name, std::ostream* os)
{
    PrintCaseText(name != nullptr ? name : "", true, os);
}
template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
void PrintCaseName(Number number, std::ostream* os)
{
    *os << number;
}

}  // namespace kickoff::test

// Declares PrintTo for a case struct, printing one of its members as the case's name. Use it
// in the namespace of the case struct.
#define KICKOFF_CASE_NAME(CaseType, member)                          \
    [[maybe_unused]] void PrintTo(const CaseType& c, std::ostream* os) \
    {                                                                  \
        ::kickoff::test::PrintCaseName(c.member, os);                  \
    }
