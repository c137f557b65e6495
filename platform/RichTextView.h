#pragma once
// The operations of the book view that the reading pipeline relies on. Positions are 0-based
// character positions in Text(): Windows-1252, every paragraph ending in CR LF.
// Implemented by the Qt view (platform/widgets/TRichEdit) and, headless, by MemoryRichText.
#include <cstdint>
#include <string>

namespace pathwend {

class RichTextView {
public:
    virtual ~RichTextView() = default;

    // Start of the selection, or the caret when nothing is selected.
    virtual int32_t SelStart() const = 0;
    // Number of selected characters; 0 for a caret.
    virtual int32_t SelLength() const = 0;
    // Collapses the selection to a caret at pos (clamped to 0..TextLength()).
    virtual void SetSelStart(int32_t pos) = 0;
    // Keeps the selection's start, moves its end to start + length (clamped), scrolls the caret into view.
    virtual void SetSelLength(int32_t length) = 0;
    // The selected characters.
    virtual std::string SelText() const = 0;
    // The whole text. May be a copy of the book: the read loop uses TextLength and FindText instead.
    virtual std::string Text() const = 0;
    virtual int32_t TextLength() const = 0;
    // Position of the first occurrence of what in [start, start + count), or -1. Costs time
    // proportional to the distance searched, not to the whole text.
    virtual int32_t FindText(const std::string& what, int32_t start, int32_t count) const = 0;
    // Scrolls the caret into view.
    virtual void ScrollCaret() = 0;
};

// A view held in memory, for the export tool and the tests: no display, no scrolling.
class MemoryRichText : public RichTextView {
public:
    explicit MemoryRichText(std::string text = {}) : text_(std::move(text)) {}
    void SetText(std::string text);

    int32_t SelStart() const override { return selStart_; }
    int32_t SelLength() const override { return selLength_; }
    void SetSelStart(int32_t pos) override;
    void SetSelLength(int32_t length) override;
    std::string SelText() const override { return text_.substr(selStart_, selLength_); }
    std::string Text() const override { return text_; }
    int32_t TextLength() const override { return static_cast<int32_t>(text_.size()); }
    int32_t FindText(const std::string& what, int32_t start, int32_t count) const override;
    void ScrollCaret() override {}

private:
    std::string text_;
    int32_t selStart_ = 0;
    int32_t selLength_ = 0;
};

} // namespace pathwend
