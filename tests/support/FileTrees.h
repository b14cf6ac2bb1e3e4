#pragma once
// Trees for the tests of file operations: folders on the test drives, folder links made on the
// Unix side, and paths past MAX_PATH.

#include <string>

namespace kickoff::test {

// A new, empty folder at the root of a drive (the prefix's test drives D: to G:, or C:);
// removed with everything in it on destruction.
class DriveFolder {
public:
    explicit DriveFolder(wchar_t drive);
    ~DriveFolder();
    DriveFolder(const DriveFolder&) = delete;
    DriveFolder& operator=(const DriveFolder&) = delete;

    // The folder with a trailing backslash.
    [[nodiscard]] const std::wstring& path() const { return path_; }
    [[nodiscard]] std::wstring operator/(const std::wstring& relative) const { return path_ + relative; }

private:
    std::wstring path_;
};

// A Unix symbolic link to a folder, which Windows code on Wine sees as a folder reparse point
// (a link made from Windows code does nothing on this Wine). Made on construction, removed
// again on the Unix side on destruction (Wine cannot remove it).
class UnixFolderLink {
public:
    UnixFolderLink(const std::wstring& link, const std::wstring& target);
    ~UnixFolderLink();
    UnixFolderLink(const UnixFolderLink&) = delete;
    UnixFolderLink& operator=(const UnixFolderLink&) = delete;

    // False when the link could not be made (not running under Wine): the test is skipped.
    [[nodiscard]] bool made() const { return made_; }

private:
    std::wstring link_;
    bool made_ = false;
};

// A tree whose paths may pass MAX_PATH, written and removed through "\\?\" paths (the C++
// library's file functions stop at MAX_PATH). Removed with everything in it on destruction.
class LongPathTree {
public:
    explicit LongPathTree(std::wstring root) : root_(std::move(root)) {}
    ~LongPathTree();
    LongPathTree(const LongPathTree&) = delete;
    LongPathTree& operator=(const LongPathTree&) = delete;

    // Writes a file below the root, with its folders.
    void Write(const std::wstring& path, const std::string& bytes) const;

private:
    std::wstring root_;
};

[[nodiscard]] bool LongPathExists(const std::wstring& path);

}  // namespace kickoff::test
