/*
 * Checks the conversion of a table's bytes to physical units and back, and the texts made for cell
 * values and axis breakpoints. A value is the byte times the scale plus the offset, and the way
 * back divides, rounds to the nearest step and reports when the result had to be clamped to a
 * byte. One test joins both directions by reading each shown text back. The definitions are built
 * in memory by table() and axis(), so no definition file is involved.
 */
#include <gtest/gtest.h>
#include <string>

#include "unit_text.h"
#include "unit_values.h"

namespace {

TableDefinition table(double scale, double offset)
{
    TableDefinition t;
    t.given = true;
    t.scale = scale;
    t.offset = offset;
    t.scaled = true;
    return t;
}

AxisDefinition axis(std::vector<double> values)
{
    AxisDefinition a;
    a.values = std::move(values);
    return a;
}

}

TEST(ValueText, ByteTimesScalePlusOffsetWithTheDecimalsTheScaleNeeds)
{
    struct Case {
        double scale, offset;
        int byte;
        int decimals;
        const char* text;
    };
    // 0x1A is 26, and 26 * 0.75 - 4 = 15.5. The offset counts for the decimals too: scale 1 with
    // offset 0.25 needs two. Three is the most, so a third is shown as 0.333 and a single step of
    // 0.0004 as 0.
    const Case cases[] = {
        {1, 0, 0x1C, 0, "28"},
        {0.75, -4, 0x1C, 2, "17"},
        {0.75, -4, 0x1A, 2, "15.5"},
        {0.75, -4, 0x1B, 2, "16.25"},
        {0.75, -4, 0x00, 2, "-4"},
        {0.5, 0, 0x01, 1, "0.5"},
        {0.4, 0, 0xFF, 1, "102"},
        {0.4, 0, 0x03, 1, "1.2"},
        {0.1, 0, 0x03, 1, "0.3"},
        {1, 0.25, 0x00, 2, "0.25"},
        {0.001, 0, 0xFF, 3, "0.255"},
        {1.0 / 3, 0, 0x01, 3, "0.333"},
        {1.0 / 3, 0, 0x02, 3, "0.667"},
        {0.0004, 0, 0x01, 3, "0"},
        {-0.5, 10, 0x14, 1, "0"},
        {-0.5, 10, 0x15, 1, "-0.5"},
        {-0.5, 10, 0xFF, 1, "-117.5"},
        {25, -1000, 0x28, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.offset) + " " + std::to_string(c.byte));
        TableDefinition t = table(c.scale, c.offset);
        EXPECT_EQ(unit_decimals(t), c.decimals);
        EXPECT_EQ(value_text(t, static_cast<std::uint8_t>(c.byte)), c.text);
    }
}

TEST(UnitsText, RoundsHalfAwayFromZeroWithoutTrailingZeros)
{
    EXPECT_EQ(units_text(15.5, 2), "15.5");
    // 2.25 is exact in binary, so this is a true half; the usual printf rounding to even would
    // give 2.2.
    EXPECT_EQ(units_text(2.25, 1), "2.3");
    EXPECT_EQ(units_text(-2.25, 1), "-2.3");
    EXPECT_EQ(units_text(-0.04, 1), "0") << "no -0";
    EXPECT_EQ(units_text(1.5, 0), "2");
    // Only zeros behind the decimal point are dropped, not those of the number itself.
    EXPECT_EQ(units_text(100, 3), "100");
}

