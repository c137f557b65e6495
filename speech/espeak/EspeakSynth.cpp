#include "speech/espeak/EspeakSynth.h"

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "speech/Lexicon.h"
#include "speech/TextShaping.h"
#include "speech/espeak/EspeakSsml.h"

namespace pathwend {
namespace {

// Milliseconds of audio per callback: small pieces reach the sound server sooner and let a
// cancelled sentence stop sooner.
constexpr int ChunkMs = 20;

std::mutex& EspeakMutex() {
    static std::mutex m;
    return m;
}

std::string StatusMessage(espeak_ng_STATUS status) {
    char text[512] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return text;
}

// What one synthesis call hands to the callback through espeak-ng's user_data.
struct SynthCall {
    const SampleSink* sink;
    std::exception_ptr error;
    const WordSink* words = nullptr;
    const std::vector<uint32_t>* sources = nullptr; // of each character of the SSML
};

// A word event's text position (1-based, in characters of the SSML) and length, as a range of
// the SAPI text.
SpokenWord WordOf(const espeak_EVENT& event, const std::vector<uint32_t>& sources) {
    SpokenWord word;
    if (sources.empty()) return word;
    const size_t last = sources.size() - 1;
    const size_t first = std::min(static_cast<size_t>(std::max(event.text_position, 1) - 1), last);
    const size_t end = std::min(first + static_cast<size_t>(std::max(event.length, 1)) - 1, last);
    word.begin = sources[first];
    word.end = std::max<size_t>(word.begin, sources[end]) + 1;
    word.sample = event.sample;
    return word;
}

int OnSamples(short* wav, int count, espeak_EVENT* events) {
    auto* call = static_cast<SynthCall*>(events ? events->user_data : nullptr);
    if (!call) return 0;
    try {
        // A word event of no length names no text: espeak-ng sends one where a clause starts
        // after a pause, with the position of some earlier place.
        if (call->words)
            for (const espeak_EVENT* event = events; event->type != espeakEVENT_LIST_TERMINATED; ++event)
                if (event->type == espeakEVENT_WORD && event->length > 0)
                    (*call->words)(WordOf(*event, *call->sources));
        if (!wav || count <= 0) return 0;
        return (*call->sink)(std::span<const int16_t>(wav, static_cast<size_t>(count))) ? 0 : 1;
    } catch (...) {
        call->error = std::current_exception(); // never let it unwind through espeak-ng
        return 1;
    }
}

// The voice espeak-ng speaks in, as selected by name; empty when that is not known (a voice
// element was spoken, a voice was tried by name). Selecting a voice reloads its dictionary, which
// costs more than many a short text takes to speak: so a voice is selected only when a text
// opens in another one, and the text is given no voice element for the voice already speaking.
// Guarded by EspeakMutex.
std::string voiceLeft;

constexpr std::string_view VoiceElementStart = "<voice name=\"";

// The voice the SSML opens with, when it opens with a voice element; else empty.
std::string OpeningVoice(std::string_view ssml) {
    if (!ssml.starts_with(VoiceElementStart)) return {};
    const std::string_view name = ssml.substr(VoiceElementStart.size());
    return std::string(name.substr(0, name.find('"')));
}

// Selects a voice by name; the caller holds EspeakMutex.
espeak_ng_STATUS SelectLocked(std::string_view voice) {
    voiceLeft.clear();
    const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(std::string(voice).c_str());
    if (status == ENS_OK) voiceLeft = voice;
    return status;
}

// Starts espeak-ng once per process; the caller holds EspeakMutex. A failed start is reported
// to every later caller too: espeak-ng cannot be started twice.
void EnsureStartedLocked() {
    static std::string failure;
    static bool started = false;
    if (started) {
        if (!failure.empty()) throw std::runtime_error(failure);
        return;
    }
    started = true;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    // Samples come to our callback and never go to a sound device of espeak-ng's own. Yet espeak-ng
    // 1.51 makes one anyway (through pcaudiolib), and pcaudiolib tries a PulseAudio stream on the
    // named device first, then settles for an ALSA device it opens only when asked to play. An
    // empty device name is refused by libpulse before it connects, so no sound server is contacted
    // (a stuck one would hold this call for as long as it is stuck) and nothing is ever opened.
    if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, ChunkMs, "");
    if (status == ENS_OK) status = espeak_ng_SetVoiceByName(std::string(DefaultEspeakVoice).c_str());
    if (status != ENS_OK) {
        failure = "The espeak-ng speech engine could not start: " + StatusMessage(status);
        throw std::runtime_error(failure);
    }
    espeak_SetSynthCallback(OnSamples);
    voiceLeft = DefaultEspeakVoice;
}

// Whether espeak-ng loads the voice, tried once per name; the caller holds EspeakMutex and has
// started espeak-ng. May leave that voice selected.
bool LoadsLocked(const std::string& voice) {
    static std::map<std::string, bool> loads;
    auto [it, added] = loads.try_emplace(voice, false);
    if (added) it->second = SelectLocked(voice) == ENS_OK;
    return it->second;
}

void SynthesizeLocked(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                      const WordSink* words = nullptr) {
    EnsureStartedLocked();
    const std::string override =
        !voice.voice.empty() && LoadsLocked(voice.voice) ? voice.voice : std::string();
    std::vector<uint32_t>* sources = nullptr;
    std::vector<uint32_t> characterSources;
    if (words) sources = &characterSources;
    // The text is spoken in the voice it opens with, else in the default one. That voice is
    // selected by name when another one speaks, and the text goes without a voice element for it.
    const std::string opening = OpeningVoice(SapiXmlToSsml(sapiXml, override));
    const std::string_view textVoice = opening.empty() ? DefaultEspeakVoice : std::string_view(opening);
    espeak_ng_STATUS status = ENS_OK;
    if (voiceLeft != textVoice && SelectLocked(textVoice) != ENS_OK)
        status = SelectLocked(DefaultEspeakVoice);
    const std::shared_ptr<const Lexicon> lexicon = SpokenLexicon();
    const std::string ssml = SapiXmlToSsml(sapiXml, override, sources, voiceLeft, lexicon.get());
    // Rate and volume are set only when they change: setting them also clears what a text leaves
    // behind for the next one (an emphasis at its end), and a listener who never changes them
    // hears exactly what espeak-ng says on its own.
    static int rate = DefaultRate, volume = DefaultVolume; // espeak-ng's own when it starts
    const int newRate = ClampedRate(voice);
    const int newVolume = ClampedVolume(voice);
    if (status == ENS_OK && newRate != rate &&
        (status = espeak_ng_SetParameter(espeakRATE, newRate, 0)) == ENS_OK)
        rate = newRate;
    if (status == ENS_OK && newVolume != volume &&
        (status = espeak_ng_SetParameter(espeakVOLUME, newVolume, 0)) == ENS_OK)
        volume = newVolume;
    if (status != ENS_OK)
        throw std::runtime_error("The espeak-ng speech engine failed: " + StatusMessage(status));
    SynthCall call{&sink, nullptr, words, &characterSources};
    const unsigned flags = espeakCHARS_UTF8 | espeakSSML | espeakPHONEMES | espeakENDPAUSE;
    // A voice element left in changes the voice espeak-ng speaks in, even for after the text.
    if (ssml.find(VoiceElementStart) != std::string::npos) voiceLeft.clear();
    status = espeak_ng_Synthesize(ssml.c_str(), ssml.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, &call);
    if (call.error) std::rethrow_exception(call.error);
    if (status != ENS_OK && status != ENS_SPEECH_STOPPED) // stopped: the sink asked for it
        throw std::runtime_error("The espeak-ng speech engine failed: " + StatusMessage(status));
}

} // namespace

