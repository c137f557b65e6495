// How fast the pronunciation rules run: ReplaceAll on large paragraphs (its time must grow in
// step with the text), and both chains over a whole book; then what the position maps that
// follow the voice back to the book add to the chains over the shipped book, and a read pass over
// a paragraph of ellipses at two lengths (the maps' time must grow in step with the text).
//   rules_bench [book]   book: an RTF or plain-text file; default resources/Pathwend.rtf, or a
//                        generated text when that file is absent.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RtfReader.h"
#include "reading/PathwendUtils.h"
#include "reading/PositionMap.h"
#include "reading/ReadLoop.h"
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

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (!TrimText(std::string_view(text).substr(start, end - start)).empty())
            paragraphs.push_back(text.substr(start, end - start));
        start = end;
    }
    return paragraphs;
}

// Seconds spent in the timed sections.
struct SectionClock {
    double seconds = 0;
    template <typename Work> auto operator()(Work work) {
        const auto start = Clock::now();
        struct Stop {
            SectionClock& clock;
            Clock::time_point start;
            ~Stop() { clock.seconds += std::chrono::duration<double>(Clock::now() - start).count(); }
        } stop{*this, start};
        return work();
    }
};

// The rule chains over every paragraph and sentence as a pass makes them. With maps, each
// paragraph and sentence also gets its map and each sentence its origin, as the pass builds them;
// maps, when given, adds up the time spent on them alone (the observers, the maps, the origins).
size_t Chains(const std::vector<std::string>& paragraphs, SectionClock* maps) {
    size_t bytes = 0;
    int32_t chapter = 0;
    SectionClock unused;
    SectionClock& timed = maps ? *maps : unused;
    for (const std::string& fetched : paragraphs) {
        PositionMap paragraphMap(0);
        ReplacementObserver paragraphObserver;
        if (maps)
            timed([&] {
                paragraphMap = PositionMap(fetched.size());
                paragraphObserver = [&](const ReplacementPair& pair, std::span<const size_t> hits) {
                    timed([&] { paragraphMap.Replace(pair.Find, pair.Replacement, hits); });
                };
            });
        std::string rest = ApplyParagraphRules(fetched, maps ? &paragraphObserver : nullptr);
        size_t offset = 0;
        int32_t spokenUpTo = 0;
        while (!TrimText(rest).empty()) {
            const std::string sentence = TrimText(ExtractFirstSentence(rest));
            size_t leading = 0;
            while (leading < rest.size() && static_cast<unsigned char>(rest[leading]) <= 0x20)
                ++leading;
            const size_t sentenceOffset = offset + leading;
            rest = TrimText(rest);
            const size_t cut = std::min(rest.size(), sentence.size() + 1);
            rest.erase(0, cut);
            offset += leading + cut;
            const std::string wrapped = WrapNarration(sentence);
            if (!maps) {
                bytes += ApplySentenceRules(StripLineBreaks(wrapped), chapter).size();
                continue;
            }
            PositionMap map = timed([&] {
                PositionMap made(sentence.size());
                made.Insert(0, VoiceOpenMarkup.size());
                made.Insert(made.Length(), VoiceCloseMarkup.size());
                // Line breaks are rare inside a sentence: two fast searches rule them out.
                if (wrapped.find('\r') != std::string_view::npos ||
                    wrapped.find('\n') != std::string_view::npos) {
                    std::vector<size_t> breaks;
                    for (size_t at = 0; at < wrapped.size(); ++at)
                        if (wrapped[at] == '\r' || wrapped[at] == '\n') breaks.push_back(at);
                    made.Erase(breaks);
                }
                return made;
            });
            const ReplacementObserver observer = [&](const ReplacementPair& pair,
                                                     std::span<const size_t> hits) {
                timed([&] { map.Replace(pair.Find, pair.Replacement, hits); });
            };
            bytes += ApplySentenceRules(StripLineBreaks(wrapped), chapter, &observer).size();
            spokenUpTo = timed([&] {
                return SentenceOrigin(fetched, 0, paragraphMap, sentenceOffset, std::move(map), spokenUpTo)
                    .Book()
                    .end;
            });
        }
    }
    return bytes;
}

void BenchMaps() {
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/" + BookFileName;
    if (!std::filesystem::exists(path)) return;
    const std::string text = LoadDocument(ReadFileBytes(path, path)).PlainText();
    const std::vector<std::string> paragraphs = Paragraphs(text);
    size_t plain = 0;
    size_t mapped = 0;
    // The chains' time, and apart from it the time of the map work alone: the best of several
    // runs of each, the machine being shared.
    double tPlain = 1e30;
    double tMaps = 1e30;
    for (int run = 0; run < 9; ++run) {
        tPlain = std::min(tPlain, BestSeconds(1, [&] { plain = Chains(paragraphs, nullptr); }));
        SectionClock maps;
        mapped = Chains(paragraphs, &maps);
        tMaps = std::min(tMaps, maps.seconds);
    }
    std::printf("Position maps over %s, %zu paragraphs:\n", path.c_str(), paragraphs.size());
    std::printf("  rule chains:          %8.2f ms\n", tPlain * 1e3);
    std::printf("  the maps' own work:   %8.3f ms, %.2f %% of the chains' time (goal: under 1 %%)\n",
                tMaps * 1e3, tMaps / tPlain * 100);
    if (plain != mapped) std::printf("  THE SPOKEN TEXT DIFFERS WITH MAPS\n");
}

// A read pass over one paragraph of n ellipses, every pause mapped back to the book.
double EllipsesPass(size_t n) {
    MemoryRichText view("Then" + std::string(n, '\x85') + "\r\n");
    struct Host : ReadLoopHost {
        size_t marked = 0;
        void ProcessMessages(bool) override {}
        bool KeepPollingAtEndOfText() override { return false; }
        void Speak(const std::string& spoken, const SentenceContext& context) override {
            for (size_t at = spoken.find('<'); at != std::string::npos; at = spoken.find('<', at + 1))
                marked += context.origin->BookWords(at, at + 1).Length();
        }
    } host;
    return BestSeconds(3, [&] {
        view.SetSelStart(0);
        ReadingState state;
        RunReadPass(view, state, host);
    });
}

void BenchEllipses() {
    const double t1 = EllipsesPass(10'000);
    const double t2 = EllipsesPass(20'000);
    std::printf("A paragraph of ellipses through a read pass, each pause mapped back:\n");
    std::printf("  10000 ellipses: %8.2f ms\n", t1 * 1e3);
    std::printf("  20000 ellipses: %8.2f ms\n", t2 * 1e3);
    std::printf("  ratio: %.2f (linear = 2)\n", t2 / t1);
}

} // namespace

int main(int argc, char** argv) {
    BenchReplaceAll();
    BenchChains(argc, argv);
    BenchMaps();
    BenchEllipses();
    return 0;
}
