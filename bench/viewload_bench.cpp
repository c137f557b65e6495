// The book view with a generated 1 MB RTF book: loading it, laying it out, and the per-call cost
// of the selection and search operations the read loop makes near the end of the text.
// Usage: viewload_bench [megabytes]
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/widgets/TRichEdit.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Chapters of a heading and paragraphs of sentences in a few fonts, sizes and styles.
std::string GenerateBook(size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                      "{\\colortbl;\\red0\\green0\\blue128;}\n";
    const std::string sentence = "The wind came down from the fells and the \\i river\\i0  ran high \\'85 "
                                 "\\'93Not today,\\'94 she said. ";
    // The size is checked before each chapter and each paragraph, not inside one, so the book ends
    // on a whole paragraph and runs slightly past the requested bytes.
    for (int chapter = 1; rtf.size() < bytes; ++chapter) {
        rtf += "\\pard\\qc\\f1\\fs32\\b\\cf1 Chapter " + std::to_string(chapter) + "\\b0\\cf0\\par\\par\n";
        for (int paragraph = 0; paragraph < 12 && rtf.size() < bytes; ++paragraph) {
            rtf += "\\pard\\qj\\f0\\fs24 ";
            // Gives 3 to 8 sentences, so paragraph lengths vary but are the same on each run:
            // chapter 1 starts with 4 and its sixth paragraph has 3.
            for (int i = 0; i < 3 + (chapter + paragraph) % 6; ++i)
                rtf += sentence;
            rtf += "\\par\n";
        }
        rtf += "\\par\n";
    }
    // Closes the group opened by the header, without which the RTF would be incomplete.
    return rtf + "}";
}

// The mean over all calls, loop overhead included: 20000 calls in 10 ms give 0.5 us. The operation
// gets the call's index so that it can vary its position.
template <typename Operation> double MicrosecondsPerCall(int calls, Operation operation) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        operation(i);
    return MillisecondsSince(start) * 1000.0 / calls;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fractions work: 0.5 asks for 524288 bytes.
    const double megabytes = argc > 1 ? std::stod(argv[1]) : 1.0;

    QTemporaryDir dir;
    const std::string path = dir.filePath("book.rtf").toStdString();
    // The temporary stream is destroyed at the end of this statement, so the book is flushed and
    // closed before the view reads it.
    std::ofstream(path, std::ios::binary) << GenerateBook(static_cast<size_t>(megabytes * 1024 * 1024));

    pathwend::TRichEdit view;
    // A fixed width keeps line wrapping, and so the line counts and layout times, comparable
    // between runs.
    view.resize(600, 571);
    view.show();
    QApplication::processEvents();

    double load = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Emptying the view stays outside the timed part, so each round times only the load.
        view.Clear();
        const auto start = Clock::now();
        view.LoadFromFile(path);
        load = std::min(load, MillisecondsSince(start));
    }
    auto start = Clock::now();
    // Timed from after the last load, so this holds only the layout work that the load left to be
    // done.
    const int32_t lines = view.LineCount();
    const double layout = MillisecondsSince(start);
    start = Clock::now();
    view.SetDefaultFont("DejaVu Serif", 16);
    // Asking for the line count inside the timed part makes the figure include the new layout and
    // not just the font change.
    const int32_t largerLines = view.LineCount();
    const double refont = MillisecondsSince(start);

    const int32_t length = view.TextLength();
    // The loops add at most 999 to this, so with a text of over 2000 characters each start
    // position lies at least 1001 before the end.
    const int32_t nearEnd = length - 2000;
    const int calls = 20000;
    // Gathers results so that the compiler can't drop the timed calls as unused.
    int32_t sink = 0;
    const double setSelStart =
        MicrosecondsPerCall(calls, [&](int i) { view.SetSelStart(nearEnd + i % 1000); });
    const double selStart = MicrosecondsPerCall(calls, [&](int) { sink += view.SelStart(); });
    const double findText =
        MicrosecondsPerCall(calls, [&](int i) { sink += view.FindText("\n", nearEnd + i % 1000, 2000); });
    // One paragraph fetch as the read loop makes it.
    const double fetch = MicrosecondsPerCall(calls / 10, [&](int i) {
        const int32_t from = nearEnd + i % 1000;
        view.SetSelStart(from);
        const int32_t found = view.FindText("\n", from, length - from);
        // The 1 takes in the line feed itself: from 100 with the line feed at 140 selects 41
        // characters.
        view.SetSelLength(found - from + 1);
        sink += static_cast<int32_t>(view.SelText().size());
    });
    const double firstVisible = MicrosecondsPerCall(calls, [&](int) { sink += view.FirstVisibleLine(); });
    // Even calls scroll by -500 and odd ones by 500, so the view swings to and fro instead of
    // running to one end and having nothing left to scroll.
    const double lineScroll =
        MicrosecondsPerCall(calls / 10, [&](int i) { view.LineScroll(i % 2 ? 500 : -500); });

    std::printf("text: %d characters, %d paragraphs, %d lines (%d at 16 pt)\n", length,
                view.document()->blockCount(), lines, largerLines);
    std::printf("load 1 file (read, parse, build):  %8.1f ms (best of 3)\n", load);
    std::printf("first layout of all lines:         %8.1f ms\n", layout);
    std::printf("font change and new layout:        %8.1f ms\n", refont);
    std::printf("SetSelStart near the end:          %8.2f us\n", setSelStart);
    std::printf("SelStart near the end:             %8.2f us\n", selStart);
    std::printf("FindText LF near the end:          %8.2f us\n", findText);
    std::printf("paragraph fetch near the end:      %8.2f us\n", fetch);
    std::printf("FirstVisibleLine:                  %8.2f us\n", firstVisible);
    std::printf("LineScroll by 500 lines:           %8.2f us\n", lineScroll);
    // Testing the sum makes it count as used. The exit status says nothing about speed, as no time
    // is held against a target.
    return sink == 42 ? 1 : 0;
}