int EspeakSampleRate() {
    std::lock_guard lock(EspeakMutex());
    EnsureStartedLocked();
    return espeak_ng_GetSampleRate();
}

void SynthesizeToSamples(std::u16string_view sapiXml, const SampleSink& sink, const WordSink* words) {
    SynthesizeToSamples(sapiXml, VoiceParams{}, sink, words);
}

void SynthesizeToSamples(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                         const WordSink* words) {
    std::lock_guard lock(EspeakMutex());
    SynthesizeLocked(sapiXml, voice, sink, words);
}

std::string SpokenPhonemes(std::u16string_view sapiXml) {
    std::lock_guard lock(EspeakMutex());
    EnsureStartedLocked();
    char* buffer = nullptr;
    size_t size = 0;
    FILE* trace = open_memstream(&buffer, &size);
    if (!trace) throw std::runtime_error("No memory for the phoneme trace");
    espeak_SetPhonemeTrace(espeakPHONEMES_SHOW, trace);
    std::exception_ptr error;
    try {
        SynthesizeLocked(sapiXml, VoiceParams{}, [](std::span<const int16_t>) { return true; });
    } catch (...) {
        error = std::current_exception();
    }
    espeak_SetPhonemeTrace(0, nullptr);
    fclose(trace); // leaves the text in buffer
    std::string phonemes(buffer, size);
    free(buffer);
    if (error) std::rethrow_exception(error);
    return phonemes;
}

