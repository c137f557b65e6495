// pathwend-export: the reading pipeline without the window.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "export/AudioExport.h"
#include "export/EpubExport.h"
#include "export/VoiceFetch.h"
#include "export/common/ExportOptions.h"
#include "export/common/StopSignals.h"
#include "export/writers/SpeakerList.h"
#include "export/writers/Transcript.h"
#include "platform/DataPaths.h"
#include "platform/ProfileFile.h"
#include "speech/VoiceSettings.h"
#include "speech/Voices.h"

namespace {

// What the window's error box would say: the message, with a period when it ends in a
// character that sorts after '.'.
std::string ErrorText(std::string message) {
    // Compares the last byte as unsigned, so the end of a UTF-8 letter (128 and up) counts as
    // above '.' even where char is signed. "Cannot write the help" gains a period; a message
    // ending in ')' or '.' stays as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

// The window's settings file, beside the window's program or under ~/.config as it is installed:
// its [Voice] section says where the voice files are, so that a voice the window fetched speaks
// here too.
std::string WindowSettingsPath() {
    const std::string self = pathwend::ExecutablePath();
    return pathwend::SettingsPathForProgram(self.substr(0, self.rfind('/') + 1) + "pathwend",
                                            std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

} // namespace

int main(int argc, char** argv) {
    using pathwend::ExportOptions;
    std::ios::sync_with_stdio(false);
    // A file size limit then makes a write fail with a message instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    ExportOptions options;
    try {
        options = pathwend::ParseExportOptions(args);
    } catch (const pathwend::UsageError& error) {
        std::cerr << "pathwend-export: " << error.what() << '\n' << pathwend::UsageLine() << '\n';
        return 2;
    }
    // The modes that write files hold the stop signals from the start: one that comes in at any
    // point, as often as it comes (timeout(1) sends it to the tool, then to its whole group), ends
    // the run here, once its files and its lock on the folder are cleaned up.
    std::optional<pathwend::StopSignals> stop;
    try {
        if (options.mode == ExportOptions::Mode::Audio || options.mode == ExportOptions::Mode::Audiobook ||
            options.mode == ExportOptions::Mode::Epub)
            stop.emplace();
        pathwend::VoiceFiles files = pathwend::LoadVoiceFiles(WindowSettingsPath());
        files.batch = true;
        pathwend::SetVoiceFiles(files);
        const bool readsTheBook =
            options.mode == ExportOptions::Mode::Transcript ||
            options.mode == ExportOptions::Mode::Speakers || options.mode == ExportOptions::Mode::Audio ||
            options.mode == ExportOptions::Mode::Audiobook || options.mode == ExportOptions::Mode::Epub;
        if (readsTheBook && options.bookFile.empty())
            options.bookFile = pathwend::LocateBook(pathwend::BookFileName);
        switch (options.mode) {
        case ExportOptions::Mode::Help:
            if (!(std::cout << pathwend::HelpText() << std::flush))
                throw std::runtime_error("Cannot write the help");
            break;
        case ExportOptions::Mode::Version:
            if (!(std::cout << "pathwend-export " PATHWEND_VERSION "\n" << std::flush))
                throw std::runtime_error("Cannot write the version");
            break;
        case ExportOptions::Mode::Transcript:
            pathwend::WriteTranscript(options, std::cout);
            break;
        case ExportOptions::Mode::Speakers:
            pathwend::WriteSpeakers(options, std::cout);
            break;
        case ExportOptions::Mode::Audio:
            pathwend::ExportAudio(options, std::cerr, ::isatty(STDERR_FILENO) == 1);
            break;
        case ExportOptions::Mode::Epub:
            pathwend::ExportEpub(options, std::cerr, ::isatty(STDERR_FILENO) == 1);
            break;
        case ExportOptions::Mode::Audiobook:
            pathwend::ExportAudiobook(options, std::cerr, ::isatty(STDERR_FILENO) == 1);
            break;
        case ExportOptions::Mode::ListVoices:
            for (const pathwend::VoiceEntry& voice : pathwend::SpeakingVoices(false))
                std::cout << voice.name << '\t' << voice.engine << '\t' << voice.label << '\n';
            pathwend::PrintOfferedVoices(std::cout);
            if (!std::cout.flush()) throw std::runtime_error("Cannot write the voices");
            break;
        case ExportOptions::Mode::GetVoice:
            pathwend::FetchVoice(options.getVoice, std::cerr, ::isatty(STDERR_FILENO) == 1);
            break;
        case ExportOptions::Mode::None:
            break;
        }
    } catch (const pathwend::ExportInterrupted& interrupted) {
        std::cerr << ErrorText(interrupted.what()) << std::endl;
        pathwend::DieOfSignal(interrupted.Signal());
    } catch (const std::exception& error) {
        // A helper the signal ended first (the voices' or the cover's child) failed the run.
        if (const int signal = stop ? stop->Take() : 0) {
            std::cerr << "Interrupted: no unfinished file was left." << std::endl;
            pathwend::DieOfSignal(signal);
        }
        std::cerr << ErrorText(error.what()) << '\n';
        return 1;
    }
    if (const int signal = stop ? stop->Take() : 0) {
        std::cerr << "Interrupted as the export ended: every file was finished." << std::endl;
        pathwend::DieOfSignal(signal);
    }
    return 0;
}
