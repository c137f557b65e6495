#pragma once
// The book's cover, drawn in one place for every file that carries it: the title, subtitle and
// author on the window's colours around the program's icon.
#include <memory>
#include <vector>

namespace pathwend {

// A square JPEG of side pixels. Text needs Qt's fonts and so a QGuiApplication: without one (the
// export tool, which forks its workers and so must stay free of threads) the drawing is done in a
// short-lived child process on Qt's offscreen platform and its bytes come back through a pipe.
// Call it, then, from a process with a QGuiApplication or from one without threads. Throws
// std::runtime_error when the picture cannot be made.
std::vector<unsigned char> BookCoverJpeg(int side = 1400);

class ChildOutput;

// The same cover, drawn while its maker goes on (in the child, when there is one): Take gives it.
class BookCover {
  public:
    explicit BookCover(int side = 1400);
    ~BookCover();
    BookCover(const BookCover&) = delete;
    BookCover& operator=(const BookCover&) = delete;
    // The JPEG; once only. Throws as BookCoverJpeg does.
    std::vector<unsigned char> Take();

  private:
    std::vector<unsigned char> drawn_;
    std::unique_ptr<ChildOutput> drawing_;
};

} // namespace pathwend
