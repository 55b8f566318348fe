// Electronic flight bag: a tablet in a dark case whose page has a status bar, a navigation column
// and an airport diagram (runways, taxiways, aprons and buildings) on a paper-white chart.

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Chart and tablet shades used only by this picture.
const Color kBar = Rgb(0x23272E);
const Color kNavBackground = Rgb(0xE6E9EE);
const Color kNavSelected = Rgb(0x2F6FD6);
const Color kInk = Rgb(0x1E2329);
const Color kPaper = Rgb(0xFBFAF6);
const Color kFaint = Rgb(0xC8CDD4);
const Color kRunway = Rgb(0x3A3E44);
const Color kTaxiway = Rgb(0xB9BEC6);
const Color kApron = Rgb(0xD9DCE1);
const Color kBuilding = Rgb(0x7E8792);
const Color kTaxiLine = Rgb(0xE0B030);
const Color kCase = Rgb(0x1B1D21);
const Color kCaseEdge = Rgb(0x5C626A);
const Color kLens = Rgb(0x2C3440);

void DrawStatusBar(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    canvas.FillRect({0.0f, 0.0f, w, 52.0f}, kBar);
    // The left end stays empty: the pane writes the display's name there.
    DrawText(canvas, {w - 190.0f, 26.0f}, "ZYVA  VIVO INTL", {18.0f, kWhite, Align::kRight});
    // The time is right-aligned 20 px left of the battery, which starts at w-70.
    DrawText(canvas, {w - 90.0f, 26.0f}, "14:32Z", {18.0f, kWhite, Align::kRight});
    // Battery.
    const Rect battery{w - 70.0f, 16.0f, 40.0f, 20.0f};
    // The nub, 1 px right of the 40×20 outline, is 8 px tall from y 22, so it is centred on the
    // outline's middle at 26. The charge fill is the outline inset 4 px.
    canvas.StrokeRoundRect(battery, 3.0f, 2.0f, kWhite);
    canvas.FillRect({battery.right() + 1.0f, 22.0f, 4.0f, 8.0f}, kWhite);
    canvas.FillRoundRect(battery.Inset(4.0f), 1.5f, kGreen);
}

void DrawNavigation(Canvas& canvas) {
    // The column is 176 px wide under the 52 px bar, with a divider at its right edge. Items are
    // 88 px apart from y 110; each icon, 40×30, and each label are centred at x 88.
    const float h = static_cast<float>(canvas.height());
    canvas.FillRect({0.0f, 52.0f, 176.0f, h - 52.0f}, kNavBackground);
    canvas.Line({176.0f, 52.0f}, {176.0f, h}, 2.0f, kFaint);
    const char* items[] = {"CHARTS", "PERF", "MASS", "DOCS", "NOTAM", "WX", "LOG"};
    for (int i = 0; i < 7; ++i) {
        const float y = 110.0f + 88.0f * static_cast<float>(i);
        const bool selected = i == 0;
        // The highlight spans from 36 px above to 40 px below the item's y, covering the icon and
        // the label drawn at y+22.
        if (selected) canvas.FillRoundRect({10.0f, y - 36.0f, 156.0f, 76.0f}, 10.0f, kNavSelected);
        const Color ink = selected ? kWhite : kInk;
        const Rect icon{68.0f, y - 26.0f, 40.0f, 30.0f};
        // Icons cycle by i % 3: a page with two text lines, a dial with a hand, and a rising line.
        // Items 0, 3 and 6 therefore share the page icon.
        switch (i % 3) {
            case 0:
                canvas.StrokeRoundRect(icon, 3.0f, 2.5f, ink);
                canvas.Line({icon.x + 8.0f, icon.y + 10.0f}, {icon.right() - 8.0f, icon.y + 10.0f}, 2.0f,
                            ink);
                canvas.Line({icon.x + 8.0f, icon.y + 19.0f}, {icon.right() - 14.0f, icon.y + 19.0f}, 2.0f,
                            ink);
                break;
            case 1:
                canvas.Ring(icon.center(), 13.0f, 2.5f, ink);
                canvas.Line(icon.center(), icon.center() + Vec2{7.0f, -7.0f}, 2.5f, ink);
                break;
            default:
                canvas.Polyline({{icon.x + 4.0f, icon.bottom()},
                                 {icon.x + 16.0f, icon.y + 10.0f},
                                 {icon.x + 26.0f, icon.y + 20.0f},
                                 {icon.right() - 2.0f, icon.y}},
                                2.5f, ink);
                break;
        }
        DrawText(canvas, {88.0f, y + 22.0f}, items[i], {14.0f, ink, Align::kCenter});
    }
}

