// Draws the backdrop pictures of the cockpit displays into a folder, as PNG files.
//
//   vivozezaz_backdrop_generator OUTDIR
//
// OUTDIR must exist. The pictures are drawn by code so that the repository holds no binary
// artwork and the output is the same, byte for byte, on every run.

#include <filesystem>
#include <iostream>
#include <string>

#include "pictures.h"
#include "png_writer.h"

int main(int argc, char** argv) {
    using namespace vivozezaz::tools;
    if (argc != 2 || std::string(argv[1]).empty()) {
        std::cerr << "usage: vivozezaz_backdrop_generator OUTDIR\n";
        return 1;
    }
    const std::filesystem::path outDir(argv[1]);
    std::error_code error;
    if (!std::filesystem::is_directory(outDir, error)) {
        std::cerr << "vivozezaz_backdrop_generator: " << outDir.string() << " is not a directory\n";
        return 1;
    }
    for (const Picture& picture : AllPictures()) {
        Canvas canvas(picture.width, picture.height, kBlack);
        picture.draw(canvas);
        const std::string path = (outDir / picture.fileName).string();
        if (!WritePng(path, picture.width, picture.height, picture.channels,
                      canvas.ToBytes(picture.channels))) {
            std::cerr << "vivozezaz_backdrop_generator: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
