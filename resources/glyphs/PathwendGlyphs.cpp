#include "resources/glyphs/PathwendGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "resources/PathwendLayout.h"

namespace pathwend::glyphs {
namespace {

// The sixteen-colour palette the glyphs are drawn with.
const QColor Olive(layout::GlyphTransparentKey.red, layout::GlyphTransparentKey.green,
                   layout::GlyphTransparentKey.blue);
const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Grey(128, 128, 128);
const QColor Silver(192, 192, 192);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);
const QColor Cyan(0, 255, 255);
const QColor Teal(0, 128, 128);
const QColor Yellow(255, 255, 0);

// The disabled image: the dark parts of the enabled image (and those in ink) as a grey shape with
// a white shadow one pixel down and to the right; light parts vanish into the background.
QImage DisabledImage(const QImage& enabled, const QColor& ink) {
    QImage disabled(enabled.size(), QImage::Format_RGB32);
    disabled.fill(Olive);
    const auto dark = [&](int x, int y) {
        const QRgb colour = enabled.pixel(x, y);
        return colour != Olive.rgb() && (qGray(colour) < 192 || colour == ink.rgb());
    };
    for (int y = 0; y + 1 < enabled.height(); ++y)
        for (int x = 0; x + 1 < enabled.width(); ++x)
            if (dark(x, y)) disabled.setPixel(x + 1, y + 1, White.rgb());
    for (int y = 0; y < enabled.height(); ++y)
        for (int x = 0; x < enabled.width(); ++x)
            if (dark(x, y)) disabled.setPixel(x, y, Grey.rgb());
    return disabled;
}

// Draws the enabled image on olive, pixel by pixel (no smoothing), and adds the disabled one.
QImage Strip(int size, const std::function<void(QPainter&)>& draw, const QColor& ink = Black) {
    QImage enabled(size, size, QImage::Format_RGB32);
    enabled.fill(Olive);
    {
        QPainter painter(&enabled);
        painter.setRenderHint(QPainter::Antialiasing, false);
        draw(painter);
    }
    QImage strip(2 * size, size, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.drawImage(0, 0, enabled);
    painter.drawImage(size, 0, DisabledImage(enabled, ink));
    return strip;
}

void Polygon(QPainter& p, std::initializer_list<QPoint> points, const QColor& fill, const QColor& edge) {
    p.setPen(edge);
    p.setBrush(fill);
    p.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

void Box(QPainter& p, int left, int top, int width, int height, const QColor& fill, const QColor& edge) {
    p.setPen(edge);
    p.setBrush(fill);
    p.drawRect(left, top, width - 1, height - 1);
}

} // namespace

QImage ReadGlyph() {
    return Strip(layout::GlyphSize, [](QPainter& p) {
        Box(p, 1, 5, 4, 6, Silver, Black);                           // the magnet
        Polygon(p, {{4, 5}, {8, 1}, {8, 14}, {4, 10}}, Grey, Black); // the cone
        p.setPen(Red);
        p.drawLine(10, 4, 13, 1);
        p.drawLine(10, 7, 14, 7);
        p.drawLine(10, 8, 14, 8);
        p.drawLine(10, 11, 13, 14);
    });
}

QImage StopGlyph() {
    return Strip(layout::GlyphSize, [](QPainter& p) {
        Box(p, 1, 1, 14, 14, Cyan, Black);
        p.fillRect(4, 4, 8, 8, White);
        p.fillRect(5, 5, 6, 6, Black);
    });
}

QImage SetBookmarkGlyph() {
    return Strip(layout::GlyphSize, [](QPainter& p) {
        Box(p, 4, 2, 10, 13, White, Black); // the pages, seen below and beside the cover
        Box(p, 2, 1, 11, 13, Blue, Black);  // the cover
        p.setPen(Navy);
        p.drawLine(4, 2, 4, 12);      // the spine's fold
        p.fillRect(7, 4, 4, 2, Cyan); // the title label
    });
}

QImage GoToBookmarkGlyph() {
    return Strip(layout::GlyphSize, [](QPainter& p) {
        Polygon(p, {{1, 3}, {7, 5}, {7, 13}, {1, 11}}, White, Blue);   // the left page
        Polygon(p, {{8, 5}, {14, 3}, {14, 11}, {8, 13}}, White, Blue); // the right page
        p.setPen(Blue);
        p.drawPolyline(QPolygon({{0, 4}, {0, 12}, {7, 14}, {8, 14}, {15, 12}, {15, 4}})); // the covers
        p.setPen(Grey);
        for (int y : {7, 9}) {
            p.drawLine(3, y, 5, y + 1);
            p.drawLine(10, y + 1, 12, y);
        }
    });
}

QImage IncreaseFontGlyph(const QColor& ink) {
    return Strip(
        layout::GlyphSize,
        [&ink](QPainter& p) {
            p.setPen(ink);
            // The large A.
            p.drawLine(1, 14, 4, 5);
            p.drawLine(2, 14, 5, 5);
            p.drawLine(5, 5, 8, 14);
            p.drawLine(4, 5, 7, 14);
            p.drawLine(3, 11, 6, 11);
            // The small A.
            p.drawLine(9, 14, 11, 8);
            p.drawLine(11, 8, 13, 14);
            p.drawLine(12, 8, 14, 14);
            p.drawLine(10, 12, 13, 12);
            // The mark: a plus above them, red where red stands out on the button, else in ink.
            p.setPen(qGray(ink.rgb()) < 128 ? Red : ink);
            p.drawLine(9, 2, 13, 2);
            p.drawLine(11, 0, 11, 4);
            p.drawLine(9, 3, 13, 3);
            p.drawLine(12, 0, 12, 4);
        },
        ink);
}

QImage CloseGlyph(const QColor& ink) {
    const bool darkInk = qGray(ink.rgb()) < 128;
    return Strip(
        layout::CloseGlyphSize,
        [&](QPainter& p) {
            Box(p, 6, 1, 10, 16, darkInk ? ink : Olive, darkInk ? Grey : ink); // the doorway
            Polygon(p, {{6, 1}, {2, 3}, {2, 17}, {6, 16}}, Teal, ink);         // the open door
            p.fillRect(3, 9, 2, 2, Yellow);                                    // its knob
            p.setPen(darkInk ? Silver : ink);
            p.drawLine(16, 1, 16, 16); // the frame's lit edge
        },
        ink);
}

QIcon GlyphIcon(const QImage& strip) {
    const int size = strip.height();
    const QRgb key = strip.pixel(0, size - 1);
    QIcon icon;
    for (const auto& [index, mode] : {std::pair{0, QIcon::Normal}, std::pair{1, QIcon::Disabled}}) {
        QImage image = strip.copy(index * size, 0, size, size).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (image.pixel(x, y) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
        icon.addPixmap(QPixmap::fromImage(image), mode);
    }
    return icon;
}

QImage ApplicationIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 32.0, size / 32.0);
    // A closed blue book, its pages showing on the right.
    p.setPen(QPen(Black, 1.2));
    p.setBrush(White);
    p.drawRoundedRect(QRectF(5, 7, 16, 23), 1.5, 1.5);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(2, 5, 16, 23), 2, 2);
    p.setPen(QPen(Navy, 1.5));
    p.drawLine(QPointF(5, 6), QPointF(5, 27));
    p.fillRect(QRectF(8, 10, 7, 3), Cyan);
    // Red sound strokes rising from it.
    p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (double radius : {5.0, 9.0, 13.0})
        p.drawArc(QRectF(16 - radius, 12 - radius, 2 * radius, 2 * radius), -40 * 16, 80 * 16);
    p.end();
    return image;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
    return icon;
}

} // namespace pathwend::glyphs
