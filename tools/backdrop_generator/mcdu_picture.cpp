// Multipurpose control and display unit: a dark grey unit with the screen at the top, six line
// select keys on each side of it and the keypad below (page keys, digits and letters). The
// screen shows an initialisation page: a title, six pairs of small labels over large data
// fields, prompts on both sides and the scratchpad at the bottom.

#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

const Color kBezelTop = Rgb(0x4A4F56);
const Color kBezelBottom = Rgb(0x2E3136);
const Color kBezelEdge = Rgb(0x7C838C);
const Color kKey = Rgb(0x1C1E22);
const Color kKeyEdge = Rgb(0x8C939B);
const Color kKeyLabel = Rgb(0xE8ECF0);
const Color kScreenFrame = Rgb(0x101214);

// The screen has fourteen text rows: the title, six label and data row pairs and the scratchpad.
constexpr int kRows = 14;
const Rect kScreenArea{72.0f, 12.0f, 368.0f, 232.0f};
constexpr float kMargin = 8.0f;
constexpr float kLargeSize = 12.0f;
constexpr float kSmallSize = 8.5f;
constexpr float kLargeWidthScale = 1.45f;
constexpr float kSmallWidthScale = 1.55f;

float RowMiddle(int row) {
    const float height = kScreenArea.h / kRows;
    return kScreenArea.y + height * (static_cast<float>(row) + 0.5f);
}

void DrawField(Canvas& canvas, int row, bool right, const std::string& text, Color color, bool large) {
    TextStyle style{large ? kLargeSize : kSmallSize, color, right ? Align::kRight : Align::kLeft};
    style.widthScale = large ? kLargeWidthScale : kSmallWidthScale;
    const float x = right ? kScreenArea.right() - kMargin : kScreenArea.x + kMargin;
    DrawText(canvas, {x, RowMiddle(row)}, text, style);
}

// Empty amber boxes mark a field that must be filled in before the page is complete.
void DrawAmberBoxes(Canvas& canvas, int row, int count) {
    const float advance = kLargeSize * 0.75f * kLargeWidthScale;
    const float y = RowMiddle(row);
    for (int i = 0; i < count; ++i) {
        const Rect box{kScreenArea.x + kMargin + advance * static_cast<float>(i), y - kLargeSize * 0.5f,
                       advance * 0.72f, kLargeSize};
        canvas.StrokeRect(box, 1.5f, kAmber);
    }
}

void DrawScreenPage(Canvas& canvas) {
    canvas.FillRoundRect(kScreenArea.Inset(-5.0f), 4.0f, kScreenFrame);
    canvas.FillRect(kScreenArea, kScreen);
    canvas.PushClip(kScreenArea);
    DrawText(canvas, {kScreenArea.center().x, RowMiddle(0)}, "INIT",
             {kLargeSize, kWhite, Align::kCenter, kLargeWidthScale});
    DrawText(canvas, {kScreenArea.right() - kMargin, RowMiddle(0)}, "<>",
             {kLargeSize, kWhite, Align::kRight, kLargeWidthScale});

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
    canvas.PopClip();
}

void DrawKey(Canvas& canvas, const Rect& key, float radius) {
    canvas.FillRoundRect(key.Inset(-1.0f), radius + 1.0f, kBlack);
    canvas.FillRoundRect(key, radius, kKey);
    canvas.StrokeRoundRect(key.Inset(0.5f), radius, 1.2f, kKeyEdge);
}

// Key labels of one or two lines, centred on the key.
void DrawKeyLabel(Canvas& canvas, const Rect& key, const char* first, const char* second, float size) {
    TextStyle style{size, kKeyLabel, Align::kCenter, 1.0f, 1.1f};
    if (second == nullptr) {
        DrawText(canvas, key.center(), first, style);
        return;
    }
    const Vec2 c = key.center();
    DrawText(canvas, {c.x, c.y - size * 0.75f}, first, style);
    DrawText(canvas, {c.x, c.y + size * 0.75f}, second, style);
}

