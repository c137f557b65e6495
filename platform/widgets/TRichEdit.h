#pragma once
// The book view: Qt's text widget behind the behaviour the reader relies on. Text is reported
// as Windows-1252 with every paragraph ending in CR LF, positions are 0-based in that text,
// and display lines are the lines as wrapped at the view's width with its current font.
#include <QTextEdit>
#include <string>

#include "platform/RichTextView.h"
#include "platform/RtfReader.h"

namespace pathwend {

class TRichEdit : public QTextEdit, public RichTextView {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // RichTextView. Conversions between our positions and the widget's cost O(log paragraphs).
    int32_t SelStart() const override;
    int32_t SelLength() const override;
    void SetSelStart(int32_t pos) override;   // negative -> 0, beyond the end -> the end
    void SetSelLength(int32_t length) override;
    std::string SelText() const override;
    std::string Text() const override;
    int32_t TextLength() const override;
    int32_t FindText(const std::string& what, int32_t start, int32_t count) const override;
    void SetFocus() override;
    void ScrollCaret() override;            // EM_SCROLLCARET

    // Display lines.
    int32_t FirstVisibleLine() const;       // EM_GETFIRSTVISIBLELINE
    void LineScroll(int32_t lines);         // EM_LINESCROLL vertical part; clamped at both ends
    int32_t LineCount() const;

    // Content.
    void Clear();                           // empty text, modified flag cleared
    void SetMaxLength(int32_t characters);  // text limit
    int32_t MaxLength() const { return maxLength_; }
    void ShowDocument(const RtfDocument& document);
    // Loads a file: RTF, or plain text when it is not RTF. Throws std::runtime_error
    // "Cannot open file <name>" or "Failed to Load Stream".
    void LoadFromFile(const std::string& path);
    // Default character format (Font Size +): font name and point size of the whole text.
    void SetDefaultFont(const QString& family, double pointSize);
    double DefaultFontPointSize() const;
};

} // namespace pathwend
