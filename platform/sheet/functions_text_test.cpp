// The text functions, as tables of cases.

#include "functions_test_context.h"

#include "number_format.h"

using namespace kz::sheet;
using namespace kz::sheet::testing;

TEST(FunctionText, Cases)
{
    FakeSheets sheet;
    sheet.set("A1", text("Prix unitaire"));
    sheet.set("A2", 1.5);
    const FunctionCase cases[] = {
        {"LEFT", {s("abcdef"), n(3)}, text("abc")},
        {"LEFT", {s("abcdef")}, text("a")},
        {"LEFT", {s("abc"), n(10)}, text("abc")},
        {"LEFT", {s("abc"), n(-1)}, ErrorCode::Value},
        {"LEFT", {n(1234), n(2)}, text("12")},
        {"RIGHT", {s("abcdef"), n(2)}, text("ef")},
        {"RIGHT", {r("A1"), n(8)}, text("unitaire")},
        {"MID", {s("abcdef"), n(2), n(3)}, text("bcd")},
        {"MID", {s("abc"), n(5), n(2)}, text("")},
        {"MID", {s("abc"), n(0), n(2)}, ErrorCode::Value},
        {"MID", {s("abc"), n(1), n(-1)}, ErrorCode::Value},
        {"LEN", {s("été")}, 3},
        {"LEN", {r("A2")}, 3},
        {"LEN", {r("B9")}, 0},
        {"LEN", {e(ErrorCode::NA)}, ErrorCode::NA},
        {"UPPER", {s("rue des élus")}, text("RUE DES ÉLUS")},
        {"LOWER", {s("ABC")}, text("abc")},
        {"PROPER", {s("jean-marc o'neil 2e")}, text("Jean-Marc O'Neil 2E")},
        {"TRIM", {s("  a   b  c ")}, text("a b c")},
        {"CLEAN", {s("a\tb\nc")}, text("abc")},
        {"CONCATENATE", {s("a"), n(1.5), b(true)}, Value(QStringLiteral("a1") + localSeparators().decimal + QStringLiteral("5TRUE"))},
        {"CONCATENATE", {s("a"), e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"EXACT", {s("abc"), s("abc")}, boolean(true)},
        {"EXACT", {s("abc"), s("ABC")}, boolean(false)},
        {"FIND", {s("b"), s("abcb")}, 2},
        {"FIND", {s("b"), s("abcb"), n(3)}, 4},
        {"FIND", {s("B"), s("abc")}, ErrorCode::Value},
        {"FIND", {s(""), s("abc"), n(2)}, 2},
        {"FIND", {s("a"), s("abc"), n(5)}, ErrorCode::Value},
        {"SEARCH", {s("B"), s("abc")}, 2},
        {"SEARCH", {s("c?e"), s("abcdef")}, 3},
        {"SEARCH", {s("b*e"), s("abcdef")}, 2},
        {"SEARCH", {s("~*"), s("a*b")}, 2},
        {"SEARCH", {s("x"), s("abc")}, ErrorCode::Value},
        {"SUBSTITUTE", {s("a-b-c"), s("-"), s("+")}, text("a+b+c")},
        {"SUBSTITUTE", {s("a-b-c"), s("-"), s("+"), n(2)}, text("a-b+c")},
        {"SUBSTITUTE", {s("a-b-c"), s("-"), s("+"), n(3)}, text("a-b-c")},
        {"SUBSTITUTE", {s("a-b"), s("-"), s("+"), n(0)}, ErrorCode::Value},
        {"SUBSTITUTE", {s("aAa"), s("a"), s("x")}, text("xAx")},
        {"REPLACE", {s("abcdef"), n(2), n(3), s("X")}, text("aXef")},
        {"REPLACE", {s("abc"), n(4), n(0), s("d")}, text("abcd")},
        {"REPLACE", {s("abc"), n(0), n(1), s("d")}, ErrorCode::Value},
        {"REPT", {s("ab"), n(3)}, text("ababab")},
        {"REPT", {s("ab"), n(0)}, text("")},
        {"REPT", {s("ab"), n(-1)}, ErrorCode::Value},
        {"REPT", {s("ab"), n(20000)}, ErrorCode::Value},
        {"CHAR", {n(65)}, text("A")},
        {"CHAR", {n(128)}, text("€")},
        {"CHAR", {n(233)}, text("é")},
        {"CHAR", {n(0)}, ErrorCode::Value},
        {"CODE", {s("A")}, 65},
        {"CODE", {s("€uro")}, 128},
        {"CODE", {s("é")}, 233},
        {"CODE", {s("")}, ErrorCode::Value},
        {"VALUE", {s(" 12.5 ")}, 12.5},
        {"VALUE", {s("1e3")}, 1000},
        {"VALUE", {s("25%")}, 0.25},
        {"VALUE", {s("-.5")}, -0.5},
        {"VALUE", {s("12:00")}, 0.5},
        {"VALUE", {s("01/01/1900")}, 1},
        {"VALUE", {s("abc")}, ErrorCode::Value},
        {"VALUE", {n(3)}, 3},
    };
    expectCases(sheet, cases);
}

// TEXT and FIXED show numbers with the user's marks: the expected texts are
// built with them.
TEST(FunctionText, TextAndFixedUseTheLocalMarks)
{
    const NumberSeparators marks = localSeparators();
    const auto local = [&marks](const char *text) {
        QString result = QString::fromUtf8(text);
        for (QChar &c : result)
            c = c == u',' ? marks.thousands : (c == u'.' ? marks.decimal : c);
        return Value(result);
    };
    FakeSheets sheet;
    const FunctionCase cases[] = {
        {"FIXED", {n(1234.567)}, local("1,234.57")},
        {"FIXED", {n(1234.567), n(1), b(true)}, local("1234.6")},
        {"FIXED", {n(-1234.5), n(0)}, local("-1,235")},
        {"FIXED", {n(1234.5), n(-2)}, local("1,200")},
        {"FIXED", {n(2.675), n(2)}, local("2.68")},
        {"FIXED", {s("x")}, ErrorCode::Value},
        {"TEXT", {n(1234.5), s("0.00")}, local("1234.50")},
        {"TEXT", {s("3"), s("000")}, text("003")},
        {"TEXT", {s("abc"), s("0.00")}, text("abc")},
        {"TEXT", {e(ErrorCode::NA), s("0")}, ErrorCode::NA},
        {"TEXT", {n(45292.75), s("yyyy-mm-dd hh:mm")}, Value(QStringLiteral("2024-01-01 18:00").replace(u':', marks.time))},
        {"TEXT", {n(0.256), s("0.0%")}, local("25.6%")},
    };
    expectCases(sheet, cases);
}

// Where the decimal mark is a comma, a format code typed without any "." is
// read with the user's marks, as French users type them into TEXTE.
TEST(FunctionText, TextReadsCodesWrittenWithACommaAsDecimalMark)
{
    const NumberSeparators marks = localSeparators();
    if (marks.decimal != u',')
        GTEST_SKIP() << "the user's decimal mark is not a comma";
    const auto local = [&marks](const char *text) {
        QString result = QString::fromUtf8(text);
        result.replace(u'T', marks.thousands);
        return Value(result);
    };
    FakeSheets sheet;
    const FunctionCase cases[] = {
        {"TEXT", {n(1234.5), s("# ##0,00")}, local("1T234,50")},
        {"TEXT", {n(1234.5), s("0,0 \"m²\"")}, text("1234,5 m²")},
        {"TEXT", {n(1234.5), s("0.00")}, text("1234,50")},
        {"TEXT", {n(0.5), s("hh:mm")}, Value(QStringLiteral("12") + marks.time + QStringLiteral("00"))},
        {"TEXT", {n(3), s("\"a,b\" 0")}, text("a,b 3")},
    };
    expectCases(sheet, cases);
}