// A blank key with a white dash beside each large data row, pointing at the screen.
void DrawLineSelectKeys(Canvas& canvas) {
    for (int i = 0; i < 6; ++i) {
        const float y = RowMiddle(2 + 2 * i);
        for (const bool right : {false, true}) {
            const Rect key{right ? kScreenArea.right() + 16.0f : kScreenArea.x - 54.0f, y - 9.0f, 38.0f,
                           18.0f};
            DrawKey(canvas, key, 3.0f);
            const float inner = right ? key.x - 4.0f : key.right() + 4.0f;
            const float outer = right ? key.x - 11.0f : key.right() + 11.0f;
            canvas.Line({inner, y}, {outer, y}, 2.0f, kKeyLabel);
        }
    }
}

void DrawKeypad(Canvas& canvas) {
    const float top = 258.0f;
    const float gap = 6.0f;

    // Page keys: three rows of four.
    struct PageKey {
        const char* first;
        const char* second;
    };
    const PageKey pages[] = {
        {"DIR", nullptr},  {"PROG", nullptr},  {"PERF", nullptr}, {"INIT", nullptr},
        {"DATA", nullptr}, {"F-PLN", nullptr}, {"RAD", "NAV"},    {"FUEL", "PRED"},
        {"SEC", "F-PLN"},  {"ATC", "COMM"},    {"MCDU", "MENU"},  {"AIR", "PORT"},
    };
    const float pageW = 52.0f;
    const float pageH = 33.0f;
    for (int i = 0; i < 12; ++i) {
        const Rect key{18.0f + static_cast<float>(i % 4) * (pageW + gap),
                       top + static_cast<float>(i / 4) * (pageH + gap), pageW, pageH};
        DrawKey(canvas, key, 4.0f);
        DrawKeyLabel(canvas, key, pages[i].first, pages[i].second, 7.5f);
    }

    // Digits in a block of three columns.
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "+/-"};
    const float digitW = 26.0f;
    const float digitH = 24.0f;
    for (int i = 0; i < 12; ++i) {
        const Vec2 c{268.0f + 13.0f + static_cast<float>(i % 3) * (digitW + 5.0f),
                     top + 12.0f + static_cast<float>(i / 3) * (digitH + 6.0f)};
        canvas.FillCircle(c, 12.5f, kBlack);
        canvas.FillCircle(c, 11.5f, kKey);
        canvas.Ring(c, 11.0f, 1.2f, kKeyEdge);
        DrawText(canvas, c, digits[i], {i == 11 ? 7.0f : 10.0f, kKeyLabel, Align::kCenter, 1.0f, 1.4f});
    }

    // Letters, five rows of six, ending with the space, overfly, clear and slash keys.
    const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",  "N",   "O",
                             "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "/", "SP", "OVF", "CLR"};
    const float letterW = 16.0f;
    const float letterH = 19.0f;
    for (int i = 0; i < 30; ++i) {
        const Rect key{372.0f + static_cast<float>(i % 6) * (letterW + 4.0f),
                       top + static_cast<float>(i / 6) * (letterH + 4.5f), letterW, letterH};
        DrawKey(canvas, key, 3.0f);
        const bool word = letters[i][1] != '\0';
        DrawText(canvas, key.center(), letters[i],
                 {word ? 4.5f : 9.0f, kKeyLabel, Align::kCenter, 1.0f, word ? 0.9f : 1.3f});
    }
}

}  // namespace

void DrawMcdu(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    canvas.FillVerticalGradient({0.0f, 0.0f, w, h}, kBezelTop, kBezelBottom);
    canvas.StrokeRoundRect({1.5f, 1.5f, w - 3.0f, h - 3.0f}, 8.0f, 2.0f, kBezelEdge);
    canvas.Line({10.0f, 251.0f}, {w - 10.0f, 251.0f}, 1.0f, WithAlpha(kBlack, 0.5f));

    DrawScreenPage(canvas);
    DrawLineSelectKeys(canvas);
    DrawKeypad(canvas);

    // The failure light and the brightness key are marked under the lowest line select keys.
    DrawText(canvas, {kScreenArea.x - 35.0f, 236.0f}, "FAIL", {6.0f, kAmber, Align::kCenter, 1.0f, 1.0f});
    DrawText(canvas, {kScreenArea.right() + 35.0f, 236.0f}, "BRT",
             {6.0f, kKeyLabel, Align::kCenter, 1.0f, 1.0f});
}

}  // namespace vivozezaz::tools