// A runway as a dark strip with threshold bars, a dashed centre line and its numbers at both ends.
void DrawRunway(Canvas& canvas, Vec2 a, Vec2 b, float width, const char* nameAtA, const char* nameAtB) {
    // `along` is the unit direction from a to b and `across` its perpendicular. `half` shifts the
    // ends to either long edge, giving the strip's four corners.
    const float length = Length(b - a);
    const Vec2 along = (b - a) * (1.0f / length);
    const Vec2 across{-along.y, along.x};
    const Vec2 half = across * (width * 0.5f);
    canvas.FillPolygon({a - half, b - half, b + half, a + half}, kRunway);
    // The centre dashes stop 60 px short of each end, leaving the ends for the threshold bars and
    // numbers.
    canvas.DashedLine(a + along * 60.0f, b - along * 60.0f, 2.0f, 16.0f, 12.0f, kWhite);
    for (const float end : {0.0f, 1.0f}) {
        // At a the bars run from 8 to 20 px in. At b they start 20 px before b and run 12 px
        // toward it, so both sets span 8 to 20 px from their end.
        const Vec2 threshold = end == 0.0f ? a + along * 8.0f : b - along * 20.0f;
        for (int i = -3; i <= 3; ++i) {
            if (i == 0) continue;
            // Bars are spaced width·0.13 across. For width 34 the step is 4.42 px and the
            // outermost bar sits at 13.26 px, inside the 17 px half-width. i = 0 is skipped,
            // leaving the centre open.
            const Vec2 bar = threshold + across * (static_cast<float>(i) * width * 0.13f);
            canvas.Line(bar, bar + along * 12.0f, 2.0f, kWhite);
        }
    }
    const TextStyle style{16.0f, kInk, Align::kCenter};
    // Names are set 30 px beyond each end, off the runway surface.
    DrawText(canvas, a - along * 30.0f, nameAtA, style);
    DrawText(canvas, b + along * 30.0f, nameAtB, style);
}

void DrawAirportDiagram(Canvas& canvas, const Rect& chart) {
    canvas.FillRect(chart, kPaper);
    canvas.StrokeRect(chart, 2.0f, kInk);
    DrawText(canvas, {chart.x + 20.0f, chart.y + 26.0f}, "AIRPORT DIAGRAM", {18.0f, kInk});
    DrawText(canvas, {chart.center().x + 60.0f, chart.y + 26.0f}, "ELEV 412 FT",
             {14.0f, kInk, Align::kCenter});
    DrawText(canvas, {chart.right() - 20.0f, chart.y + 26.0f}, "ZYVA", {18.0f, kInk, Align::kRight});
    canvas.Line({chart.x, chart.y + 50.0f}, {chart.right(), chart.y + 50.0f}, 1.5f, kInk);

    // Clipping 2 px inside the frame keeps the grid and the airport off the border. The stack must
    // balance, so the matching PopClip comes at the end.
    canvas.PushClip(chart.Inset(2.0f));
    // The map begins 2 px below the header rule at y+50.
    const Rect map{chart.x, chart.y + 52.0f, chart.w, chart.h - 52.0f};
    for (float x = map.x + 80.0f; x < map.right(); x += 160.0f)
        canvas.Line({x, map.y}, {x, map.bottom()}, 1.0f, kFaint);
    for (float y = map.y + 80.0f; y < map.bottom(); y += 160.0f)
        canvas.Line({map.x, y}, {map.right(), y}, 1.0f, kFaint);

    // Aprons and terminal buildings between the two parallel runways.
    canvas.FillPolygon({{540.0f, 330.0f}, {880.0f, 300.0f}, {900.0f, 420.0f}, {560.0f, 452.0f}}, kApron);
    // These shapes use absolute page coordinates, which fit the chart only as DrawScreenPage
    // places it, from x 196 and y 70.
    canvas.FillPolygon({{580.0f, 350.0f}, {700.0f, 340.0f}, {705.0f, 372.0f}, {585.0f, 382.0f}}, kBuilding);
    canvas.FillPolygon({{730.0f, 334.0f}, {850.0f, 324.0f}, {856.0f, 360.0f}, {736.0f, 370.0f}}, kBuilding);
    canvas.FillRect({700.0f, 392.0f, 30.0f, 40.0f}, kBuilding);

    // Taxiways link the runways with the apron.
    const Vec2 north[] = {{300.0f, 246.0f}, {940.0f, 190.0f}};
    // The parallel taxiways run about 40 px inside each runway (north 246 to 286 at the west end,
    // south 556 to 516).
    const Vec2 south[] = {{290.0f, 556.0f}, {930.0f, 500.0f}};
    const Vec2 parallelA{310.0f, 286.0f};
    const Vec2 parallelB{930.0f, 232.0f};
    canvas.Line(parallelA, parallelB, 14.0f, kTaxiway);
    canvas.Line({320.0f, 516.0f}, {920.0f, 464.0f}, 14.0f, kTaxiway);
    // These are fractions along the runways. The same t is used on both runways, so each connector
    // joins matching points between them.
    const float taxiways[] = {0.05f, 0.5f, 0.85f};
    for (const float t : taxiways) {
        const Vec2 top = north[0] + (north[1] - north[0]) * t;
        const Vec2 bottom = south[0] + (south[1] - south[0]) * t;
        // Wide grey pavement first, then a thin yellow centre line over it.
        canvas.Line(top, bottom, 14.0f, kTaxiway);
        canvas.Line(top, bottom, 1.5f, kTaxiLine);
    }
    canvas.Line(parallelA, parallelB, 1.5f, kTaxiLine);

    // Runways are drawn after the taxiways so their surfaces cover the connectors' ends; runway
    // 02/20 crosses both parallels.
    DrawRunway(canvas, north[0], north[1], 34.0f, "09L", "27R");
    DrawRunway(canvas, south[0], south[1], 34.0f, "09R", "27L");
    DrawRunway(canvas, {340.0f, 690.0f}, {480.0f, 160.0f}, 28.0f, "02", "20");

    const char* taxiNames[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        // The label box sits 18 px right of and 70 px below the connector's north end. For t 0.05
        // that is (332, 243.2) + (18, 70) = (350, 313.2).
        const Vec2 label = north[0] + (north[1] - north[0]) * taxiways[i] + Vec2{18.0f, 70.0f};
        canvas.FillRect({label.x - 10.0f, label.y - 10.0f, 20.0f, 20.0f}, kInk);
        DrawText(canvas, label, taxiNames[i], {12.0f, kTaxiLine, Align::kCenter});
    }

    // North arrow.
    const Vec2 arrow{chart.right() - 50.0f, chart.bottom() - 70.0f};
    // The right half of the arrow is filled and the left half only outlined.
    canvas.FillPolygon({{arrow.x, arrow.y - 34.0f}, {arrow.x + 12.0f, arrow.y + 10.0f}, {arrow.x, arrow.y}},
                       kInk);
    canvas.Polyline({{arrow.x, arrow.y - 34.0f}, {arrow.x - 12.0f, arrow.y + 10.0f}, {arrow.x, arrow.y}},
                    2.0f, kInk);
    DrawText(canvas, {arrow.x, arrow.y + 28.0f}, "N", {16.0f, kInk, Align::kCenter});
    canvas.PopClip();
}

