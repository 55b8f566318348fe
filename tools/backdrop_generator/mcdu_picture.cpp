// Multipurpose control and display unit showing an initialisation page: a title, six pairs of
// small labels over large data fields, prompts on both sides and the scratchpad at the bottom.

#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

constexpr int kRows = 14;
constexpr float kMargin = 14.0f;
constexpr float kLargeSize = 17.0f;
constexpr float kSmallSize = 12.0f;
constexpr float kWidthScale = 1.45f;

float RowMiddle(const Canvas& canvas, int row) {
    const float height = static_cast<float>(canvas.height()) / kRows;
    return height * (static_cast<float>(row) + 0.5f);
}

void DrawField(Canvas& canvas, int row, bool right, const std::string& text, Color color, bool large) {
    TextStyle style{large ? kLargeSize : kSmallSize, color, right ? Align::kRight : Align::kLeft};
    style.widthScale = large ? kWidthScale : 1.3f;
    const float x = right ? static_cast<float>(canvas.width()) - kMargin : kMargin;
    DrawText(canvas, {x, RowMiddle(canvas, row)}, text, style);
}

// Empty amber boxes mark a field that must be filled in before the page is complete.
void DrawAmberBoxes(Canvas& canvas, int row, int count) {
    const float advance = kLargeSize * 0.75f * kWidthScale;
    const float y = RowMiddle(canvas, row);
    for (int i = 0; i < count; ++i) {
        const Rect box{kMargin + advance * static_cast<float>(i), y - kLargeSize * 0.5f, advance * 0.72f,
                       kLargeSize};
        canvas.StrokeRect(box, 2.0f, kAmber);
    }
}

}  // namespace

void DrawMcdu(Canvas& canvas) {
    canvas.FillRect({0.0f, 0.0f, static_cast<float>(canvas.width()), static_cast<float>(canvas.height())},
                    kScreen);
    DrawText(canvas, {static_cast<float>(canvas.width()) * 0.5f, RowMiddle(canvas, 0)}, "INIT",
             {kLargeSize, kWhite, Align::kCenter, kWidthScale});
    DrawText(canvas, {static_cast<float>(canvas.width()) - kMargin, RowMiddle(canvas, 0)}, "<>",
             {kLargeSize, kWhite, Align::kRight, kWidthScale});

    struct Field {
        int row;
        bool right;
        const char* text;
        Color color;
    };
    const Field labels[] = {
        {1, false, "CO RTE", kWhite}, {1, true, "FROM/TO", kWhite},      {3, false, "ALTN/CO RTE", kWhite},
        {3, true, "INIT", kAmber},    {5, false, "FLT NBR", kWhite},     {7, false, "COST INDEX", kWhite},
        {7, true, "TROPO", kWhite},   {9, false, "CRZ FL/TEMP", kWhite}, {9, true, "GND TEMP", kWhite},
    };
    for (const Field& f : labels) DrawField(canvas, f.row, f.right, f.text, f.color, false);

    const Field data[] = {
        {2, true, "LFPG/EGLL", kCyan},
        {4, false, "LFPO/NONE", kCyan},
        {4, true, "REQUEST*", kAmber},
        {6, true, "ALIGN IRS>", kAmber},
        {8, false, "35", kCyan},
        {8, true, "36090", kMagenta},
        {10, false, "FL350/-53\xC2\xB0", kCyan},
        {10, true, "15\xC2\xB0", kGreen},
        {12, false, "<RETURN", kWhite},
        {12, true, "WIND/TEMP>", kWhite},
    };
    for (const Field& f : data) DrawField(canvas, f.row, f.right, f.text, f.color, true);
    DrawAmberBoxes(canvas, 2, 10);
    DrawAmberBoxes(canvas, 6, 8);

    DrawField(canvas, 13, false, "VZ1234", kWhite, true);
}

}  // namespace vivozezaz::tools
