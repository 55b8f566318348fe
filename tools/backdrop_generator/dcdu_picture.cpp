// Datalink control and display unit: a received clearance with its header, the message text,
// a separator and the two answer prompts at the bottom.

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

constexpr float kSize = 16.0f;
constexpr float kWidthScale = 1.3f;

void Say(Canvas& canvas, float x, float y, const char* text, Color color, Align align = Align::kLeft) {
    DrawText(canvas, {x, y}, text, {kSize, color, align, kWidthScale});
}

}  // namespace

void DrawDcdu(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    canvas.FillRect({0.0f, 0.0f, w, h}, kScreen);

    // Header: time of receipt, sender and message status.
    Say(canvas, 12.0f, 22.0f, "1432Z FROM LFPG", kCyan);
    Say(canvas, w - 12.0f, 22.0f, "OPEN", kGreen, Align::kRight);
    canvas.Line({8.0f, 40.0f}, {w - 8.0f, 40.0f}, 2.0f, kWhite);

    Say(canvas, 12.0f, 66.0f, "CLIMB TO AND MAINTAIN", kWhite);
    Say(canvas, 12.0f, 96.0f, "FL370", kCyan);
    Say(canvas, 12.0f, 126.0f, "WHEN READY", kWhite);
    Say(canvas, 12.0f, 156.0f, "REPORT LEVEL", kWhite);
    Say(canvas, 12.0f, 186.0f, "FL370", kCyan);
    Say(canvas, 12.0f, 216.0f, "CONTACT", kWhite);
    Say(canvas, 200.0f, 216.0f, "PARIS CTL 128.105", kCyan);

    canvas.Line({8.0f, 244.0f}, {w - 8.0f, 244.0f}, 2.0f, kWhite);
    Say(canvas, 12.0f, 270.0f, "PGE 1/1", kWhite);
    Say(canvas, w - 12.0f, 270.0f, "MSG 1/2", kWhite, Align::kRight);
    Say(canvas, 12.0f, 300.0f, "WILCO SENDING", kGreen);

    // Answer prompts beside the keys under the screen.
    canvas.StrokeRect({6.0f, 326.0f, 150.0f, 40.0f}, 2.0f, kCyan);
    Say(canvas, 14.0f, 346.0f, "*UNABLE", kCyan);
    canvas.StrokeRect({w - 156.0f, 326.0f, 150.0f, 40.0f}, 2.0f, kCyan);
    Say(canvas, w - 14.0f, 346.0f, "WILCO*", kCyan, Align::kRight);
    Say(canvas, w * 0.5f, 346.0f, "STBY", kWhite, Align::kCenter);
}

}  // namespace vivozezaz::tools
