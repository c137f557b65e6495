/*
 * Packs the texts from EpubDocuments and the chapters' audio files into one EPUB container. Write
 * makes the chapters' documents and overlays first, because the package document, placed ahead of
 * them in the archive, has to list the overlays that exist. ZipArchive only collects entries until
 * Close does the writing; if something throws before that, its destructor discards the archive.
 */
#include "export/writers/EpubWriter.h"

#include <zip.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "export/writers/EpubDocuments.h"

namespace pathwend {

namespace {

// A new ZIP archive written by libzip when Close is called; thrown away unless closed.
class ZipArchive {
  public:
    ZipArchive(const std::string& path, std::time_t modified) : path_(path), modified_(modified) {
        int code = 0;
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip_) {
            // Without an archive to ask, the error code is turned into a message here, copied
            // before zip_error_fini releases it.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string message = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw std::runtime_error("Cannot write " + path + ": " + message);
        }
    }
    ~ZipArchive() {
        if (zip_) zip_discard(zip_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // data is kept until Close: libzip reads it only then.
    void Add(const std::string& name, std::string data, bool compress = true) {
        // A deque does not move its elements when it grows at the end, so the pointer libzip holds
        // stays valid; a growing vector would move the strings. The last argument, 0, tells libzip
        // not to free the buffer.
        const std::string& kept = kept_.emplace_back(std::move(data));
        zip_source_t* source = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
        Added(name, source, compress);
    }
    void AddFile(const std::string& name, const std::string& file) {
        // Takes the file from offset 0 to its end (-1); it must stay in place until Close.
        Added(name, zip_source_file(zip_, file.c_str(), 0, -1), false);
    }
    void Close() {
        // After a failure zip_ is still valid, so Fail can read its error and the destructor
        // discards it; after success libzip has freed it.
        if (zip_close(zip_) != 0) Fail();
        zip_ = nullptr;
    }

  private:
    void Added(const std::string& name, zip_source_t* source, bool compress) {
        if (!source) Fail();
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds. A name already in the
            // archive makes it fail.
            zip_source_free(source);
            Fail();
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip_, entry, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_mtime(zip_, entry, modified_, 0) != 0)
            Fail();
    }
    [[noreturn]] void Fail() const { throw std::runtime_error("Cannot write " + path_ + ": " + zip_strerror(zip_)); }

    std::string path_;
    std::time_t modified_;
    zip_t* zip_ = nullptr;
    std::deque<std::string> kept_;
};

constexpr const char* ContainerXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

} // namespace

void EpubWriter::Write(const std::string& path, std::span<const SpokenChapter> chapters) {
    const std::vector<ChapterText> texts = ChapterTexts(book_, chapters);
    ZipArchive zip(path, modified_);
    // The container format wants this entry first and uncompressed, so that the file's type can be
    // read at a fixed place.
    zip.Add("mimetype", "application/epub+zip", false);
    zip.Add("META-INF/container.xml", ContainerXml);

    std::vector<bool> overlays;
    std::vector<std::pair<std::string, std::string>> documents; // name, contents
    for (size_t i = 0; i < chapters.size(); ++i) {
        const BookChapter& chapter = *chapters[i].chapter;
        documents.emplace_back(ChapterDocumentName(chapter),
                               ChapterXhtml(book_, texts[i], chapters[i], chapter.title, info_.language));
        std::string smil = ChapterSmil(book_, texts[i], chapters[i]);
        overlays.push_back(!smil.empty());
        if (!smil.empty()) documents.emplace_back(ChapterOverlayName(chapter), std::move(smil));
    }
    // The book's text serves as its identity, so a changed text gets a new identifier.
    zip.Add("EPUB/package.opf", PackageOpf(info_, book_.PlainText(), modified_, chapters, overlays));
    zip.Add("EPUB/nav.xhtml", NavigationXhtml(chapters, info_.language));
    zip.Add("EPUB/style.css", StyleSheet());
    if (!info_.coverJpeg.empty())
        zip.Add("EPUB/cover.jpg", std::string(info_.coverJpeg.begin(), info_.coverJpeg.end()), false);
    for (auto& [name, contents] : documents)
        zip.Add("EPUB/" + name, std::move(contents));
    for (size_t i = 0; i < chapters.size(); ++i)
        if (overlays[i]) zip.AddFile("EPUB/" + ChapterAudioName(*chapters[i].chapter), chapters[i].audioPath);
    zip.Close();
}

} // namespace pathwend