TEST(ByteForUnits, NearestByteEitherWayAndClampedAtTheEnds)
{
    struct Case {
        double scale, offset;
        double value;
        int byte;
        bool clamped;
    };
    // Whether a value is clamped is decided after rounding: at scale 0.1, 25.54 is 255.4 steps and
    // still fits, while 25.56 rounds to 256 and does not. The values of 1e30 are far beyond an
    // int, so the limit must be applied before the conversion to an integer. With a negative scale
    // the ends change places, and a value that is too large gives byte 00.
    const Case cases[] = {
        {0.75, -4, 17, 0x1C, false},
        {0.75, -4, 15.5, 0x1A, false},
        {0.75, -4, 17.3, 0x1C, false},   // 28.4 steps: down
        {0.75, -4, 17.4, 0x1D, false},   // 28.53 steps: up
        {0.75, -4, 16.625, 0x1C, false}, // half a step: away from zero
        {0.1, 0, 0.05, 0x01, false},     // half a step despite the bits of 0.05 / 0.1
        {0.1, 0, 25.5, 0xFF, false},
        {0.1, 0, 25.54, 0xFF, false},
        {0.1, 0, 25.56, 0xFF, true},
        {0.1, 0, 30, 0xFF, true},
        {0.75, -4, -4.2, 0x00, false},
        {0.75, -4, -4.5, 0x00, true},
        {0.75, -4, -1e30, 0x00, true},
        {0.75, -4, 1e30, 0xFF, true},
        {-0.5, 10, 0, 0x14, false},
        {-0.5, 10, -0.6, 0x15, false},
        {-0.5, 10, -0.7, 0x15, false},
        {-0.5, 10, -0.8, 0x16, false},
        {-0.5, 10, 11, 0x00, true}, // above the largest value: below byte 00
        {-0.5, 10, -200, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.offset) + " " + std::to_string(c.value));
        UnitsByte result = byte_for_units(table(c.scale, c.offset), c.value);
        EXPECT_EQ(result.byte, c.byte);
        EXPECT_EQ(result.clamped, c.clamped);
    }
}

TEST(ByteForUnits, EveryShownValueGivesItsByteBack)
{
    // This holds as long as one step is no smaller than the last decimal shown. Scale 0.001 is
    // just at that limit with its three decimals; 0.0004 would fail, since its byte 1 is shown as
    // 0.
    for (TableDefinition t : {table(0.75, -4), table(-0.5, 10), table(1.0 / 3, 0), table(0.4, 0), table(0.001, 0)}) {
        for (int byte = 0; byte <= 0xFF; ++byte) {
            std::string text = value_text(t, static_cast<std::uint8_t>(byte));
            UnitsByte back = byte_for_units(t, std::stod(text));
            ASSERT_EQ(back.byte, byte) << text << " at scale " << t.scale;
            EXPECT_FALSE(back.clamped);
        }
    }
}

TEST(ScaleInUnits, PercentOfTheValueNotOfTheByte)
{
    struct Case {
        double scale, offset;
        int byte;
        double percent;
        int result;
        bool clamped;
    };
    // The last row shows when both ways agree: 0x64 is 100 steps or 40 units, 105 % of that is 42,
    // which is 105 steps, the same as 105 % of the byte. With an offset they part, and a negative
    // value moves away from zero when the percentage is above 100.
    const Case cases[] = {
        // 0x1C is 17 deg; 110 % is 18.7 deg, 30.27 steps
        {0.75, -4, 0x1C, 110, 0x1E, false},
        // the byte alone would give 30.8 and 0x1F
        {0.75, -4, 0x1C, 90, 0x1A, false}, // 15.3 deg: 25.73 steps
        {0.75, -4, 0x1C, 100, 0x1C, false},
        {0.75, -4, 0x1C, 101, 0x1C, false}, // 17.17 deg rounds back
        {0.75, -4, 0x1C, 0, 0x05, false},   // 0 deg is 5.33 steps
        {0.75, -4, 0x1C, 2000, 0xFF, true},
        {1, -100, 0x32, 50, 0x4B, false},   // -50 becomes -25
        {-0.5, 10, 0x28, 200, 0x3C, false}, // -10 becomes -20
        {0.4, 0, 0x64, 105, 0x69, false},   // without an offset as on the byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.byte) + " at " + std::to_string(c.percent));
        UnitsByte result = scale_in_units(table(c.scale, c.offset), static_cast<std::uint8_t>(c.byte), c.percent);
        EXPECT_EQ(result.byte, c.result);
        EXPECT_EQ(result.clamped, c.clamped);
    }
}

