/*
 * Runs every registered case in registration order and prints each failure with its file, line and
 * current row label. After each case it prints PASS or FAIL, then a total, and the exit code is 1
 * if any case failed. Register adds cases during static initialization, and fail counts failures
 * for the running case. A fatal failure throws Abort, which main catches so that the next case can
 * run.
 */
#include "test_harness.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace korvi::test {

namespace {

struct Case {
    const char *name;
    TestFunction function;
};

// A function-local static, so it already exists when Register runs from static initializers in
// other files.
std::vector<Case> &registry()
{
    static std::vector<Case> cases;
    return cases;
}

std::string currentRow;
int failuresInCase = 0;

} // namespace

Register::Register(const char *name, TestFunction function)
{
    registry().push_back({name, function});
}

// Saves the outer label and restores it in the destructor, so nested rows unwind correctly.
Row::Row(std::string label)
    : m_previous(std::exchange(currentRow, std::move(label)))
{
}

Row::~Row()
{
    currentRow = std::move(m_previous);
}

void fail(const char *file, int line, const std::string &message, bool fatal)
{
    ++failuresInCase;
    std::printf("  %s:%d: %s%s%s\n", file, line, currentRow.empty() ? "" : ("[" + currentRow + "] ").c_str(),
                fatal ? "required: " : "", message.c_str());
    if (fatal)
        throw Abort{};
}

std::string describe(std::wstring_view text)
{
    std::string out = "L\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
    }
    return out + '"';
}

} // namespace korvi::test

int main()
{
    using namespace korvi::test;
    int passed = 0;
    int failed = 0;
    for (const Case &testCase : registry()) {
        failuresInCase = 0;
        try {
            testCase.function();
        } catch (const Abort &) {
        } catch (const std::exception &error) {
            // Any other std::exception counts as one non-fatal failure of the case instead of
            // ending the whole run.
            fail(__FILE__, __LINE__, std::string("unexpected exception: ") + error.what(), false);
        }
        currentRow.clear();
        std::printf("%s %s\n", failuresInCase == 0 ? "PASS" : "FAIL", testCase.name);
        ++(failuresInCase == 0 ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
