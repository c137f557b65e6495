#include "app/export/Cover.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace pathwend {

// A plain cover in the window's colours: a band across a parchment ground. Drawn without fonts,
// so that no display or font set-up is needed.
std::vector<unsigned char> BookCoverJpeg(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xEC, 0xD8));
    {
        QPainter painter(&image);
        painter.fillRect(QRect(0, side * 2 / 5, side, side / 5), QColor(0x5A, 0x3E, 0x1B));
        painter.fillRect(QRect(side / 10, side / 10, side * 8 / 10, side / 60), QColor(0x5A, 0x3E, 0x1B));
        painter.fillRect(QRect(side / 10, side * 53 / 60, side * 8 / 10, side / 60), QColor(0x5A, 0x3E, 0x1B));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {bytes.begin(), bytes.end()};
}

} // namespace pathwend
