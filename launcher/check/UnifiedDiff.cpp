/*
 * Turns two texts into hunks: both are split into line views, the common lines at either end are
 * set aside, an edit script is found for the middle, and the whole script is walked to print each
 * change with its context. The script is one list for both texts in which Keep moves on in both,
 * Delete in the first only and Insert in the second only; line positions are counted from it, so
 * it must cover every line of both.
 */
#include "check/UnifiedDiff.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kickoff {

namespace {

struct Lines {
    // Views into the string given to SplitLines, which has to outlive them.
    std::vector<std::string_view> lines;  // without their "\n"
    bool lastEnded = true;                // the last line ends with "\n"
};

// "a\nb" gives two lines with lastEnded false. "a\n" gives one line, not a second empty one, and
// an empty text gives none with lastEnded still true.
Lines SplitLines(const std::string& text)
{
    Lines result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            result.lines.emplace_back(text.data() + start, text.size() - start);
            result.lastEnded = false;
            break;
        }
        result.lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    return result;
}

enum class Op : std::uint8_t { Keep, Delete, Insert };

// The shortest edit script from n lines to m lines, equal(i, j) saying whether line i of the
// first is line j of the second (Myers), in order; every line deleted and every line inserted
// when it takes more than kMaxDiffEdits edits.
template <typename Equal>
std::vector<Op> EditScript(std::size_t n, std::size_t m, const Equal& equal)
{
    const std::size_t most = std::min(n + m, kMaxDiffEdits);
    // Diagonal k = x - y is kept at v[offset + k]. Step d touches k from -d-1 to d+1, hence the
    // spare slot at each end: most = 2 gives offset 3 and indexes 0 to 6.
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(most) + 1;
    std::vector<std::ptrdiff_t> v(2 * most + 3, 0);
    // The furthest x of each diagonal k in [-d-1, d+1] before step d, to walk back along.
    std::vector<std::vector<std::ptrdiff_t>> trace;
    const auto N = static_cast<std::ptrdiff_t>(n);
    const auto M = static_cast<std::ptrdiff_t>(m);
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= static_cast<std::ptrdiff_t>(most) && found < 0; ++d) {
        // Saved before the step changes v, since the walk back needs the values step d chose from.
        // The window has 2d + 3 entries, with diagonal k at index k + d + 1.
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            // Diagonal k is reached from k + 1 by an insert (x stays) or from k - 1 by a delete (x
            // + 1); equal neighbours go to the delete. A step writes diagonals of its own parity
            // and reads the other parity, so v can be updated in place.
            std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                               : v[offset + k - 1] + 1;
            std::ptrdiff_t y = x - k;
            while (x < N && y < M && equal(static_cast<std::size_t>(x), static_cast<std::size_t>(y))) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
    }
    std::vector<Op> script;
    if (found < 0) {
        script.assign(n, Op::Delete);
        script.insert(script.end(), m, Op::Insert);
        return script;
    }
    std::ptrdiff_t x = N;
    std::ptrdiff_t y = M;
    // Walks from the end to the start, one edit a step, so the script comes out reversed. For one
    // line A against one line B, found is 2: step 2 goes from (1, 1) to (1, 0) as an Insert, step
    // 1 to (0, 0) as a Delete, and the reversal puts the Delete first.
    for (std::ptrdiff_t d = found; d >= 0; --d) {
        const std::vector<std::ptrdiff_t>& saved = trace[static_cast<std::size_t>(d)];
        const auto at = [&saved, d](std::ptrdiff_t k) { return saved[static_cast<std::size_t>(k + d + 1)]; };
        const std::ptrdiff_t k = x - y;
        // Has to make the same choice as the forward pass, ties included, or the walk leaves the
        // path that was found.
        const std::ptrdiff_t previousK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        // In step 0 previousK is 1 and previousY -1, so the loop below takes Keep until x is 0.
        const std::ptrdiff_t previousX = d == 0 ? 0 : at(previousK);
        const std::ptrdiff_t previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            script.push_back(Op::Keep);
            --x;
            --y;
        }
        if (d > 0) {
            script.push_back(x == previousX ? Op::Insert : Op::Delete);
            x = previousX;
            y = previousY;
        }
    }
    std::reverse(script.begin(), script.end());
    return script;
}

// start counts from 0. Range(4, 3) is "5,3", Range(4, 1) is "5" and Range(0, 0) is "0,0".
std::string Range(std::size_t start, std::size_t count)
{
    // diff -u numbers lines from 1; an empty range names the line before it.
    std::string range = std::to_string(count == 0 ? start : start + 1);
    if (count != 1) {
        range += ',';
        range += std::to_string(count);
    }
    return range;
}

}  // namespace