namespace {

struct VoiceEntry {
    std::string name;  // the identifier's file name in lower case: what espeak-ng selects it by
    std::string label; // espeak-ng's name for it, '_' read as a blank
    bool english = false;
    bool mbrola = false;
    bool variant = false;
};

// Every voice file espeak-ng has, the MBROLA voices and variants among them.
std::vector<VoiceEntry> AllVoices() {
    std::lock_guard lock(EspeakMutex());
    EnsureStartedLocked();
    espeak_VOICE everything{};
    everything.languages = "";
    std::vector<VoiceEntry> voices;
    for (const espeak_VOICE** v = espeak_ListVoices(&everything); v && *v; ++v) {
        const char* id = (*v)->identifier;
        const char* language = (*v)->languages ? (*v)->languages + 1 : ""; // after the priority byte
        if (!id) continue;
        const char* slash = std::strrchr(id, '/');
        std::string label = (*v)->name ? (*v)->name : "";
        std::replace(label.begin(), label.end(), '_', ' ');
        voices.push_back({LowerAscii(slash ? slash + 1 : id), std::move(label),
                          std::strncmp(language, "en", 2) == 0, std::strncmp(id, "mb/", 3) == 0,
                          std::strcmp(language, "variant") == 0});
    }
    return voices;
}

const VoiceEntry* FindVoice(const std::vector<VoiceEntry>& voices, std::string_view name, bool variant) {
    const std::string lower = LowerAscii(name);
    for (const VoiceEntry& v : voices)
        if (v.variant == variant && v.name == lower) return &v;
    return nullptr;
}

} // namespace

std::vector<std::pair<std::string, std::string>> EspeakVoiceLabels(bool englishOnly) {
    std::vector<std::pair<std::string, std::string>> labels;
    for (const VoiceEntry& v : AllVoices())
        if (!v.mbrola && !v.variant && (v.english || !englishOnly)) labels.emplace_back(v.name, v.label);
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 labels.end());
    return labels;
}

std::vector<std::string> InstalledVoices(bool englishOnly) {
    std::vector<std::string> names;
    for (auto& [name, label] : EspeakVoiceLabels(englishOnly))
        names.push_back(std::move(name));
    return names;
}

std::string KnownVoiceName(std::string_view name) {
    const std::vector<VoiceEntry> voices = AllVoices();
    const size_t plus = name.find('+');
    const VoiceEntry* base = FindVoice(voices, name.substr(0, plus), false);
    if (!base) return {};
    if (plus == std::string_view::npos) return base->name;
    const VoiceEntry* variant = FindVoice(voices, name.substr(plus + 1), true);
    return variant ? base->name + "+" + variant->name : std::string();
}

std::string VoiceLoadProblem(std::string_view name) {
    std::lock_guard lock(EspeakMutex());
    EnsureStartedLocked();
    const bool loads = LoadsLocked(std::string(name));
    SelectLocked(DefaultEspeakVoice);
    if (loads) return {};
    return "espeak-ng could not load the voice " + std::string(name);
}