TEST(BreakpointText, InFullAndShortened)
{
    struct Case {
        double value;
        int width;
        const char* text;
    };
    // The width counts the sign and the point, and is a goal rather than a promise: 7650 in 1
    // still gives "8k". From 1000 up a number too wide turns to thousands, with one decimal if it
    // fits: 1234.5 in 4 is "1.2k", but 1250 in 3 is "1k", as "1.3k" takes four. Below 1000 the
    // zero before the point goes first, then decimals: 0.25 is ".25" in 3 and ".3" in 2.
    const Case cases[] = {
        {7650, 8, "7650"},
        {7650, 4, "7650"},
        {0.5, 3, "0.5"},
        {-2.125, 8, "-2.125"},
        {0.0004, 8, "0"},
        {0.0005, 8, "0.001"},
        {7650, 3, "8k"},
        {7650, 2, "8k"},
        {7650, 1, "8k"}, // nothing shorter
        {12500, 4, "13k"},
        {12500, 5, "12500"},
        {123456, 5, "123k"},
        {123456, 4, "123k"},
        {1234.5, 4, "1.2k"},
        {1250, 3, "1k"},
        {-1500, 4, "-2k"},
        {-1500, 5, "-1500"},
        {0.25, 3, ".25"},
        {0.25, 2, ".3"},
        {-0.25, 3, "-.3"},
        {97.5, 3, "98"},
        {999.5, 3, "1000"}, // rounded up past its width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
        EXPECT_EQ(short_breakpoint_text(c.value, c.width), c.text);
    }
    EXPECT_EQ(breakpoint_text(7650), "7650");
    EXPECT_EQ(breakpoint_text(0.5), "0.5");
}

TEST(AxisLabels, OneFactorForTheWholeAxis)
{
    AxisDefinition rpm = axis({600, 1100, 1600, 2100, 2600, 3100, 3600, 4100, 4600, 5100, 5600, 6100, 6600, 7100, 7650});
    // The longest label has four digits, so all fit in full and no factor is needed.
    AxisLabels labels = axis_labels(rpm, 4);
    EXPECT_EQ(labels.factor, 1);
    EXPECT_EQ(labels.texts[0], "600");
    EXPECT_EQ(labels.texts[14], "7650");

    labels = axis_labels(rpm, 2);
    // A factor of 10 would leave 765, still three characters. In hundreds 7650 is 76.5, which
    // rounds to 77, and all fifteen labels stay different.
    EXPECT_EQ(labels.factor, 100);
    EXPECT_EQ(labels.texts, (std::vector<std::string> {"6", "11", "16", "21", "26", "31", "36", "41", "46", "51", "56",
                                                          "61", "66", "71", "77"}));
    EXPECT_EQ(factor_unit("rpm", labels.factor), "x100 rpm");
    // Without a unit no blank is left after the factor, and a factor of 1 is not written at all.
    EXPECT_EQ(factor_unit("", labels.factor), "x100");
    EXPECT_EQ(factor_unit("rpm", 1), "rpm");

    // 500 and 540 would both be 5 in hundreds: each is shortened alone instead
    labels = axis_labels(axis({500, 540, 1000}), 2);
    EXPECT_EQ(labels.factor, 1);
    EXPECT_EQ(labels.texts, (std::vector<std::string> {"500", "540", "1k"}));

    labels = axis_labels(axis({0.25, 0.5, 0.75}), 3);
    EXPECT_EQ(labels.factor, 1);
    // Each label is shortened only as far as it must be, so 0.5 keeps its zero beside ".25".
    EXPECT_EQ(labels.texts, (std::vector<std::string> {".25", "0.5", ".75"}));

    // Decimals go before a factor would: 12.5 as 13, not 1 in tens.
    labels = axis_labels(axis({0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100}), 3);
    EXPECT_EQ(labels.factor, 1);
    EXPECT_EQ(labels.texts, (std::vector<std::string> {"0", "13", "25", "38", "50", "63", "75", "88", "100"}));

    // Falling breakpoints keep their order, and the widest label is looked for along the whole
    // axis, not just at its end.
    labels = axis_labels(axis({97, 92, 20}), 2);
    EXPECT_EQ(labels.factor, 1);
    EXPECT_EQ(labels.texts, (std::vector<std::string> {"97", "92", "20"}));
}
