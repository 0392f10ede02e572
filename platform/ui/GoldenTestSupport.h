/*
 * Compares a view dump with a stored golden file in GoogleTest executables. expectGolden reads
 * <directory>/<name>.txt byte for byte and, on a mismatch, reports a failure that carries a line
 * diff. lineDiff builds that diff by splitting both texts with lines and aligning them through a
 * longest-common-subsequence table. If BROOKWISE_UPDATE_GOLDEN is set to any value, even 0, the
 * file is overwritten with the actual text and nothing is compared. Failures go through
 * ADD_FAILURE, so the test keeps running after one.
 */
#pragma once

// Golden-file comparison of view dumps, for test executables (uses GoogleTest).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace golden_test {

// Splits on '\n' with getline, so a trailing newline adds no empty last line: "a\nb\n" and "a\nb"
// both give two lines.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A line diff (longest common subsequence), enough for trees of a few dozen lines.
inline std::string lineDiff(const std::string& expected, const std::string& actual) {
    auto a = lines(expected), b = lines(actual);
    // common[i][j] is the length of the longest common subsequence of a[i..] and b[j..]; the extra
    // row and column of zeros stand for empty suffixes.
    std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    // Filled from the ends backwards so each cell reads only cells already computed; `i-- > 0`
    // counts an unsigned index down to zero without wrapping.
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] =
                a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::string out;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out += "  " + a[i++] + "\n";
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            out += "- " + a[i++] + "\n";
        } else {
            out += "+ " + b[j++] + "\n";
        }
    }
    return out;
}

// Compares with <directory>/<name>.txt; BROOKWISE_UPDATE_GOLDEN=1 rewrites the file instead. Callers pass
// a directory beside their own source, e.g. std::filesystem::path(__FILE__).parent_path() / "golden".
inline void expectGolden(const std::filesystem::path& directory, const std::string& name,
                         const std::string& actual) {
    auto path = directory / (name + ".txt");
    if (std::getenv("BROOKWISE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "no golden dump " << path << " (BROOKWISE_UPDATE_GOLDEN=1 writes it); actual:\n"
                      << actual;
        return;
    }
    // Reads the whole file unchanged; binary mode on both the read and the write keeps the
    // comparison exact, including line endings.
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected != actual)
        ADD_FAILURE() << "view dump differs from " << path << " (- golden, + actual):\n"
                      << lineDiff(expected, actual);
}

}  // namespace golden_test
