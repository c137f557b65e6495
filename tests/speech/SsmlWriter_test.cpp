// SSML as the translations write it: text that stays text, elements that stay well formed, and each
// byte's place in the SAPI text.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/SsmlWriter.h"

namespace pathwend {
namespace {

TEST(SsmlWriter, TextCannotBecomeMarkupOrPhonemes) {
    SsmlWriter out(false);
    out.Text(U"a&b<c>d [[e]] \x01\x85\u00E9[");
    out.Text(U"[x");
    EXPECT_EQ(out.Ssml(), "a&amp;b&lt;c&gt;d [ [e]]   \xC3\xA9[ [x");
    EXPECT_TRUE(out.Sources().empty());
}

TEST(SsmlWriter, EachByteKeepsThePlaceThatMadeIt) {
    SsmlWriter out(true);
    const std::vector<size_t> places = {4, 9, 15};
    out.Text(U"a&\u00E9", places);
    out.Markup("<x/>");
    out.Mark(20);
    out.Text(U"bc", std::span(places).first(1)); // c has no place of its own: the next mark's
    out.Mark(30);
    EXPECT_EQ(out.Ssml(), "a&amp;\xC3\xA9<x/>bc");
    EXPECT_EQ(out.Sources(), (std::vector<size_t>{4, 9, 9, 9, 9, 9, 15, 15, 20, 20, 20, 20, 4, 30}));
}

TEST(SsmlWriter, ClosesTheInnermostOfAKindAndReopensWhatItHeld) {
    const struct {
        std::vector<const char*> steps; // "+e", "+r", "+v": open; "-e" ...: close; else text
        const char* ssml;
    } cases[] = {
        {{"+e", "a", "+r", "b", "-e", "c"}, "<e>a<r>b</r></e><r>c</r>"},
        {{"+r", "+e", "+r", "a", "-r", "b", "-r", "c"}, "<r><e><r>a</r>b</e></r><e>c</e>"},
        // Nothing inside: the element is left out; a close with none of its kind open does nothing.
        {{"+e", "-e", "+r", "-e", "+e", "a"}, "<r><e>a</e></r>"},
        {{"+e", "+r", "a", "-e"}, "<e><r>a</r></e>"},
        // An element that writes only its end still holds its text, and leaves nothing when empty.
        {{"+v", "-v", "+v", "a", "-v"}, "a<v/>"},
    };
    for (const auto& c : cases) {
        SsmlWriter out(true);
        const auto kind = [](char k) {
            return k == 'e' ? SapiElement::Emph : k == 'r' ? SapiElement::Rate : SapiElement::Voice;
        };
        size_t place = 0;
        for (std::string_view step : c.steps) {
            if (step[0] == '+' && step[1] == 'v')
                out.Open(SapiElement::Voice, "", "<v/>");
            else if (step[0] == '+')
                out.Open(kind(step[1]), std::string("<") + step[1] + ">", std::string("</") + step[1] + ">");
            else if (step[0] == '-')
                out.Close(kind(step[1]));
            else
                out.Text(std::u32string(step.begin(), step.end()));
            out.Mark(place++);
        }
        out.CloseAll();
        out.Mark(place);
        EXPECT_EQ(out.Ssml(), c.ssml);
        EXPECT_EQ(out.Sources().size(), out.Ssml().size()) << c.ssml;
    }
}

TEST(SapiToSsml, AnElementWithoutItsNumberWritesNothingButStaysOpen) {
    SapiToSsml translation(false);
    translation.Translate(SapiXml(u"<volume level=\"50\"><volume>a</volume>b</volume>c"
                                  u"<pitch absmiddle=\"-2\" middle=\"3\">d"));
    EXPECT_EQ(translation.Writer().Ssml(),
              "<prosody volume=\"50\">ab</prosody>c<prosody pitch=\"+30%\">d</prosody>");
}

} // namespace
} // namespace pathwend
