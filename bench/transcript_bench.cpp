// Paragraph fetch along a whole book: the time per paragraph must not grow with the position
// in the book, since a fetch searches and copies only up to the next line feed.
//   transcript_bench <book file> [paragraphs per window]
// Loads the book as the window does, then times GetNextParagraph over the first, the middle and
// the last window of paragraphs (best of several rounds).
#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "reading/PathwendUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct WindowTiming {
    double nsPerParagraph;
    double nsPerCharacter;
};

WindowTiming TimeWindow(pathwend::MemoryRichText& view, int32_t start, size_t paragraphs) {
    constexpr int rounds = 7;
    double best = 1e300;
    size_t characters = 0;
    for (int round = 0; round < rounds; ++round) {
        view.SetSelStart(start);
        characters = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; i < paragraphs; ++i)
            characters += pathwend::GetNextParagraph(view).size();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(end - begin).count());
    }
    return {best / static_cast<double>(paragraphs),
            best / static_cast<double>(std::max<size_t>(characters, 1))};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <book file> [paragraphs per window]\n", argv[0]);
        return 2;
    }
    const size_t window = argc > 2 ? std::max(1ul, std::strtoul(argv[2], nullptr, 10)) : 1000;
    pathwend::MemoryRichText view(
        pathwend::LoadDocument(pathwend::ReadFileBytes(argv[1], argv[1])).PlainText());
    const std::string text = view.Text();
    std::vector<int32_t> starts{0};
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        starts.push_back(static_cast<int32_t>(at + 1));
    starts.pop_back(); // after the last line feed no paragraph starts
    if (starts.size() < 3 * window) {
        std::fprintf(stderr, "the book has %zu paragraphs, fewer than three windows of %zu\n", starts.size(),
                     window);
        return 1;
    }
    std::printf("book: %zu characters, %zu paragraphs; windows of %zu paragraphs, best of 7\n", text.size(),
                starts.size(), window);
    const struct {
        const char* name;
        size_t first;
    } windows[] = {
        {"first", 0}, {"middle", starts.size() / 2 - window / 2}, {"last", starts.size() - window}};
    double firstNs = 0;
    for (const auto& w : windows) {
        const WindowTiming t = TimeWindow(view, starts[w.first], window);
        if (w.first == 0) firstNs = t.nsPerParagraph;
        std::printf("  %-6s paragraphs from position %10d: %8.1f ns per paragraph, %6.2f ns per character"
                    " (%.2fx the first)\n",
                    w.name, starts[w.first], t.nsPerParagraph, t.nsPerCharacter, t.nsPerParagraph / firstNs);
    }
    return 0;
}
