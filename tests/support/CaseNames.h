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

inline void PrintCaseName(const std::wstring& name, std::ostream* os)
{
    *os << Narrow(name);
}
inline void PrintCaseName(const wchar_t* name, std::ostream* os)
{
    *os << Narrow(name);
}
inline void PrintCaseName(const std::string& name, std::ostream* os)
{
    *os << name;
}
inline void PrintCaseName(const char* name, std::ostream* os)
{
    *os << name;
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
