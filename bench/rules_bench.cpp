// How fast the pronunciation rules run: ReplaceAll on large paragraphs (its time must grow in
// step with the text), and both chains over a whole book.
//   rules_bench [book]   book: an RTF or plain-text file; default resources/Pathwend.rtf, or a
//                        generated text when that file is absent.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RtfReader.h"
#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"

using namespace pathwend;

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs, in seconds: the machine is shared, the minimum is the stable figure.
template <typename Work> double BestSeconds(int runs, Work work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void BenchReplaceAll() {
    // Five bytes per occurrence: 0.5 MB holds 100,000 and 1 MB 200,000 dashes to turn into pauses.
    auto paragraph = [](std::size_t occurrences) {
        std::string text;
        text.reserve(occurrences * 5);
        for (std::size_t i = 0; i < occurrences; ++i)
            text += "ab--c";
        return text;
    };
    const std::string half = paragraph(100'000), whole = paragraph(200'000);
    std::size_t sink = 0;
    const auto time = [&](const std::string& text) {
        return BestSeconds(7, [&] { sink += ReplaceAll(text, "--", "<silence msec=\"500\"/>").size(); });
    };
    const double tHalf = time(half), tWhole = time(whole);
    std::printf("ReplaceAll \"--\" -> pause\n");
    std::printf("  %7zu bytes, 100000 occurrences: %8.3f ms\n", half.size(), tHalf * 1e3);
    std::printf("  %7zu bytes, 200000 occurrences: %8.3f ms\n", whole.size(), tWhole * 1e3);
    std::printf("  ratio 1 MB / 0.5 MB: %.2f (linear = 2)\n", tWhole / tHalf);
    if (sink == 0) std::printf("  (no output)\n");
}

// A stand-in book: paragraphs of sentences that fire a fair share of the rows, with a chapter
// heading every fifty paragraphs.
std::string GeneratedBook() {
    const std::string_view sentences[] = {
        "Mr. Gray met the Dr. at 4:30 P.M. by the St. Louis road. ",
        "It was his Business to know, and he said so--twice. ",
        "IT WAS THE END of a long day\x85 and YOU were sure YOU'RE right. ",
        "He was one-eyed and wall-eyed, a simple-hearted man with a bass voice. ",
        "We live to live and they live; he read poetry and had read it. ",
        "The coach rolled on over the plain for hours and hours without a stop. ",
        "They were blessed with rain: the creek rose and the ole mill turned again. ",
    };
    std::string book;
    for (int p = 0; book.size() < 1'000'000; ++p) {
        if (p % 50 == 0) book += "CHAPTER XLIV.\r\n";
        for (int s = 0; s < 6; ++s)
            book += sentences[(p + s) % std::size(sentences)];
        book += "\r\n";
    }
    return book;
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

void BenchChains(int argc, char** argv) {
    const std::string defaultBook = std::string(PATHWEND_SOURCE_DIR) + "/resources/" + BookFileName;
    const std::string path = argc > 1 ? argv[1] : defaultBook;
    std::string text;
    if (argc > 1 || std::filesystem::exists(path)) {
        text = LoadDocument(ReadFileBytes(path, path)).PlainText();
        std::printf("Book: %s (%zu bytes of text)\n", path.c_str(), text.size());
    } else {
        text = GeneratedBook();
        std::printf("Book: generated text (%zu bytes; %s not found)\n", text.size(), path.c_str());
    }

    std::vector<std::string> paragraphs;
    std::size_t paragraphBytes = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        std::string_view paragraph(text.data() + start, end - start);
        if (!IsBlank(paragraph)) {
            paragraphs.emplace_back(paragraph);
            paragraphBytes += paragraph.size();
        }
        start = end;
    }

    std::vector<std::string> afterA;
    const double tA = BestSeconds(3, [&] {
        afterA.clear();
        for (const std::string& p : paragraphs)
            afterA.push_back(ApplyParagraphRules(p));
    });

    // Sentences as a read pass makes them: cut, wrapped, stripped of line breaks.
    std::vector<std::string> wrapped;
    std::size_t sentenceBytes = 0;
    for (const std::string& p : afterA) {
        std::string rest = p;
        while (!TrimText(rest).empty()) {
            const std::string sentence = TrimText(ExtractFirstSentence(rest));
            rest = TrimText(rest);
            rest.erase(0, std::min(rest.size(), sentence.size() + 1));
            wrapped.push_back(StripLineBreaks(WrapNarration(sentence)));
            sentenceBytes += wrapped.back().size();
        }
    }

    int32_t lastChapter = 0;
    std::size_t changed = 0;
    const double tB = BestSeconds(3, [&] {
        changed = 0;
        for (const std::string& s : wrapped)
            changed += ApplySentenceRules(s, lastChapter) != s;
    });

    std::printf(
        "Paragraph rules (A1..A32): %zu paragraphs, %.2f MB in %.1f ms: %.1f MB/s, %.2f us/paragraph\n",
        paragraphs.size(), paragraphBytes / 1e6, tA * 1e3, paragraphBytes / 1e6 / tA,
        tA * 1e6 / std::max<std::size_t>(paragraphs.size(), 1));
    std::printf("Sentence rules (B1..B434): %zu sentences, %.2f MB wrapped, in %.1f ms: %.1f MB/s, "
                "%.2f us/sentence; %zu changed, last chapter %d\n",
                wrapped.size(), sentenceBytes / 1e6, tB * 1e3, sentenceBytes / 1e6 / tB,
                tB * 1e6 / std::max<std::size_t>(wrapped.size(), 1), changed, lastChapter);
}

} // namespace

int main(int argc, char** argv) {
    BenchReplaceAll();
    BenchChains(argc, argv);
    return 0;
}