std::string UnifiedDiff(const std::string& before, const std::string& after, const std::string& beforeName,
                        const std::string& afterName)
{
    if (before == after) {
        return {};
    }
    const Lines a = SplitLines(before);
    const Lines b = SplitLines(after);
    // A last line that lost or gained its line end differs from the same text with one.
    const auto same = [&](std::size_t i, std::size_t j) {
        const bool aEnds = i + 1 < a.lines.size() || a.lastEnded;
        const bool bEnds = j + 1 < b.lines.size() || b.lastEnded;
        return a.lines[i] == b.lines[j] && aEnds == bEnds;
    };
    std::size_t prefix = 0;
    while (prefix < a.lines.size() && prefix < b.lines.size() && same(prefix, prefix)) {
        ++prefix;
    }
    std::size_t suffix = 0;
    // Counting only what the prefix left over keeps a line from being used twice: for x, x against
    // x the prefix takes the one match and the suffix stays 0.
    while (suffix < a.lines.size() - prefix && suffix < b.lines.size() - prefix &&
           same(a.lines.size() - 1 - suffix, b.lines.size() - 1 - suffix)) {
        ++suffix;
    }
    std::vector<Op> script(prefix, Op::Keep);
    const std::vector<Op> middle =
        EditScript(a.lines.size() - prefix - suffix, b.lines.size() - prefix - suffix,
                   [&](std::size_t i, std::size_t j) { return same(prefix + i, prefix + j); });
    script.insert(script.end(), middle.begin(), middle.end());
    script.insert(script.end(), suffix, Op::Keep);

    std::string out = "--- " + beforeName + "\n+++ " + afterName + "\n";
    const auto line = [](char mark, std::string_view text, bool ended) {
        std::string shown(1, mark);
        shown.append(text.data(), text.size());
        shown += ended ? "\n" : "\n\\ No newline at end of file\n";
        return shown;
    };
    // Positions of each op in a and b.
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t op = 0;
    while (op < script.size()) {
        // The next change.
        std::size_t change = op;
        std::size_t ci = i;
        std::size_t cj = j;
        while (change < script.size() && script[change] == Op::Keep) {
            ++change;
            ++ci;
            ++cj;
        }
        if (change == script.size()) {
            break;
        }
        // The hunk: context before, changes merged while at most 2 * context lines keep apart.
        const std::size_t lead = std::min(kDiffContext, ci);
        // Cannot reach back into the hunk before, as more than 6 unchanged lines lie between them
        // and that hunk printed 3.
        std::size_t hi = ci - lead;
        std::size_t hj = cj - lead;
        std::size_t end = change;
        std::size_t ei = ci;
        std::size_t ej = cj;
        for (std::size_t scan = change; scan < script.size();) {
            if (script[scan] != Op::Keep) {
                ei += script[scan] == Op::Delete ? 1 : 0;
                ej += script[scan] == Op::Insert ? 1 : 0;
                end = ++scan;
                continue;
            }
            std::size_t run = 0;
            while (scan + run < script.size() && script[scan + run] == Op::Keep) {
                ++run;
            }
            // Six unchanged lines between two changes are printed and join them; seven split the
            // hunk and leave the middle line out. A run that ends the script is left to the
            // trailing context.
            if (scan + run == script.size() || run > 2 * kDiffContext) {
                break;
            }
            ei += run;
            ej += run;
            scan += run;
            end = scan;
        }
        const std::size_t trail = std::min(kDiffContext, std::min(a.lines.size() - ei, b.lines.size() - ej));
        out += "@@ -" + Range(hi, ei + trail - hi) + " +" + Range(hj, ej + trail - hj) + " @@\n";
        std::size_t x = hi;
        std::size_t y = hj;
        for (std::size_t k = 0; k < lead; ++k, ++x, ++y) {
            out += line(' ', a.lines[x], x + 1 < a.lines.size() || a.lastEnded);
        }
        for (std::size_t s = change; s < end; ++s) {
            switch (script[s]) {
            case Op::Keep:
                out += line(' ', a.lines[x], x + 1 < a.lines.size() || a.lastEnded);
                ++x;
                ++y;
                break;
            case Op::Delete:
                out += line('-', a.lines[x], x + 1 < a.lines.size() || a.lastEnded);
                ++x;
                break;
            case Op::Insert:
                out += line('+', b.lines[y], y + 1 < b.lines.size() || b.lastEnded);
                ++y;
                break;
            }
        }
        for (std::size_t k = 0; k < trail; ++k, ++x, ++y) {
            out += line(' ', a.lines[x], x + 1 < a.lines.size() || a.lastEnded);
        }
        // The trail ops are all Keep, so op, i and j agree again for the next search.
        op = end + trail;
        i = x;
        j = y;
    }
    return out;
}

}  // namespace kickoff
