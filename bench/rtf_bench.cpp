// RTF reader speed.
//   rtf_bench generate <file> [bytes]  writes a book-like RTF file of about that size (default 1 MB)
//   rtf_bench parse <file> [runs]      reads and parses it runs times, prints the best ms per parse
#include "platform/RtfReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Size is tested only before a new chapter, so the result runs past bytes by up to a chapter and
// the closing brace; a target the header already meets gives a document with no chapters. The same
// size always gives the same text.
std::string BookLikeRtf(size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                      "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue128;}"
                      "{\\*\\generator rtf_bench;}\\viewkind4\\uc1\n";
    const char* sentences[] = {
        "The road bent west along the river, and the light went out of the hills\\'85 ",
        "\\ldblquote Not yet,\\rdblquote  she said, \\i and not here\\i0 , \\b whatever they promised\\b0 . ",
        "He counted the coins twice \\u8212\\'97 once for the toll, once for the ferry. ",
        "Na\\'efve travellers paid the caf\\'e9 keeper in {\\b\\i old silver} and got \\u8364? change. ",
    };
    for (int chapter = 1; rtf.size() < bytes; ++chapter) {
        rtf += "\\pard\\qc\\f1\\fs32\\b\\cf1 Chapter " + std::to_string(chapter) + "\\b0\\cf0\\par\n";
        rtf += "\\pard\\qj\\f0\\fs24 ";
        for (int paragraph = 0; paragraph < 12; ++paragraph) {
            // Each paragraph starts one sentence further on: paragraph 0 takes 0,1,2,3,0,1 and
            // paragraph 1 takes 1,2,3,0,1,2.
            for (int s = 0; s < 6; ++s)
                rtf += sentences[(paragraph + s) % std::size(sentences)];
            rtf += "\\par\n";
        }
    }
    return rtf + "}\n";
}

} // namespace

int main(int argc, char** argv) {
    // A mode given without a file stays empty and so ends at the usage message.
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "generate") {
        const size_t bytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1 << 20;
        std::ofstream(argv[2], std::ios::binary) << BookLikeRtf(bytes);
        return 0;
    }
    if (mode != "parse") {
        std::fprintf(stderr, "usage: %s generate <file> [bytes] | parse <file> [runs]\n", argv[0]);
        return 2;
    }
    // At least one run, so that best, textSize and paragraphs are set before they are printed.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    double best = 1e300;
    size_t textSize = 0, paragraphs = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Reading the file is inside the timed span, as is building the plain text; freeing doc
        // falls after it.
        const pathwend::RtfDocument doc = pathwend::ParseRtf(pathwend::ReadFileBytes(argv[2], argv[2]));
        textSize = doc.PlainText().size();
        const auto end = std::chrono::steady_clock::now();
        paragraphs = doc.paragraphs.size();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::printf("%.3f ms per parse (best of %d; %zu paragraphs, %zu characters)\n", best, runs, paragraphs,
                textSize);
    return 0;
}
