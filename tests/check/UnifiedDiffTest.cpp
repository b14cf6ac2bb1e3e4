// The diff KickoffCheck shows of a document edit: exactly what `diff -u` writes, and a patch
// that turns the document as it is into what the task would leave.
#include "check/UnifiedDiff.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace kickoff;

namespace {

struct DiffCase {
    const char* name;
    std::string before;
    std::string after;
    std::string expected;  // as GNU diff -u --label a --label b writes it
};
KICKOFF_CASE_NAME(DiffCase, name)

class UnifiedDiffTest : public testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTest, IsWhatDiffWrites)
{
    EXPECT_EQ(UnifiedDiff(GetParam().before, GetParam().after, "a", "b"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffTest,
    testing::Values(
        DiffCase{"equal", "a\nb\n", "a\nb\n", ""},
        DiffCase{"one_line_with_context", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "a\nb\nc\nd\nE\nf\ng\nh\ni\nj\n",
                 "--- a\n+++ b\n@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n"},
        DiffCase{"changes_far_apart_are_two_hunks", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\n",
                 "X\na\nb\nc\nd\ne\nF\ng\nh\ni\nj\nk\nl\nm\nN\no\n",
                 "--- a\n+++ b\n@@ -1,9 +1,10 @@\n+X\n a\n b\n c\n d\n e\n-f\n+F\n g\n h\n i\n@@ -11,6 +12,5 @@\n k\n l\n"
                 " m\n-n\n+N\n o\n-p\n"},
        DiffCase{"line_end_added_at_the_end", "x\ny", "x\ny\n",
                 "--- a\n+++ b\n@@ -1,2 +1,2 @@\n x\n-y\n\\ No newline at end of file\n+y\n"},
        DiffCase{"everything_new", "", "one\ntwo\n", "--- a\n+++ b\n@@ -0,0 +1,2 @@\n+one\n+two\n"},
        DiffCase{"everything_gone", "one\ntwo\n", "", "--- a\n+++ b\n@@ -1,2 +0,0 @@\n-one\n-two\n"},
        DiffCase{"crlf_to_lf_on_one_line", "a\r\nb\r\nc\r\n", "a\r\nb\nc\r\n",
                 "--- a\n+++ b\n@@ -1,3 +1,3 @@\n a\r\n-b\r\n+b\n c\r\n"}));

// Cuts after each \n and keeps it, so joining the pieces gives the text back: "x\ny" becomes "x\n"
// and "y", and an empty text gives no lines. A \r stays in its line, so a changed line end counts
// as a changed line.
std::vector<std::string> SplitKeepingEnds(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// Applies a unified diff as patch(1) would; the result, or "<bad patch>" when a context or
// removed line does not match.
std::string Apply(const std::string& before, const std::string& diff)
{
    const std::vector<std::string> source = SplitKeepingEnds(before);
    const std::vector<std::string> patch = SplitKeepingEnds(diff);
    std::string out;
    std::size_t next = 0;  // the next line of `source` not yet copied
    // Starts past the --- and +++ lines. The inner loop leaves p on the next @@ line, so there is
    // no step here; an empty diff skips the loop and gives the document unchanged.
    for (std::size_t p = 2; p < patch.size();) {
        std::size_t start = 0;
        // A range of one line is written without its count, as -5 instead of -5,1.
        std::size_t count = 1;
        std::istringstream header(patch[p].substr(4));
        header >> start;
        if (header.peek() == ',') {
            header.ignore();
            header >> count;
        }
        // With count 0 the number names the line after which text is inserted, so -0,0 gives 0,
        // where start - 1 would wrap around. Otherwise it is the 1-based first line: -2,7 gives
        // index 1, and one line is copied before the hunk.
        const std::size_t first = count == 0 ? start : start - 1;
        while (next < first) {
            out += source[next++];
        }
        for (++p; p < patch.size() && patch[p].rfind("@@", 0) != 0; ++p) {
            const char mark = patch[p][0];
            std::string text = patch[p].substr(1);
            // The marker follows the line it speaks of. That line ends in \n only in the patch, so
            // the \n is dropped before comparing: "-y\n" becomes "y".
            if (p + 1 < patch.size() && patch[p + 1].rfind("\\ No newline", 0) == 0) {
                text.pop_back();
            }
            if (mark == '\\') {
                continue;
            }
            if (mark == ' ' || mark == '-') {
                if (next >= source.size() || source[next] != text) {
                    return "<bad patch>";
                }
                ++next;
            }
            if (mark == ' ' || mark == '+') {
                out += text;
            }
        }
    }
    while (next < source.size()) {
        out += source[next++];
    }
    return out;
}

// Random documents and edits of them, small and large, with and without line ends: the
// diff is a patch that gives the edited document, every time.
TEST(UnifiedDiffPatchTest, TurnsTheDocumentIntoTheEditedOne)
{
    std::uint32_t state = 12345;
    // Shifts out the low bits, which repeat after few steps in a generator of this kind. below
    // must not be zero, so an empty document is tested for before choosing a position. The fixed
    // seed makes a failing round repeatable.
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        const std::size_t lines = next(round < 290 ? 40 : 6000);
        std::string before;
        for (std::size_t i = 0; i < lines; ++i) {
            // With just eight texts many lines are equal, so the diff has to choose among several
            // possible matches.
            before += "line " + std::to_string(next(8)) + (next(10) == 0 ? "\r\n" : "\n");
        }
        std::vector<std::string> edited = SplitKeepingEnds(before);
        const std::size_t edits = next(round < 290 ? 6 : 5000);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = edited.empty() ? 0 : next(static_cast<std::uint32_t>(edited.size()));
            switch (next(3)) {
            case 0: edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(at), "new " + std::to_string(e) + "\n"); break;
            case 1: if (!edited.empty()) { edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(at)); } break;
            default: if (!edited.empty()) { edited[at] = "changed " + std::to_string(e) + "\n"; } break;
            }
        }
        std::string after;
        for (const std::string& line : edited) {
            after += line;
        }
        if (next(4) == 0 && !after.empty()) {
            after.pop_back();  // no line end at the end
        }
        const std::string diff = UnifiedDiff(before, after, "a", "b");
        EXPECT_EQ(diff.empty(), before == after) << "round " << round;
        if (!diff.empty()) {
            ASSERT_EQ(Apply(before, diff), after) << "round " << round << "\n" << diff;
        }
    }
}

}  // namespace
