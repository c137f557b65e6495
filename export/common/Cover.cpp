/*
 * Draws the square cover with QPainter and encodes it as JPEG, in this process or in a forked
 * child. BookCover's constructor picks the way: with a QGuiApplication the bytes are in drawn_ at
 * once, otherwise drawing_ holds the child that is making them. Take joins the two ways by moving
 * the child's answer into drawn_, and an empty drawn_ stands for failure in both.
 */
#include "export/common/Cover.h"

#include "export/common/ChildOutput.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "export/common/BookInfo.h"
#include "resources/PathwendLayout.h"
#include "resources/glyphs/PathwendGlyphs.h"

namespace pathwend {

namespace {

QColor Colour(layout::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Lines of text centred in box, the font shrunk until the widest fits.
void DrawCentred(QPainter& p, const QString& text, QRectF box, QFont font, const QColor& colour) {
    // Starts at the box's full height and loses a tenth per step, rounded down: 196, 176, 158 and
    // so on for the title at side 1400. Text still too wide when the loop stops at 8 is drawn
    // wider than the box.
    font.setPixelSize(static_cast<int>(box.height()));
    for (int pixels = font.pixelSize(); pixels > 8; pixels = pixels * 9 / 10) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// The links panel's teal, its heading's green and its links' cream; the icon in a cream disc.
QImage DrawCover(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Colour(layout::PanelColour));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // At side 1400 s is 14, so the frame begins 56 pixels in and is 1288 wide.
    const double s = side / 100.0; // the layout below is in hundredths of the side
    const QColor cream = Colour(layout::LinkColour), green = Colour(layout::HeadingColour);

    p.setPen(QPen(green, 0.8 * s));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4 * s, 4 * s, 92 * s, 92 * s));

    QFont serif(layout::EnlargedFontName);
    serif.setStyleHint(QFont::Serif);
    serif.setBold(true);
    serif.setLetterSpacing(QFont::PercentageSpacing, 110);
    DrawCentred(p, QString::fromUtf8(book::PrintedTitle), QRectF(10 * s, 10 * s, 80 * s, 14 * s), serif, cream);
    QFont italic(layout::EnlargedFontName);
    italic.setStyleHint(QFont::Serif);
    italic.setItalic(true);
    DrawCentred(p, QString::fromUtf8(book::Subtitle), QRectF(10 * s, 26 * s, 80 * s, 6 * s), italic, green);

    // DrawCentred leaves its text colour as the pen, which would outline the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(cream);
    p.drawEllipse(QRectF(30 * s, 37 * s, 40 * s, 40 * s));
    const int iconSide = static_cast<int>(30 * s);
    p.drawImage(QPointF(35 * s, 42 * s), glyphs::ApplicationIconImage(iconSide));

    QFont author(layout::EnlargedFontName);
    author.setStyleHint(QFont::Serif);
    DrawCentred(p, QString::fromUtf8(book::Author), QRectF(10 * s, 82 * s, 80 * s, 8 * s), author, cream);
    p.end();
    return image;
}

std::vector<unsigned char> Jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding that fails gives an empty vector, which the child turns into exit status 1 and
    // Take into an exception.
    if (!image.save(&buffer, "JPEG", 90)) return {};
    return {bytes.begin(), bytes.end()};
}

// Ends in _exit on every path, so the child never runs on into the parent's code or its exit
// handlers. Status 0 means that a picture was made and written whole.
[[noreturn]] void DrawInThisChild(int side, int fd) {
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without XDG_RUNTIME_DIR Qt makes $TMPDIR/runtime-USER and leaves it there: a folder of this
    // drawing's own stands in, and goes with it.
    std::string runtime;
    if (const char* given = std::getenv("XDG_RUNTIME_DIR"); !given || !*given) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pathwend-cover-XXXXXX").string();
        if (::mkdtemp(pattern.data())) runtime = pattern;
        if (!runtime.empty()) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    std::vector<unsigned char> jpeg;
    {
        // Qt keeps argc and argv by reference, so they must outlive the application. The block
        // ends the application before its runtime folder is removed.
        int argc = 1;
        char name[] = "pathwend-cover";
        char* argv[] = {name, nullptr};
        const QGuiApplication app(argc, argv);
        jpeg = Jpeg(DrawCover(side));
    }
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    if (!ChildOutput::WriteAll(fd, bytes)) ::_exit(1);
    ::_exit(jpeg.empty() ? 1 : 0);
}

} // namespace

BookCover::BookCover(int side) {
    // The cast is null without an application and also for one that is no QGuiApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        drawn_ = Jpeg(DrawCover(side));
        return;
    }
    drawing_ =
        std::make_unique<ChildOutput>([side](int fd) { DrawInThisChild(side, fd); }, "Cannot draw the cover");
}

// Defined here because the unique_ptr needs the complete ChildOutput to delete it.
BookCover::~BookCover() = default;

std::vector<unsigned char> BookCover::Take() {
    if (drawing_) {
        const ChildOutput::Answer answer = drawing_->Take();
        drawing_.reset();
        // Part of a picture from a child that failed or was killed is dropped, which leaves drawn_
        // empty.
        if (WIFEXITED(answer.status) && WEXITSTATUS(answer.status) == 0)
            drawn_.assign(answer.bytes.begin(), answer.bytes.end());
    }
    if (drawn_.empty()) throw std::runtime_error("Cannot draw the cover: Qt could not make the picture");
    // The move empties drawn_, so a second call throws.
    return std::move(drawn_);
}

std::vector<unsigned char> BookCoverJpeg(int side) {
    return BookCover(side).Take();
}

} // namespace pathwend
