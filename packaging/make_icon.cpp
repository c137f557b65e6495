// Build-time tool: writes the program's icon, drawn as the window's icon is, as one PNG file.
//   make_icon SIZE FILE
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "resources/glyphs/PathwendGlyphs.h"

int main(int argc, char* argv[]) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE\n");
        return 2;
    }
    if (!pathwend::glyphs::ApplicationIconImage(std::atoi(argv[1]))
             .save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
