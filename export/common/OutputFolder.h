#pragma once
// The folder an export writes into, held by one run at a time. Each file is written under a
// temporary name that belongs to the run and takes its final name only once it is complete, so
// a file under a final name is always whole and two runs never write or remove each other's files.
#include <filesystem>
#include <string>

namespace pathwend {

// Refuses to write a file at path before any work: always when a folder is there, which no file
// can replace (std::runtime_error "SHOWN is a folder; " + advice), and unless replace when
// anything else is ("SHOWN already exists; add --force to replace it").
void RefuseTaken(const std::filesystem::path& path, const std::string& shown, bool replace,
                 const std::string& advice);

class OutputFolder {
  public:
    // Creates the folder (and its parents) when missing and takes it for this run with an
    // advisory lock (flock) on the hidden file ".pathwend-export.lock" in it, which names the
    // run's process. Without waiting, throws std::runtime_error when another run holds the folder
    // ("The folder DIR is in use by another pathwend-export (process 1234); ..."), and when the
    // folder is not a folder or cannot be made or written (naming it and the system's cause).
    // Then removes the temporary files (and work folders) in it that earlier runs left when they
    // were killed: with the lock held, no run that is alive can have any there. Processes forked afterwards (the
    // workers) share the lock, so a run whose main process was killed keeps the folder until its
    // last worker has ended.
    explicit OutputFolder(std::filesystem::path dir);
    // Lets the folder go; the lock file is removed.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::filesystem::path& Path() const { return dir_; }
    // Where the file name is published: DIR/name.
    std::filesystem::path FinalPath(const std::string& name) const { return dir_ / name; }
    // Where this run writes the file that becomes name: DIR/.name.<process>.part, hidden.
    std::filesystem::path TemporaryPath(const std::string& name) const;
    // Gives name's finished temporary file its final name. Unless replace, never replaces a
    // file that exists under that name. Throws std::runtime_error("Cannot name <final path>:
    // <cause>") when it cannot, leaving the temporary file to Discard.
    void Publish(const std::string& name, bool replace) const;
    // Removes name's temporary file when there is one.
    void Discard(const std::string& name) const noexcept;

  private:
    std::filesystem::path dir_;
    std::filesystem::path lockPath_;
    std::string runTag_; // ".<process>.part"
    int lockFd_ = -1;
};

} // namespace pathwend
