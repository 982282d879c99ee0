// Where the picture and its labels go on a terminal: a pure function of the
// terminal's size and of where the curves end.
#pragma once

#include <array>
#include <cstdint>

#include "graph_caption.h"
#include "picture_layout.h"

// Below this size labels would crowd the picture out: it is drawn alone.
constexpr int LABELS_MIN_COLUMNS = 40;
constexpr int LABELS_MIN_ROWS = 14;

// The values the scale at the left names, as 00, 40, 80, C0 and FF.
constexpr std::array<std::int16_t, 5> SCALE_VALUES = {0, 0x40, 0x80, 0xC0, 0xFF};

// A cell, 0-based from the top left, where a label's first character goes.
struct LabelSpot {
    int column;
    int row;
};

struct LabelLayout {
    PicturePlan picture;
    bool labelled = false;            // false: no labels, the picture as plan_picture has it
    LabelSpot title {};               // the title line, cut to the terminal's width
    std::array<LabelSpot, 5> scale {}; // SCALE_VALUES, on the rows where the picture shows them
    std::array<LabelSpot, CURVE_POINTS> index {}; // 0 to LAST_POINT under the picture, at the curves' points
    PerCurve<LabelSpot> legend {};      // each curve's name, right of the picture
    LabelSpot hint {};                // "Enter: back" on the last row
};

// Rows for nine names, each as near its wanted row as the others allow,
// all different, within first to last (at least nine rows) and top down in
// the order given; the wanted rows must not contradict that order.
PerCurve<int> spread_labels(const PerCurve<int>& wanted, const PerCurve<int>& top_down, int first, int last);

// Rows for nine names as a key: evenly from first to last in the order given.
PerCurve<int> key_labels(const PerCurve<int>& top_down, int first, int last);

// Title on the first row, the scale in three columns at the left, the index
// on the row under the picture, the legend in six columns at the right. With
// a colour key the names stand evenly down the picture, in the order their
// curves end; without, each next to where its curve ends, moved to the
// nearest free rows when they would collide.
LabelLayout layout_labels(TerminalPicture picture, const TerminalSize& size, const SixelLimit& limit,
                          const CurveEnds& ends, bool colour_key);
