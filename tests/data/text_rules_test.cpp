/*
 * Checks the rules that turn numbers, names and stored values into text, and those that read
 * numbers back out of text. Most tests are a table of inputs and expected results run through one
 * loop. The two readers differ on bad input: leadingNumber takes what it can from the start and
 * falls back to 0, while boxInteger accepts the whole text or gives an error. The last test covers
 * a separate rule, which bidirectional control characters stay in a shown value.
 */
#include "data/text_rules.h"

#include <gtest/gtest.h>

namespace data {
namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfATextAndStops) {
  struct Case {
    const char* text;
    double expected;
  };
  // Blanks and tabs before the number are skipped, but a blank after the sign ends it, so "- 3"
  // gives 0. Exponents and hex are not read: "1e3" stops at the e and gives 1, "0x10" stops at the
  // x and gives 0. Arabic-Indic digits do not count as digits.
  const Case cases[] = {
      {"", 0},     {"05", 5},     {" 7", 7},      {"\t7", 7}, {"12abc", 12}, {"-3", -3}, {"+4", 4},        {"1.5", 1.5},
      {".5", 0.5}, {"-.5", -0.5}, {"1.", 1},      {"abc", 0}, {"-", 0},      {".", 0},   {"- 3", 0},       {"1 2", 1},
      {"1e3", 1},  {"0x10", 0},   {"1430", 1430}, {"00", 0},  {"١٢", 0},     {"7 ", 7},  {"3.25.1", 3.25},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumberText, WritesPlainDecimalWithoutLeadingOrTrailingZeros) {
  EXPECT_EQ(numberText(int64_t{0}), "0");
  EXPECT_EQ(numberText(int64_t{5}), "5");
  EXPECT_EQ(numberText(int64_t{-3}), "-3");
  EXPECT_EQ(numberText(int64_t{1430}), "1430");
  struct Case {
    double value;
    const char* expected;
  };
  // Negative zero loses its sign, and 1e15 comes out as all its digits, not in exponent form.
  const Case cases[] = {{0.0, "0"},     {-0.0, "0"},        {5.0, "5"},
                        {12.5, "12.5"}, {33.333, "33.333"}, {0.1, "0.1"},
                        {100.0, "100"}, {-1.25, "-1.25"},   {1e15, "1000000000000000"}};
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.expected) << c.value;
}

TEST(RatioText, RoundsExactlyHalfToEvenToThreeDecimals) {
  struct Case {
    int64_t recorded, total;
    const char* expected;
  };
  // The percentage is recorded * 100 / total, with trailing zeros dropped and two spaces before
  // the sign. A total of 0 gives 0 instead of dividing. 1 of 200000 is 0.0005, an exact half that
  // goes to the even 0, while 1 of 150000 is about 0.00067 and rounds up to 0.001.
  const Case cases[] = {
      {3, 10, "30  %"},
      {1, 3, "33.333  %"},
      {2, 3, "66.667  %"},
      {1, 8, "12.5  %"},
      {0, 10, "0  %"},
      {10, 10, "100  %"},
      {0, 0, "0  %"},
      // 1/16 % = 0.0625 exactly: the half goes down to the even 0.062; 3/16 % = 0.1875 goes up to 0.188.
      {1, 1600, "0.062  %"},
      {3, 1600, "0.188  %"},
      {1, 7, "14.286  %"},
      {1, 1000, "0.1  %"},
      {1, 200000, "0  %"},
      {1, 150000, "0.001  %"},
  };
  for (const Case& c : cases) EXPECT_EQ(ratioText(c.recorded, c.total), c.expected) << c.recorded << "/" << c.total;
}

