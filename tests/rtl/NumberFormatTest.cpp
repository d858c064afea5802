/*
 * Pins down how numbers are written from picture strings, how they are written in their shortest
 * form, and how they are read back from text. Parameter tables, one per topic, feed a single
 * FormatFloat test, while the other tests loop over tables of their own. A shared helper checks
 * that bad text is refused by both the Try function and the raising one. The fixtures hold Spanish
 * settings for the length of a test, because functions called without a settings argument depend
 * on the ones in force.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumberFormat.h"

namespace {

// Spanish settings: "," decimals and "." thousands.
class NumberFormatTest : public ::testing::Test {
protected:
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

struct PictureCase {
    const char* picture;
    double value;
    const char* expected;
};

// googletest finds this function through the argument's namespace and uses it to show the
// parameter in listings and failures. Without it the struct would be printed as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << '[' << c.picture << "] " << c.value;
}

class FormatFloatPicture : public ::testing::TestWithParam<PictureCase> {
protected:
    // This suite derives from TestWithParam and not from NumberFormatTest, so it has to pin the
    // settings itself.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

// Every text must be refused by the Try form, which leaves the value alone,
// and make the raising form throw EConvertError "'TEXT' + complaint".
template <typename T, typename Try, typename Raise>
void expectRefused(std::initializer_list<const char*> texts, Try tryRead, Raise read,
                   const QString& complaint)
{
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString input = QString::fromUtf8(text);
        // A marker value: a Try function that stored zero or a partial result before failing would
        // change it.
        T value = 42;
        EXPECT_FALSE(tryRead(input, value));
        EXPECT_EQ(value, 42);
        try {
            read(input);
            // Records the failure and goes on with the next text, where FAIL would leave the
            // helper at once.
            ADD_FAILURE() << "no exception";
        } catch (const rtl::EConvertError& e) {
            // The complaint begins with the closing quote, so the input abc must give 'abc'
            // followed by the rest of the sentence.
            EXPECT_EQ(e.message(), u'\'' + input + complaint);
        }
    }
}

}  // namespace

TEST_P(FormatFloatPicture, WritesThePicture)
{
    const PictureCase& c = GetParam();
    EXPECT_EQ(rtl::FormatFloat(QString::fromUtf8(c.picture), c.value),
              QString::fromUtf8(c.expected));
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. 1.115 is also stored below the half,
// but by only about 9e-18: to 17 significant digits it reads 1.1150000000000000 and gives 1,12,
// while 1.005 reads 1.0049999999999999 and gives 1,00. 0.49999999999999994 catches rounding done
// by adding 0.5, since that sum is 1 in double arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatPicture,
    ::testing::Values(PictureCase{"0", 0.5, "1"}, PictureCase{"0", 1.5, "2"},
                      PictureCase{"0", 2.5, "3"}, PictureCase{"0", -2.5, "-3"},
                      PictureCase{"0.00", 0.125, "0,13"}, PictureCase{"0.00", 1.115, "1,12"},
                      // 1.005 and 0.015 are stored just below the half.
                      PictureCase{"0.00", 1.005, "1,00"}, PictureCase{"0.00", 0.015, "0,01"},
                      PictureCase{"0", 0.49999999999999994, "0"}, PictureCase{"0.0", 9.96, "10,0"},
                      PictureCase{"#,##0", 999.5, "1.000"}, PictureCase{"#,##0", -999.5, "-1.000"},
                      PictureCase{"0.000", 0.0005, "0,001"}));

// A 0 forces a digit where # leaves it out, so 0.04 gives nothing with "#.#" but 0,0 with "#0.0".
// Whole places to the right of a 0 are forced as well: "#0#" writes 5 as 05. Whole digits are
// never cut to fit the picture, so ".00" writes 12,50, and a second decimal point is ignored, so
// "0.0.0" has two decimals.
INSTANTIATE_TEST_SUITE_P(
    Digits, FormatFloatPicture,
    ::testing::Values(PictureCase{"00000", 42, "00042"}, PictureCase{"000", -5, "-005"},
                      PictureCase{"#", 123.456, "123"}, PictureCase{"#", 0, ""},
                      PictureCase{"#.##", 0, ""}, PictureCase{"#.#", 0.04, ""},
                      PictureCase{"#0.0", 0.04, "0,0"}, PictureCase{"0.##", 1.5, "1,5"},
                      PictureCase{"#.##", 1, "1"}, PictureCase{"##0.0#", 12.345, "12,35"},
                      PictureCase{"#.0", 0.5, ",5"}, PictureCase{".00", 12.5, "12,50"},
                      PictureCase{"0.0.0", 1.25, "1,25"}, PictureCase{"#0#", 5, "05"},
                      PictureCase{"0.00", 1e-20, "0,00"},
                      PictureCase{"0.0", 1e16, "10000000000000000,0"},
                      PictureCase{"0", 9.9e16, "99000000000000000"},
                      PictureCase{"0.00", 123456789012345.678, "123456789012345,67"}));

// A comma among the places only switches grouping on; its position does not matter. "##,##" writes
// 12345 as 12.345, in threes, and the separator written comes from the settings.
INSTANTIATE_TEST_SUITE_P(Grouping, FormatFloatPicture,
                         ::testing::Values(PictureCase{"#,##0.00", 1234567.891, "1.234.567,89"},
                                           PictureCase{"#,##0.00", -1234.5, "-1.234,50"},
                                           PictureCase{"#,##0.00", 0.5, "0,50"},
                                           PictureCase{"#,#", 1234567, "1.234.567"},
                                           PictureCase{"0,0", 1234567, "1.234.567"},
                                           PictureCase{"##,##", 12345, "12.345"},
                                           PictureCase{"#,##0", 100, "100"}));

// The number of whole places sets how many digits stand before the decimal separator, and the
// exponent follows: "00.0E+0" writes 12345 as 12,3E+3. E+ shows the sign of a positive exponent,
// while E- shows just a negative one. Rounding can carry into the exponent, so 9.99 with one
// decimal becomes 1,0E+1. Seven exponent zeros still give four digits.
INSTANTIATE_TEST_SUITE_P(Scientific, FormatFloatPicture,
                         ::testing::Values(PictureCase{"0.00E+00", 12345.678, "1,23E+04"},
                                           PictureCase{"0.00E-00", 12345.678, "1,23E04"},
                                           PictureCase{"0.00E-00", 0.00012345, "1,23E-04"},
                                           PictureCase{"0.00E+0", 1.5e-10, "1,50E-10"},
                                           PictureCase{"0.###E+000", 123456, "1,235E+005"},
                                           PictureCase{"0.00e-0", 1234, "1,23e3"},
                                           PictureCase{"#.##E+0", 0, "0E+0"},
                                           PictureCase{"0.00E+00", 0, "0,00E+00"},
                                           PictureCase{"0.00E+00", -12.5, "-1,25E+01"},
                                           PictureCase{"00.0E+0", 12345, "12,3E+3"},
                                           PictureCase{"#0.0#E+00", 0.000123, "12,3E-05"},
                                           PictureCase{"0,000.0E+0", 12345678, "1.234,6E+4"},
                                           PictureCase{"0E+0", 0.5, "5E-1"},
                                           PictureCase{"0.0E+0", 9.99, "1,0E+1"},
                                           PictureCase{"0.0E+0", 1e300, "1,0E+300"},
                                           PictureCase{"0.00E+0000000", 5, "5,00E+0000"},
                                           // After the exponent, placeholders are text.
                                           PictureCase{"0.0E+0 #0.,E+0", 12345, "1,2E+4 #0.,E+0"},
                                           PictureCase{"0E+0+0", -5, "-5E+0+0"}));

// A literal between places splits the number, and surplus leading digits go to the first place:
// "0x0y0" writes 1234 as 12x3y4. A semicolon inside quotes does not start a section. The minus
// sign precedes a leading literal, as in -$12,50. A backslash is plain text, and an unclosed quote
// runs to the end of the picture.
INSTANTIATE_TEST_SUITE_P(
    Literals, FormatFloatPicture,
    ::testing::Values(PictureCase{"\"$\"#,##0.00", 12.5, "$12,50"},
                      PictureCase{"\"$\"#,##0.00", -12.5, "-$12,50"}, PictureCase{"'x'0", 3, "x3"},
                      PictureCase{"#,##0.00 \"Bs\"", 1234.5, "1.234,50 Bs"},
                      PictureCase{"0\"a;b\"0", 12, "1a;b2"}, PictureCase{"x0y0z", 5, "x0y5z"},
                      PictureCase{"0x0y0", 1234, "12x3y4"}, PictureCase{"0.0x0", 1.25, "1,2x5"},
                      PictureCase{"#x#", 5, "x5"}, PictureCase{"0 %", 12, "12 %"},
                      PictureCase{"0\\0", 5, "0\\5"}, PictureCase{"0 'abierto", 5, "5 abierto"},
                      PictureCase{"\"a\"", 5, "a"}));

// The sections serve positive, negative and zero values, in that order. The section is chosen
// before rounding, so 0.001 uses the first one and shows 0,00 instead of cero. A negative section
// gets no automatic sign, hence (12,35) for -12.345. An empty negative section falls back to the
// first and brings the sign back, so -1 gives -1,00.
INSTANTIATE_TEST_SUITE_P(Sections, FormatFloatPicture,
                         ::testing::Values(PictureCase{"0.00;(0.00)", -12.345, "(12,35)"},
                                           PictureCase{"0.00;(0.00);\"cero\"", 0, "cero"},
                                           PictureCase{"0.00;(0.00);\"cero\"", -0.0, "cero"},
                                           PictureCase{"0.00;(0.00);\"cero\"", 0.001, "0,00"},
                                           PictureCase{"0.0;-0.0;\"cero\"", -0.04, "-0,0"},
                                           PictureCase{"\"a\";\"b\";\"c\"", -5, "b"},
                                           PictureCase{"\"a\";\"b\";\"c\"", 0, "c"},
                                           PictureCase{"\"a\";\"b\";\"c\";\"d\"", 0, "c"},
                                           PictureCase{"0.00;;\"z\"", -1, "-1,00"},
                                           PictureCase{"0;;", 0, "0"}, PictureCase{";0", -5, "5"},
                                           PictureCase{";", 5, "5"}, PictureCase{"0;", -5, "-5"},
                                           PictureCase{"", 1234.5, "1234,5"}));

// The original writes "-0" and "-0,00" for negatives that round to zero; a
// zero is written without a sign here.
INSTANTIATE_TEST_SUITE_P(ZeroHasNoSign, FormatFloatPicture,
                         ::testing::Values(PictureCase{"0", -0.4, "0"},
                                           PictureCase{"0.00", -0.001, "0,00"},
                                           PictureCase{"#,##0.00", -0.001, "0,00"},
                                           PictureCase{"0.00", -0.0, "0,00"},
                                           PictureCase{"0.0E+0", -0.0, "0,0E+0"}));

// From 1e17 on the picture is dropped and the shortest general form is written, whereas 9.9e16 in
// the Digits table still follows its picture. Infinities and NaN have no digits to place and
// become words.
INSTANTIATE_TEST_SUITE_P(
    BeyondFixedDigits, FormatFloatPicture,
    ::testing::Values(PictureCase{"0", 1e17, "1E17"}, PictureCase{"#,##0", 1e20, "1E20"},
                      PictureCase{"0", -1.5e300, "-1,5E300"},
                      PictureCase{"0.00", std::numeric_limits<double>::infinity(), "INF"},
                      PictureCase{"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
                      PictureCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"}));

TEST_F(NumberFormatTest, FormatFloatUsesTheGivenSettings)
{
    // Passed as an argument, these settings win over the Spanish ones that the fixture keeps in
    // force.
    rtl::FormatSettings english;
    english.decimalSeparator = u'.';
    english.thousandSeparator = u',';
    EXPECT_EQ(rtl::FormatFloat(QStringLiteral("#,##0.00"), 1234567.891, english),
              QStringLiteral("1,234,567.89"));
    EXPECT_EQ(rtl::FloatToStr(1.5, english), QStringLiteral("1.5"));
}

TEST_F(NumberFormatTest, FloatToStrWritesTheShortestFormOfFifteenDigits)
{
    struct Case {
        double value;
        const char* expected;
    };
    // Rounding to 15 significant digits hides binary noise: 0.1 + 0.2 is stored as
    // 0.30000000000000004 and gives 0,3. Plain notation ends at 15 whole digits, so 1e14 is
    // written out and 1e15 becomes 1E15. On the small side 0.00001 is still plain and 0.000001 is
    // 1E-6. 2.5e-320 is a subnormal with few bits of precision, hence its uneven digits.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {-123.456, "-123,456"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {999999999999999, "999999999999999"},
        {123456789012345.6, "123456789012346"},
        {1e15, "1E15"},
        {1e14, "100000000000000"},
        {1.23456789012345e20, "1,23456789012345E20"},
        {0.00001, "0,00001"},
        {0.000099999999999999995, "0,0001"},
        {0.000001, "1E-6"},
        {-1.5e-10, "-1,5E-10"},
        {1.7976931348623157e308, "1,79769313486232E308"},
        {2.5e-320, "2,49997216795671E-320"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(rtl::FloatToStr(c.value), QString::fromUtf8(c.expected));
    }
}

TEST_F(NumberFormatTest, ReadsNumbersWithTheDecimalSeparator)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Digits may be missing on one side of the separator, but not on both: a lone "," is in the
    // table of refused texts.
    const Case cases[] = {
        {"12", 12}, {"1,5", 1.5}, {" 1,5 ", 1.5}, {"\t7", 7},   {"-1,5e-2", -0.015}, {"1E+3", 1000},
        {"+3", 3},  {",5", 0.5},  {"5,", 5},      {"0,1", 0.1}, {"1e308", 1e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a function that returns true without storing a result is noticed.
        double value = -1;
        EXPECT_TRUE(rtl::TryStrToFloat(QString::fromUtf8(c.text), value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(rtl::StrToFloat(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST_F(NumberFormatTest, RefusesMalformedNumbersNamingTheText)
{
    // The point is refused even as a thousands separator, and 1e400 is refused instead of becoming
    // infinity. The last text is 12 in Arabic-Indic digits, which do not count as digits here.
    expectRefused<double>(
        {"", " ", "abc", "12a", "1.5", "1.000,5", "1,,5", "--1", "1e", "e5", ",", "$10", "0x10",
         "INF", "NAN", "1e400", "1 5", "+-1", "١٢"},
        [](const QString& text, double& value) { return rtl::TryStrToFloat(text, value); },
        [](const QString& text) { (void)rtl::StrToFloat(text); },
        QStringLiteral("' no es un valor numérico válido"));
}

TEST_F(NumberFormatTest, ReadsIntegers)
{
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // Hexadecimal is marked by $ or 0x, with the sign in front of the mark, so -$10 is -16. The
    // lowest int64_t has the magnitude 9223372036854775808, one more than the highest, so reading
    // the digits into an int64_t first and negating later would overflow.
    const Case cases[] = {
        {"12", 12},
        {" -12 ", -12},
        {"+12", 12},
        {"$1F", 31},
        {"$ff", 255},
        {"0x1F", 31},
        {"-$10", -16},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"2147483648", 2147483648LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rtl::StrToInt64(QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(rtl::StrToInt(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
}

TEST_F(NumberFormatTest, RefusesMalformedIntegersNamingTheText)
{
    // One step past either end of int64_t is refused rather than wrapped, and so is a hexadecimal
    // mark with no digits after it.
    expectRefused<std::int64_t>(
        {"", "12a", "1,0", "9223372036854775808", "-9223372036854775809", "$", "0x", "$G", "--1",
         "1 2", "1e3"},
        [](const QString& text, std::int64_t& value) { return rtl::TryStrToInt64(text, value); },
        [](const QString& text) { (void)rtl::StrToInt64(text); },
        QStringLiteral("' no es un valor entero válido"));
    // One above the top of int: the same text is valid for StrToInt64, so StrToInt must check its
    // own narrower range.
    EXPECT_THROW(rtl::StrToInt(QStringLiteral("2147483648")), rtl::EConvertError);
}
