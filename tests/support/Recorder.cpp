/*
 * Places copies of Recorder.exe for tests and reads back what they recorded. PlaceRecorder comes
 * first: the path it returns is what RecordFileOf and SetRecorderExitCode extend with their
 * suffixes, and ReadRecords turns a record file into structs.
 */
#include "Recorder.h"

#include "TestFiles.h"
#include "base/TextEncoding.h"

#include <stdexcept>

namespace kickoff::test {

std::vector<RecordedStart> ReadRecords(const std::wstring& path)
{
    std::vector<RecordedStart> records;
    if (!FileExists(path)) {
        return records;
    }
    const std::string bytes = ReadBytes(path);
    // The text is UTF-16, two bytes a unit, so an odd count means a cut file.
    if (bytes.size() % 2 != 0) {
        throw std::runtime_error("record file with an odd byte count: " + Narrow(path));
    }
    const std::wstring text = WideFromUtf16Le(bytes);
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (std::size_t end = text.find(L'\0'); end != std::wstring::npos; end = text.find(L'\0', start)) {
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Each field ends in its own NUL, so after the last one `start` equals the text size; a
    // difference means an unterminated field. Empty text passes and yields no records.
    if (start != text.size() || fields.size() % record::kFields != 0) {
        throw std::runtime_error("record file with an incomplete record: " + Narrow(path));
    }
    for (std::size_t i = 0; i < fields.size(); i += record::kFields) {
        if (fields[i] != record::kMarker) {
            throw std::runtime_error("record file without its marker: " + Narrow(path));
        }
        RecordedStart recorded;
        recorded.commandLine = fields[i + 1];
        recorded.currentDir = fields[i + 2];
        recorded.parentProcessId = static_cast<DWORD>(std::stoul(fields[i + 3]));
        recorded.modulePath = fields[i + 4];
        records.push_back(std::move(recorded));
    }
    return records;
}

std::wstring PlaceRecorder(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring dir = folder.empty() || folder.back() == L'\\' ? folder : folder + L'\\';
    // The result is ignored because the folder may already exist; a real failure shows in the copy
    // below, which overwrites an older file.
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring copy = dir + name;
    if (!CopyFileW((ProgramDir() + L"Recorder.exe").c_str(), copy.c_str(), FALSE)) {
        throw std::runtime_error("cannot copy Recorder.exe to " + Narrow(copy) + ", error " +
                                 std::to_string(GetLastError()));
    }
    return copy;
}

std::wstring RecordFileOf(const std::wstring& exePath)
{
    return exePath + record::kRecordFileSuffix;
}

void SetRecorderExitCode(const std::wstring& exePath, DWORD code)
{
    WriteBytes(exePath + record::kExitFileSuffix, std::to_string(code));
}

}  // namespace kickoff::test
