/*
 * Lists every backdrop picture to generate, with its output file name, pixel size, channel count
 * (3 only for the DCDU) and drawing function. The list is built once, on the first call, and
 * returned by reference.
 */
#include "pictures.h"

namespace vivozezaz::tools {

const std::vector<Picture>& AllPictures() {
    static const std::vector<Picture> kPictures = {
        {"pfd.png", 512, 512, 4, DrawPfd},     {"nd.png", 512, 512, 4, DrawNd},
        {"ewd.png", 512, 512, 4, DrawEwd},     {"sd.png", 512, 512, 4, DrawSd},
        {"mcdu.png", 512, 384, 4, DrawMcdu},   {"isi.png", 512, 512, 4, DrawIsi},
        {"dcdu.png", 512, 380, 3, DrawDcdu},   {"draims.png", 512, 326, 4, DrawDraims},
        {"iscs.png", 1024, 768, 4, DrawIscs},  {"efb.png", 1024, 768, 4, DrawEfb},
        {"ddrmi.png", 379, 480, 4, DrawDdrmi},
    };
    return kPictures;
}

}  // namespace vivozezaz::tools
