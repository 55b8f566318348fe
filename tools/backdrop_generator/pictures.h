// The backdrop pictures: one drawing function per cockpit display, and the list of files to write.

#pragma once

#include <vector>

#include "canvas.h"

namespace vivozezaz::tools {

void DrawPfd(Canvas& canvas);
void DrawNd(Canvas& canvas);
void DrawEwd(Canvas& canvas);
void DrawSd(Canvas& canvas);
void DrawMcdu(Canvas& canvas);
void DrawIsi(Canvas& canvas);
void DrawDcdu(Canvas& canvas);
void DrawDraims(Canvas& canvas);
void DrawIscs(Canvas& canvas);
void DrawEfb(Canvas& canvas);
void DrawDdrmi(Canvas& canvas);

struct Picture {
    const char* fileName;
    int width;
    int height;
    int channels;  // 3 for RGB, 4 for RGBA
    void (*draw)(Canvas& canvas);
};

const std::vector<Picture>& AllPictures();

}  // namespace vivozezaz::tools
