#pragma once

// A small test harness for the Windows layer: Qt Test is not available in the
// cross build. Test cases register themselves; tables are plain arrays walked
// with ROW(label), which names the row in every failure inside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvi::test {

using TestFunction = void (*)();

struct Register {
    Register(const char *name, TestFunction function);
};

// Raised by REQUIRE to end the test case.
struct Abort {};

void fail(const char *file, int line, const std::string &message, bool fatal);

// Names the table row being checked until the end of the scope.
class Row
{
public:
    explicit Row(std::string label);
    ~Row();
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;

private:
    std::string m_previous;
};

inline std::string describe(std::string_view text)
{
    return '"' + std::string(text) + '"';
}
inline std::string describe(const std::string &text)
{
    return describe(std::string_view(text));
}
inline std::string describe(const char *text)
{
    return describe(std::string_view(text));
}
std::string describe(std::wstring_view text);
inline std::string describe(const std::wstring &text)
{
    return describe(std::wstring_view(text));
}
inline std::string describe(const wchar_t *text)
{
    return describe(std::wstring_view(text));
}
inline std::string describe(bool value)
{
    return value ? "true" : "false";
}
template<typename T>
std::string describe(const T &value)
    requires std::is_arithmetic_v<T>
{
    return std::to_string(value);
}
template<typename T>
std::string describe(const T &value)
    requires std::is_enum_v<T>
{
    return "enum " + std::to_string(std::int64_t(value));
}
template<typename T>
std::string describe(const std::optional<T> &value)
{
    return value ? describe(*value) : std::string("none");
}

template<typename A, typename B>
void checkEqual(const A &actual, const B &expected, const char *text, const char *file, int line, bool fatal)
{
    if (!(actual == expected))
        fail(file, line, std::string(text) + "\n      actual:   " + describe(actual) + "\n      expected: " + describe(expected),
             fatal);
}

} // namespace korvi::test

#define KORVI_CONCAT2(a, b) a##b
#define KORVI_CONCAT(a, b) KORVI_CONCAT2(a, b)

#define TEST_CASE(name)                                                       \
    static void name();                                                       \
    static const ::korvi::test::Register KORVI_CONCAT(name, _registered)(#name, name); \
    static void name()

#define ROW(label) const ::korvi::test::Row KORVI_CONCAT(row_, __LINE__)(label)

#define CHECK(expression) \
    ((expression) ? void() : ::korvi::test::fail(__FILE__, __LINE__, #expression, false))
#define REQUIRE(expression) \
    ((expression) ? void() : ::korvi::test::fail(__FILE__, __LINE__, #expression, true))
#define CHECK_EQ(actual, expected) \
    ::korvi::test::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, false)
#define REQUIRE_EQ(actual, expected) \
    ::korvi::test::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, true)