// The page as the tablet's screen shows it, drawn at the size of the whole picture.
void DrawScreenPage(Canvas& canvas) {
    // Laid out at full picture size. The chart fills the space right of the 176 px column and
    // below the 52 px bar, with gaps of 20 and 18 px, and ends 16 px from the right and bottom.
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    canvas.FillRect({0.0f, 0.0f, w, h}, kNavBackground);
    DrawStatusBar(canvas);
    DrawNavigation(canvas);
    DrawAirportDiagram(canvas, {196.0f, 70.0f, w - 212.0f, h - 86.0f});
}

}  // namespace

void DrawEfb(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    // Outside the rounded case the picture stays transparent.
    canvas.FillRect({0.0f, 0.0f, w, h}, Rgb(0x000000, 0.0f));
    // The case is inset 3 px. Its edge stroke is inset 1 px more with radius 35, so it follows the
    // fill's corner.
    const Rect body{3.0f, 3.0f, w - 6.0f, h - 6.0f};
    canvas.FillRoundRect(body, 36.0f, kCase);
    canvas.StrokeRoundRect(body.Inset(1.0f), 35.0f, 2.5f, kCaseEdge);

    // The screen is 48 px in from both sides and 34 px from the top, in a 4:3 shape: its height is
    // three quarters of its width.
    const Rect screen{48.0f, 34.0f, w - 96.0f, (w - 96.0f) * 0.75f};
    // The page is drawn on its own canvas the size of the whole picture, then scaled down into the
    // screen with bilinear filtering. A 2 px black rim around the screen is painted first.
    Canvas page(canvas.width(), canvas.height(), kBlack);
    DrawScreenPage(page);
    canvas.FillRect(screen.Inset(-2.0f), kBlack);
    canvas.DrawCanvas(page, screen);

    // Camera lens in the middle of the left side of the case.
    canvas.FillCircle({25.0f, h * 0.5f}, 6.0f, kLens);
    // The lens sits at x 25, about the middle of the 48 px side margin, halfway down.
    canvas.Ring({25.0f, h * 0.5f}, 6.0f, 1.5f, kCaseEdge);
}

}  // namespace vivozezaz::tools