TEST(RoundHalfEven, SendsAnExactHalfToTheEvenNeighbour) {
  EXPECT_DOUBLE_EQ(roundHalfEven(0.5, 0), 0);
  EXPECT_DOUBLE_EQ(roundHalfEven(1.5, 0), 2);
  EXPECT_DOUBLE_EQ(roundHalfEven(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(roundHalfEven(-2.5, 0), -2);
  // 0.0625 has an exact binary form, so this is a true tie at three decimals.
  EXPECT_DOUBLE_EQ(roundHalfEven(0.0625, 3), 0.062);
  EXPECT_DOUBLE_EQ(roundHalfEven(33.33333, 3), 33.333);
}

TEST(FullName, JoinsFourPartsWithSingleSpacesKeepingEmptyPartsAndBlanks) {
  using mdb::Value;
  EXPECT_EQ(fullName(Value{"A"}, Value{"B"}, Value{}, Value{"D"}), "A B  D");
  // The three separators are written even when all four parts are Null.
  EXPECT_EQ(fullName(Value{}, Value{}, Value{}, Value{}), "   ");
  EXPECT_EQ(fullName(Value{"محمد "}, Value{"علي"}, Value{""}, Value{"حسن"}), "محمد  علي  حسن");
}

TEST(ValueText, GivesTheTextFormTheHostReadsFieldsIn) {
  using mdb::Value;
  struct Case {
    Value value;
    const char* expected;
  };
  // Null reads as empty text, and true as -1. Currency counts ten-thousandths, so 123400 is 12.34.
  // A Numeric is a sign, digits, precision and scale: 5 at scale 3, negative, is -0.005.
  const Case cases[] = {
      {Value{}, ""},
      {Value{std::string("0012")}, "0012"},
      {Value{int16_t{7}}, "7"},
      {Value{int32_t{-120}}, "-120"},
      {Value{uint8_t{200}}, "200"},
      {Value{5.0}, "5"},
      {Value{2.5}, "2.5"},
      {Value{1.5f}, "1.5"},
      {Value{true}, "-1"},
      {Value{mdb::Currency{123400}}, "12.34"},
      {Value{mdb::Currency{-50000}}, "-5"},
      {Value{mdb::Numeric{false, 12345, 18, 2}}, "123.45"},
      {Value{mdb::Numeric{true, 5, 18, 3}}, "-0.005"},
      {Value{mdb::DateTime{2.0625}}, "2.0625"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueText(c.value), c.expected);
}

TEST(BoxInteger, AcceptsWholeNumbersWithin16BitsOnly) {
  struct Good {
    const char* text;
    int16_t expected;
  };
  const Good good[] = {{"00", 0}, {"05", 5}, {"99", 99}, {" 7 ", 7}, {"-3", -3}, {"32767", 32767}, {"-32768", -32768}};
  for (const Good& g : good) {
    auto r = boxInteger(g.text);
    ASSERT_TRUE(r.isOk()) << g.text;
    EXPECT_EQ(*r, g.expected) << g.text;
  }
  // Empty and blank texts are errors here, not 0. 32768 and -32769 lie one past either end of the
  // range.
  for (const char* bad : {"", " ", "a", "1a", "1.5", "32768", "-32769", "99999999999", "-"}) {
    auto r = boxInteger(bad);
    EXPECT_FALSE(r.isOk()) << '"' << bad << '"';
    if (!r.isOk()) {
      EXPECT_EQ(r.status().code(), mdb::ErrorCode::InvalidArgument);
    }
  }
}

}  // namespace
}  // namespace data

// Controls the value pairs itself stay; an opener never closed and a closer with nothing to close
// go, so that nothing the value holds reaches the text around it.
TEST(WithoutStrayBidiControls, KeepsPairsAndDropsWhatIsLeftOpenOrUnopened) {
  const std::string LRE = "\u202A", RLE = "\u202B", PDF = "\u202C", LRO = "\u202D", RLO = "\u202E";
  const std::string LRI = "\u2066", RLI = "\u2067", FSI = "\u2068", PDI = "\u2069";
  const struct {
    // In the case RLO, RLI, x, PDF, PDI, the PDF arrives while the isolate is innermost and is
    // dropped, the PDI closes the RLI, and the RLO is still open at the end, so it goes too.
    std::string stored, shown;
  } cases[] = {
      {"سامي", "سامي"},
      {"", ""},
      {RLO + "abc" + PDF, RLO + "abc" + PDF},                       // paired: the value's own text
      {LRO + LRO + "سامي", "سامي"},                                 // never closed
      {"سامي" + PDF + PDF, "سامي"},                                 // nothing to close
      {PDI + "x" + FSI, "x"},                                       // closer before its opener
      {RLI + RLO + "x" + PDI, RLI + "x" + PDI},                     // an isolate ends the override in it
      {RLO + RLI + "x" + PDF + PDI, RLI + "x" + PDI},               // a PDF cannot reach out of an isolate
      {LRE + RLE + "x" + PDF, RLE + "x" + PDF},                     // the inner one closes; the outer stays open
      {LRI + "a" + RLI + "b" + PDI, "a" + RLI + "b" + PDI},         // likewise for isolates
  };
  for (const auto& c : cases) EXPECT_EQ(data::withoutStrayBidiControls(c.stored), c.shown) << c.stored;
}