namespace {

// The punctuation that ends a clause of text, read off the clause's text as espeak-ng took it (its
// 1.51 library does not say which it was): the last character but blanks, closing quotes and
// brackets, when it is one of . ? ! , : ;
char ClauseTerminator(std::string_view clause) {
    size_t end = clause.size();
    while (end > 0 && std::string_view(" \t\r\n\"')]").find(clause[end - 1]) != std::string_view::npos)
        --end;
    if (end == 0) return 0;
    const char last = clause[end - 1];
    return std::string_view(".?!,:;").find(last) == std::string_view::npos ? 0 : last;
}

std::vector<PhonemeClause> IpaClauses(std::string_view text, std::string_view language) {
    std::lock_guard lock(EspeakMutex());
    EnsureStartedLocked();
    const std::string voice = language.empty() ? std::string(DefaultEspeakVoice) : std::string(language);
    if (voiceLeft != voice && SelectLocked(voice) != ENS_OK)
        throw std::runtime_error("espeak-ng could not load the voice " + voice);
    const std::string copy(text);
    std::vector<PhonemeClause> clauses;
    const void* at = copy.c_str();
    size_t begin = 0;
    while (at && *static_cast<const char*>(at)) {
        const char* ipa = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, espeakPHONEMES_IPA);
        PhonemeClause clause;
        clause.begin = begin;
        clause.ipa = ipa ? ipa : "";
        if (!at) {
            clause.end = copy.size();
        } else {
            // espeak-ng has read the first character of the next clause already (and says it
            // with that clause): this one ends before it.
            size_t end = static_cast<size_t>(static_cast<const char*>(at) - copy.c_str());
            if (end > begin) --end;
            while (end > begin && (static_cast<unsigned char>(copy[end]) & 0xC0) == 0x80)
                --end;
            clause.end = std::max(end, begin);
        }
        clause.terminator = ClauseTerminator(std::string_view(copy).substr(clause.begin, clause.end - clause.begin));
        clause.sentenceEnd = clause.terminator == '.' || clause.terminator == '?' || clause.terminator == '!';
        begin = clause.end;
        clauses.push_back(std::move(clause));
    }
    return clauses;
}

constexpr KnownVoice Known[] = {
    {"en-us", "", "libespeak-ng1"}, // the stand-in for the markup's voice
};

class EspeakSynth final : public Synthesizer {
  public:
    std::string_view EngineName() const override { return "espeak-ng"; }

    std::vector<SynthesizerVoice> Voices(bool englishOnly) override {
        std::vector<SynthesizerVoice> voices;
        for (auto& [name, label] : EspeakVoiceLabels(englishOnly))
            voices.push_back({std::move(name), std::move(label)});
        return voices;
    }

    std::string VoiceProblem(std::string_view voice) override { return CheckVoice(voice).problem; }

    // Known by that name (an installed voice, or an MBROLA voice) and loadable.
    VoiceCheck CheckVoice(std::string_view voice) override {
        const std::string known = KnownVoiceName(voice);
        if (known.empty()) return {{}, "espeak-ng has no voice of that name"};
        std::string problem = VoiceLoadProblem(known);
        if (!problem.empty()) return {{}, problem};
        return {known, {}};
    }

    int SampleRate(std::string_view) override { return EspeakSampleRate(); }
    int HighestSampleRate() override { return EspeakSampleRate(); }

    void Synthesize(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                    const WordSink* words) override {
        SynthesizeToSamples(sapiXml, voice, sink, words);
    }
};

} // namespace

Synthesizer& EspeakSynthesizer() {
    static EspeakSynth synth;
    return synth;
}

namespace {

// Phonemes without stress marks and word breaks, the allophones espeak-ng says for a phoneme
// given as that phoneme: a t or d that may be flapped ("t#"), a linking mark (";"), an n said "N"
// before k or g, the r-coloured schwa before an r ("3r").
std::string PlainPhonemes(std::string_view phonemes) {
    std::string out;
    for (size_t i = 0; i < phonemes.size(); ++i) {
        const char c = phonemes[i];
        const char next = i + 1 < phonemes.size() ? phonemes[i + 1] : 0;
        if (std::strchr("',%= \n_-;", c)) continue;
        if (c == '#' && !out.empty() && (out.back() == 't' || out.back() == 'd')) continue;
        out += c == 'N' && (next == 'k' || next == 'g') ? 'n' : c == '3' && next == 'r' ? '@' : c;
    }
    return out;
}

} // namespace

EngineRow EspeakRow() {
    // Its voicing draws on state that one text leaves to the next.
    EngineRow row{"", EspeakSynthesizer, Known, nullptr, false, IpaClauses};
    row.spokenPhones = [](std::u16string_view sapiXml) { return PlainPhonemes(SpokenPhonemes(sapiXml)); };
    row.lexiconPhones = [](std::string_view ipa) { return PlainPhonemes(EspeakPhonemes(ipa)); };
    return row;
}

} // namespace pathwend
