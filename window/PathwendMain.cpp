#include "window/PathwendMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#include "platform/Codepage1252.h"
#include "platform/DataPaths.h"
#include "platform/ProfileFile.h"
#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/ShellOpen.h"
#include "platform/widgets/TBitBtn.h"
#include "platform/widgets/TLinkLabel.h"
#include "platform/widgets/TRichEdit.h"
#include "platform/widgets/TStatusLabel.h"
#include "reading/ParagraphMove.h"
#include "resources/PathwendLayout.h"
#include "resources/PathwendLinks.h"
#include "resources/glyphs/PathwendGlyphs.h"
#include "window/CastMenu.h"
#include "window/FollowAlong.h"
#include "window/ListeningMenu.h"
#include "window/PathwendAccess.h"

namespace pathwend {
namespace {

constexpr const char* Metrics = "Metrics";
constexpr const char* Bookmarks = "Bookmarks";
constexpr const char* ReadingSection = "Reading";
// More of a sentence than this heard, a step back repeats it rather than going to the one before.
constexpr qint64 RepeatAfterMs = 2000;
// During a pass the place is stored at each new paragraph, at most once in this time.
constexpr qint64 StorePlaceEveryMs = 3000;
// How small the window may be made; its controls scroll into reach.
constexpr int MinimumClientWidth = 240;
constexpr int MinimumClientHeight = 180;

// Unwinds every running read pass, nested ones included, once the window has been closed.
struct PassAborted {};

// The application-wide busy pointer, restored when the scope is left, also through an error.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// a - b; "Integer overflow" when the difference leaves the 32-bit range.
int32_t CheckedDifference(int32_t a, int32_t b) {
    const int64_t difference = int64_t{a} - b;
    if (difference < INT32_MIN || difference > INT32_MAX) throw std::overflow_error("Integer overflow");
    return static_cast<int32_t>(difference);
}

QColor Colour(layout::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QFont WindowFont(int pixels, bool bold = false, bool underline = false) {
    QFont font(layout::WindowFontName);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

QPushButton* CreateButton(QWidget* parent, const char* name, const char* caption, const layout::Rect& place,
                          const QImage& glyph) {
    auto* button = new TBitBtn(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    button->setGeometry(place.left, place.top, place.width, place.height);
    button->setFont(WindowFont(layout::ButtonFontPixels, true));
    button->setIcon(glyphs::GlyphIcon(glyph));
    button->setIconSize(QSize(glyph.height(), glyph.height()));
    return button;
}

// Messages of our own layers are UTF-8 (file paths) or Windows-1252 (book text).
void ShowError(QWidget* parent, const std::exception& error) {
    const QByteArray message(error.what());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(message);
    if (utf8.hasError())
        ShowErrorBox(parent, message.toStdString());
    else
        ShowErrorBox(parent, text);
}

// Where the last word of a sentence starts in the view: a word is letters, digits and apostrophes
// (any byte past ASCII counted as a letter).
int32_t LastWordStart(const SentenceContext& context) {
    const auto inWord = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) || c == '\'';
    };
    const std::string_view text = context.origin ? context.origin->BookText() : std::string_view();
    size_t end = text.size();
    while (end > 0 && !inWord(text[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && inWord(text[start - 1]))
        --start;
    return context.book.begin + static_cast<int32_t>(start);
}

// The window's controls at their places, inside a scroll area that fills the window. At the
// window's own size nothing scrolls. A smaller window (a small screen, a large scale factor)
// narrows the book view down to MinimumBookWidth, the button column staying at the right edge;
// below that, and below the column's height, the form scrolls, so every control stays reachable.
class Form : public QWidget {
  public:
    static constexpr int MinimumBookWidth = 200;

    explicit Form(QWidget* parent) : QWidget(parent) {
        setObjectName("form");
        setMinimumSize(layout::ClientWidth - layout::Riched.width + MinimumBookWidth, layout::ClientHeight);
        setMaximumSize(layout::ClientWidth, layout::ClientHeight);
        resize(layout::ClientWidth, layout::ClientHeight);
    }
    // The control that narrows; every other one moves with the right edge.
    void SetBookView(QWidget* view) { view_ = view; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int dx = width() - layout::ClientWidth - narrowedBy_;
        if (dx == 0) return;
        narrowedBy_ += dx;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child == view_)
                child->resize(child->width() + dx, child->height());
            else if (!child->isWindow())
                child->move(child->x() + dx, child->y());
    }

  private:
    QWidget* view_ = nullptr;
    int narrowedBy_ = 0; // the form's width less its own, as its controls stand now (0 or less)
};

// The book's text colours are dark: the view keeps its light page under a dark palette or a dark
// style sheet (a widget's own style sheet wins over the application's). The sheet names the
// view's selection colours too, which it would otherwise take from the application.
void KeepPage(QTextEdit& view) {
    QPalette page = view.palette();
    page.setColor(QPalette::Base, Colour(layout::PageColour));
    page.setColor(QPalette::Text, Colour(layout::PageTextColour));
    view.setPalette(page);
    view.setStyleSheet(
        QStringLiteral("QTextEdit { background-color: %1; color: %2; selection-background-color: "
                       "%3; selection-color: %4; }")
            .arg(page.color(QPalette::Base).name(), page.color(QPalette::Text).name(),
                 page.color(QPalette::Highlight).name(), page.color(QPalette::HighlightedText).name()));
}

// What a control is called on screen: a button's caption without its accelerator mark.
QString ControlName(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text().remove(QLatin1Char('&'));
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    return control.accessibleName();
}

} // namespace

QString SentenceOpening(std::string_view text, int32_t start) {
    start = std::clamp<int32_t>(start, 0, static_cast<int32_t>(text.size()));
    int32_t end = NextSentenceStart(text, start);
    if (end <= start) end = static_cast<int32_t>(text.size());
    const std::u16string sentence =
        Cp1252ToUtf16(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    const QString words = QString::fromStdU16String(sentence).simplified();
    if (words.size() <= SentenceOpeningLength) return words;
    const qsizetype cut = words.lastIndexOf(QLatin1Char(' '), SentenceOpeningLength);
    return words.left(cut > 0 ? cut : SentenceOpeningLength) + QStringLiteral("\u2026");
}

QColor RandomWindowColour(uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> component(0, 254);
    const int blue = component(generator);
    const int green = component(generator);
    const int red = component(generator);
    return QColor(red, green, blue);
}

double NextFontSize(double points) {
    for (double step : layout::FontSteps)
        if (points < step) return step;
    return std::end(layout::FontSteps)[-1];
}

TfPathwendMain::TfPathwendMain(PathwendOptions options, QWidget* parent)
    : QWidget(parent), SpVoice1(options.engineSource ? options.engineSource : RunningOrNewVoicePlayer),
      options_(std::move(options)),
      settingsPath_(options_.settingsPath.empty() ? ProgramSettingsPath() : options_.settingsPath) {
    if (!options_.setViewFont)
        options_.setViewFont = [](TRichEdit& view, const QString& family, double points) {
            view.SetDefaultFont(family, points);
        };
    CreateComponents();
    if (!options_.connectVoiceAfterFirstPaint) SpVoice1.Loaded();
    voiceMenu_ = new VoiceMenu(*this, *riched, settingsPath_,
                               options_.voices.check ? options_.voices : LibraryVoiceCatalog(),
                               options_.connectVoiceAfterFirstPaint);
    connect(voiceMenu_, &VoiceMenu::Changed, this, &TfPathwendMain::ShowStatus);
    castMenu_ = new CastMenu(
        *this, *voiceMenu_, settingsPath_, [this] { return riched->Text(); },
        (options_.voices.check ? options_.voices : LibraryVoiceCatalog()).castable);
    voiceMenu_->SetCastVoice([this](int32_t quoteAt) { return castMenu_->VoiceOf(quoteAt); });
    connect(castMenu_, &CastMenu::Changed, this, &TfPathwendMain::ShowStatus);
    connect(castMenu_, &CastMenu::HearLine, this, &TfPathwendMain::HearLine);
    connect(voiceMenu_, &VoiceMenu::ContextMenuOpening, castMenu_,
            [this](QMenu* menu) { castMenu_->AddTo(*menu); });
    listeningMenu_ = new ListeningMenu(*this, *voiceMenu_);
    FormCreate();
}

TfPathwendMain::~TfPathwendMain() {
    hide();
    FormDestroy();
}

void TfPathwendMain::CreateComponents() {
    setObjectName("fPathwendMain");
    setWindowTitle(QString::fromUtf8(layout::WindowCaption));
    setWindowIcon(glyphs::ApplicationIcon());
    QStringList substitutes;
    for (const char* family : layout::WindowFontSubstitutes)
        substitutes << QString::fromUtf8(family);
    QFont::insertSubstitutions(QString::fromUtf8(layout::WindowFontName), substitutes);
    setFont(WindowFont(layout::WindowFontPixels));
    move(layout::DesignLeft, layout::DesignTop);
    resize(layout::ClientWidth, layout::ClientHeight);

    SpVoice1.AutoConnect = true;
    SpVoice1.ConnectKind = TConnectKind::ckRunningOrNew;
    SpVoice1.OnBookmark = [](int32_t, const std::u16string&) {}; // no bookmarks are ever spoken
    SpVoice1.OnWaiting = [this] { SpVoice1Waiting(); };
    SpVoice1.OnEngineUnavailable = options_.engineFallback;
    SpVoice1.OnWord = [this](int32_t, int32_t position, int32_t length) {
        if (speakingOrigin_)
            WordHeard(speakingOrigin_->BookWords(static_cast<size_t>(std::max(position, 0)),
                                                 static_cast<size_t>(std::max(position + length, 0))));
    };
    // Cut short by another program and going on from a word: that word is marked again when it is
    // heard, and the time a word takes is measured from there.
    SpVoice1.OnRestart = [this](int32_t) {
        followAlong->SentenceStarted(heard_);
        firstWordAt_ = lastWordAt_ = -1;
        wordsHeard_ = 0;
    };

    riched = new TRichEdit(this);
    riched->setObjectName("riched");
    const layout::Rect& view = layout::Riched;
    riched->setGeometry(view.left, view.top, view.width, view.height);
    riched->setReadOnly(true);
    riched->setLineWrapMode(QTextEdit::WidgetWidth);
    riched->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    riched->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    followAlong = new FollowAlong(*riched);
    placeTimer_ = new QTimer(this);
    placeTimer_->setSingleShot(true);
    connect(placeTimer_, &QTimer::timeout, this, [this] { StorePendingPlace(); });

    btnRead = CreateButton(this, "btnRead", layout::CaptionRead, layout::BtnRead, glyphs::ReadGlyph());
    btnSetBookmark = CreateButton(this, "btnSetBookmark", layout::CaptionSetBookmark, layout::BtnSetBookmark,
                                  glyphs::SetBookmarkGlyph());
    btnGoToBookmark = CreateButton(this, "btnGoToBookmark", layout::CaptionGoToBookmark,
                                   layout::BtnGoToBookmark, glyphs::GoToBookmarkGlyph());
    btnStop = CreateButton(this, "btnStop", layout::CaptionStop, layout::BtnStop, glyphs::StopGlyph());
    btnIncreaseFont = CreateButton(this, "btnIncreaseFont", layout::CaptionIncreaseFont,
                                   layout::BtnIncreaseFont, glyphs::IncreaseFontGlyph());

    pnlSpeaking = new QFrame(this);
    pnlSpeaking->setObjectName("pnlSpeaking");
    const layout::Rect& panel = layout::PnlSpeaking;
    pnlSpeaking->setGeometry(panel.left, panel.top, panel.width, panel.height);
    pnlSpeaking->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlSpeaking->setAutoFillBackground(true);
    SetColour(*pnlSpeaking, QPalette::Window, Colour(layout::PanelColour));
    // The labels have no hint of their own: Qt hands their tooltip requests on to the panel.
    pnlSpeaking->setToolTip(QString::fromUtf8(layout::PanelHint));

    Label1 = new QLabel(QString::fromUtf8(layout::HeadingCaption), pnlSpeaking);
    Label1->setObjectName("Label1");
    Label1->setFont(WindowFont(layout::HeadingFontPixels, true));
    SetColour(*Label1, QPalette::WindowText, Colour(layout::HeadingColour));
    Label1->move(layout::HeadingLeft, layout::HeadingTop);
    Label1->adjustSize();

    QLabel* TfPathwendMain::*const linkLabels[] = {
        &TfPathwendMain::lblTolliverLink,    &TfPathwendMain::lblBrindlewickLink,
        &TfPathwendMain::lblQuillaby,        &TfPathwendMain::lblDrumlow,
        &TfPathwendMain::lblCragmoor,        &TfPathwendMain::lblOsterfell,
        &TfPathwendMain::lblFenmarrowReader, &TfPathwendMain::lbl4Novels,
        &TfPathwendMain::lblAllSoftware,     &TfPathwendMain::lblemail,
    };
    static_assert(std::size(linkLabels) == std::size(LinkLabels));
    for (size_t i = 0; i < std::size(LinkLabels); ++i) {
        const LinkLabel& link = LinkLabels[i];
        auto* label =
            new TLinkLabel(QString::fromUtf8(link.caption), QString::fromUtf8(link.url), pnlSpeaking);
        label->setObjectName(link.name);
        label->setFont(WindowFont(layout::WindowFontPixels, false, true));
        SetColour(*label, QPalette::WindowText, Colour(layout::LinkColour));
        label->move(link.left, link.top);
        label->adjustSize();
        connect(label, &TLinkLabel::Activated, this, [this, url = label->Url()] {
            ShowStatus(QStringLiteral("Opening %1").arg(url));
            Guarded([this, url] {
                ShellOpen(url, [window = QPointer<TfPathwendMain>(this), url](const QString& cause) {
                    if (!window) return;
                    QGuiApplication::clipboard()->setText(url);
                    window->ShowStatus(
                        QStringLiteral("Could not open %1: %2. The address is on the clipboard.")
                            .arg(url, cause));
                });
            });
        });
        this->*linkLabels[i] = label;
    }

    btnClose = CreateButton(this, "btnClose", layout::CaptionClose, layout::BtnClose, glyphs::CloseGlyph());
    // Their glyphs are line drawings in the button's text colour: readable on a dark button too.
    static_cast<TBitBtn*>(btnIncreaseFont)->SetIconInk([](const QColor& ink) {
        return glyphs::GlyphIcon(glyphs::IncreaseFontGlyph(ink));
    });
    static_cast<TBitBtn*>(btnClose)->SetIconInk(
        [](const QColor& ink) { return glyphs::GlyphIcon(glyphs::CloseGlyph(ink)); });

    pnlStatus = new QFrame(this);
    pnlStatus->setObjectName("pnlStatus");
    const layout::Rect& status = layout::PnlStatus;
    pnlStatus->setGeometry(status.left, status.top, status.width, status.height);
    pnlStatus->setAutoFillBackground(true);
    SetColour(*pnlStatus, QPalette::Window, Colour(layout::StatusColour));
    lblStatus = new TStatusLabel(pnlStatus);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(0, 0, status.width, status.height);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    // The desktop's normal text size (never smaller than the window's own small print).
    lblStatus->setFont(
        WindowFont(std::max(layout::WindowFontPixels, QFontInfo(QApplication::font()).pixelSize())));
    SetColour(*lblStatus, QPalette::WindowText, Colour(layout::StatusTextColour));
    lblStatus->setAccessibleDescription(QStringLiteral("Status"));
    pnlStatus->hide();

    // Everything made so far goes into the form, which scrolls when the window is smaller.
    auto* area = new QScrollArea(this);
    area->setObjectName("formArea");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus); // Tab goes from control to control, not to the area
    auto* form = new Form(area);
    form->SetBookView(riched);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != area) child->setParent(form);
    pnlStatus->hide();
    area->setWidget(form);
    // The window's own colour shows through the area and the form: the window paints, and what
    // waits for its first paint (the voice, the media keys) still sees it.
    area->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);

    connect(btnRead, &QPushButton::clicked, this, [this] { Click([this] { btnReadClick(); }); });
    // Stop only raises the flag: safe to run at once, also while a sentence is spoken.
    connect(btnStop, &QPushButton::clicked, this, [this] {
        CuttingClick({});
        Guarded([this] { btnStopClick(); });
    });
    // These act at once, also while a sentence is spoken: none of them starts a pass.
    connect(btnSetBookmark, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnSetBookmarkClick(); }); });
    connect(btnGoToBookmark, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnGoToBookmarkClick(); }); });
    connect(btnIncreaseFont, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnIncreaseFontClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CuttingClick([this] { close(); }); });

    SetUpKeyboardAndAccess(*this);
    KeepPage(*riched);
    btnRead->setFocus();
}

void TfPathwendMain::FormCreate() {
    Guarded([this] { InitForm(); });
}

void TfPathwendMain::InitForm() {
    const uint32_t seed = options_.randomSeed
                              ? options_.randomSeed()
                              : static_cast<uint32_t>(QTime::currentTime().msecsSinceStartOfDay());
    SetColour(*this, QPalette::Window, RandomWindowColour(seed));
    setMaximumSize(layout::ClientWidth, layout::ClientHeight);
    setMinimumSize(MinimumClientWidth, MinimumClientHeight);
    QFont font = this->font();
    font.setFamily(layout::WindowFontName);
    setFont(font);
    // Scaling with the screen's resolution and no automatic scroll bars: Qt's own behaviour.
    LoadMetrics();
    riched->SetMaxLength(0xFFFFF);
    riched->Clear();
    riched->LoadFromFile(options_.bookPath.empty() ? LocateBook(BookFileName) : options_.bookPath);
    riched->SetMaxLength(0x7FFFFFF0);
    LoadReadingPosition();
}

// The place where the last run stopped, when it was taken in this very text; anything else starts
// at the top, as a first run does.
void TfPathwendMain::LoadReadingPosition() {
    const std::string text = riched->Text();
    chapters_ = BookChapters(text);
    bookFingerprint_ = BookFingerprint(text);
    const TIniFile ini(settingsPath_);
    const int32_t position = StoredPosition(text, ini.ReadString(ReadingSection, "Position", ""),
                                            ini.ReadString(ReadingSection, "Book", ""));
    reading_.FLastChapter = ChapterAt(chapters_, position);
    if (position == 0) return;
    riched->SetSelStart(position);
    resumeAt_ = caretAfterPass_ = position;
    // The view has no size before it is shown: scroll once the window is up.
    QTimer::singleShot(0, riched, [this, position] { ShowPlace(position, true); });
}

void TfPathwendMain::SaveReadingPosition(int32_t position) {
    TIniFile ini(settingsPath_);
    ini.WriteInteger(ReadingSection, "Position", position);
    ini.WriteString(ReadingSection, "Book", bookFingerprint_);
}

void TfPathwendMain::StorePlaceSoon(int32_t position) {
    placeToStore_ = position;
    const qint64 since = placeStored_.isValid() ? placeStored_.elapsed() : StorePlaceEveryMs;
    if (since >= StorePlaceEveryMs)
        StorePendingPlace();
    else if (!placeTimer_->isActive())
        placeTimer_->start(static_cast<int>(StorePlaceEveryMs - since));
}

// A failure is not shown here, in the middle of a sentence: the end of the pass stores the place
// again and shows it then.
void TfPathwendMain::StorePendingPlace() {
    if (placeToStore_ < 0 || bookFingerprint_.empty()) return;
    placeStored_.start();
    try {
        SaveReadingPosition(std::exchange(placeToStore_, -1));
    } catch (const std::exception&) {
    }
}

void TfPathwendMain::FormDestroy() {
    try {
        SaveMetrics();
        // A click into the text since the last pass is where the listener wants to go on.
        if (!bookFingerprint_.empty())
            SaveReadingPosition(riched->SelStart() == caretAfterPass_ ? resumeAt_ : riched->SelStart());
    } catch (const std::exception& error) {
        ShowError(nullptr, error);
    }
}

// Without a stored position the window is centred on the primary screen. The window manager's
// frame is not known before the window is shown, so the centring uses the window's outer size.
// The window then opens wholly on the screen it is on: smaller than its own size where that
// screen's free area is smaller, and moved into that area.
void TfPathwendMain::LoadMetrics() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize screenSize = primary ? primary->size() : QSize();
    const TIniFile ini(settingsPath_);
    const int left = ini.ReadInteger(Metrics, "Left", screenSize.width() / 2 - layout::OuterWidth / 2);
    const int top = ini.ReadInteger(Metrics, "Top", screenSize.height() / 2 - layout::OuterHeight / 2);
    const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
    if (!screen)
        screen = QGuiApplication::screenAt(QPoint(left, top) +
                                           QPoint(layout::OuterWidth, layout::OuterHeight) / 2);
    if (!screen) screen = primary;
    if (!screen) return move(left, top);
    const QRect free = screen->availableGeometry();
    const QSize frame(layout::OuterWidth - layout::ClientWidth, layout::OuterHeight - layout::ClientHeight);
    resize(QSize(layout::ClientWidth, layout::ClientHeight).boundedTo(free.size() - frame));
    const QSize outer = size() + frame;
    move(std::clamp(left, free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
         std::clamp(top, free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
}

void TfPathwendMain::SaveMetrics() {
    TIniFile ini(settingsPath_);
    ini.WriteInteger(Metrics, "Left", x());
    ini.WriteInteger(Metrics, "Top", y());
}

void TfPathwendMain::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(this, error);
    }
}

void TfPathwendMain::CuttingClick(std::function<void()> handler) {
    CutSentence();
    if (handler) Click(std::move(handler));
}

void TfPathwendMain::CutSentence() {
    if (!speaking_ || clicksCutSentence_) return;
    clicksCutSentence_ = true;
    lastWordHeardWhenCut_ = LastWordHeard();
    SpVoice1.Cancel();
}

void TfPathwendMain::WordHeard(TextSpan word) {
    followAlong->WordHeard(word);
    if (word.Length() <= 0) return;
    const qint64 now = sentenceClock_.elapsed();
    if (wordsHeard_++ == 0) firstWordAt_ = now;
    if (word.end > lastWordStart_ && lastWordAt_ < 0) lastWordAt_ = now;
}

bool TfPathwendMain::LastWordHeard() const {
    // A sentence of one word has no average: a short word's time.
    constexpr qint64 OneWordMs = 250;
    if (lastWordAt_ < 0) return false;
    const qint64 wordTime = wordsHeard_ > 1 ? (lastWordAt_ - firstWordAt_) / (wordsHeard_ - 1) : OneWordMs;
    return sentenceClock_.elapsed() - lastWordAt_ >= wordTime;
}

// Clicks and keys wait for the pass's pumping points; a click that still reaches a button while
// a sentence is spoken (one raised by a timer, say) waits for the next pumping point too, so that
// no handler runs, and no pass starts, inside Speak.
void TfPathwendMain::Click(std::function<void()> handler) {
    if (speaking_)
        pendingClicks_.push_back(std::move(handler));
    else
        Guarded(handler);
}

void TfPathwendMain::RunPendingClicks() {
    while (!pendingClicks_.empty() && !closing_) {
        const std::function<void()> handler = std::move(pendingClicks_.front());
        pendingClicks_.erase(pendingClicks_.begin());
        Guarded(handler);
    }
}

void TfPathwendMain::btnReadClick() {
    if (closing_) return;
    followAlong->Clear();
    if (passes_ == 0) {
        // A pass starts at a whole word, in the chapter the caret is in.
        if (riched->SelLength() == 0) {
            const int32_t start = WordStartAt(riched->Text(), riched->SelStart());
            if (start != riched->SelStart()) riched->SetSelStart(start);
        }
        reading_.FLastChapter = ChapterAt(chapters_, riched->SelStart());
        heardAny_ = false;
        bookEnded_ = false;
        ShowStatus({});
        pendingJump_.reset();
    }
    paragraphsInPass_ = 0;
    ++passes_;
    reading_.FStopReading = false; // reading from now on: the pass clears it too, at its start
    emit ReadingChanged();
    try {
        RunReadPass(*riched, reading_, *this);
    } catch (const PassAborted&) {
    } catch (const std::exception& error) {
        followAlong->Clear();
        showingPassError_ = true; // nothing is read while the box waits
        emit ReadingChanged();
        ShowError(this, error);
        showingPassError_ = false;
    }
    followAlong->Clear(); // Stop, the end of the book, Close
    PassEnded();
    if (--passes_ == 0) pendingParagraphMove_ = 0, leaveParagraph_ = false, pendingJump_.reset();
    emit ReadingChanged();
    RunPendingClicks(); // those that came during the pass's last sentence
}

void TfPathwendMain::HearLine(int32_t at) {
    if (passes_ > 0 || closing_) return;
    const int32_t caret = riched->SelStart();
    riched->SetSelStart(at);
    riched->SetSelLength(0);
    hearingLine_ = true;
    btnReadClick();
    hearingLine_ = false;
    riched->SetSelStart(caret);
}

void TfPathwendMain::btnStopClick() {
    reading_.FStopReading = true;
    emit ReadingChanged(); // stopped from now on, though the pass ends at its next step
}

// After Stop the caret stands where listening goes on: at the start of the sentence that was cut,
// or of the one after a sentence that was heard to its end. Whatever ended the pass, that place
// is kept for the next start of the program.
void TfPathwendMain::PassEnded() {
    placeTimer_->stop();
    placeToStore_ = -1;
    if (hearingLine_) return; // a line of the cast: listening goes on where it was
    if (bookEnded_ && !closing_) return BookEnded();
    if (!heardAny_) return;
    const int32_t position = ResumePosition(riched->Text(), heard_, heardToItsEnd_ && reading_.FStopReading);
    if (reading_.FStopReading && !closing_) riched->SetSelStart(position);
    resumeAt_ = position;
    caretAfterPass_ = riched->SelStart();
    try {
        SaveReadingPosition(position);
    } catch (const std::exception& error) {
        if (!closing_) ShowError(this, error);
    }
}

// Nothing of the book is left to hear: the passage is no longer selected, and Read, now and after
// a restart, starts from the beginning.
void TfPathwendMain::BookEnded() {
    bookEnded_ = false;
    riched->SetSelStart(0);
    reading_.FLastChapter = ChapterAt(chapters_, 0);
    heard_ = {0, 0};
    resumeAt_ = caretAfterPass_ = 0;
    ShowStatus(QStringLiteral("End of the book. Read starts again from the beginning."));
    try {
        SaveReadingPosition(0);
    } catch (const std::exception& error) {
        ShowError(this, error);
    }
}

// A message that fits stands under Close; a longer one stands at the foot of the book view, as
// wide as it needs and, when that is wider than the view, wrapped over as many lines as it needs:
// the whole message is on screen, as it is heard.
void TfPathwendMain::ShowStatus(const QString& text) {
    if (lblStatus->Said() == text && lblStatus->toolTip() == text) return;
    constexpr int Padding = 8;
    const QFontMetrics metrics(lblStatus->font());
    const int textWidth = metrics.horizontalAdvance(text) + Padding;
    const QRect close = btnClose->geometry();
    const QRect strip(close.left(), close.bottom() + 3, close.width(),
                      pnlStatus->parentWidget()->height() - close.bottom() - 3);
    QRect place = strip;
    if (textWidth > strip.width() || metrics.height() > strip.height()) {
        const QRect page(riched->mapTo(pnlStatus->parentWidget(), riched->viewport()->geometry().topLeft()),
                         riched->viewport()->size());
        const int width = std::min(textWidth, page.width());
        const int lines = metrics
                              .boundingRect(QRect(0, 0, width - Padding, page.height()),
                                            Qt::TextWordWrap | Qt::AlignCenter, text)
                              .height();
        const int height = std::min(lines + 4, page.height());
        place = QRect(page.right() + 1 - width, page.bottom() + 1 - height, width, height);
    }
    pnlStatus->setGeometry(place);
    lblStatus->setGeometry(0, 0, place.width(), place.height());
    lblStatus->setToolTip(text);
    pnlStatus->setVisible(!text.isEmpty());
    pnlStatus->raise();
    lblStatus->Say(text, text);
}

QString TfPathwendMain::PlaceName(int32_t position) const {
    return chapters_.empty()
               ? QString()
               : QString::fromStdString(ChapterNameOf(chapters_, ChapterAt(chapters_, position)));
}

int32_t TfPathwendMain::ListeningPosition() const {
    return passes_ > 0 && heardAny_ ? heard_.begin : riched->SelStart();
}

int32_t TfPathwendMain::ChapterMoveFrom() const {
    if (passes_ == 0 || !heardAny_) return riched->SelStart();
    if (pendingJump_) return *pendingJump_;
    if (heardChapter_ >= 0 && chapterClock_.isValid() && chapterClock_.elapsed() <= RepeatAfterMs &&
        static_cast<size_t>(heardChapter_) < chapters_.size())
        return chapters_[static_cast<size_t>(heardChapter_)].start;
    return heard_.begin;
}

void TfPathwendMain::GoTo(int32_t position) {
    if (passes_ > 0) {
        pendingJump_ = position;
        CutSentence();
        return;
    }
    riched->SetSelStart(position);
    ShowPlace(position, IsChapterStart(position));
    reading_.FLastChapter = ChapterAt(chapters_, position);
    emit ReadingChanged();
}

void TfPathwendMain::ShowPlace(int32_t position, bool nearTop) {
    QTextCursor place(riched->document());
    place.setPosition(riched->ToWidgetPosition(position));
    const QRect line = riched->cursorRect(place);
    const int height = riched->viewport()->height();
    if (!nearTop && line.top() >= 0 && line.bottom() < height) return;
    QScrollBar& bar = *riched->verticalScrollBar();
    bar.setValue(bar.value() + line.top() - height / 6);
}

bool TfPathwendMain::IsChapterStart(int32_t position) const {
    return std::any_of(chapters_.begin(), chapters_.end(),
                       [&](const ChapterPlace& place) { return place.start == position; });
}

void TfPathwendMain::MoveBySentences(int steps) {
    const std::string text = riched->Text();
    int32_t position = riched->SelStart();
    if (passes_ > 0 && heardAny_) {
        position = pendingJump_.value_or(heard_.begin);
        if (steps < 0 && !pendingJump_ && speaking_ && sentenceClock_.elapsed() > RepeatAfterMs) ++steps;
        if (steps == 0) return GoTo(position);
    }
    const int32_t from = position;
    const bool forward = steps > 0;
    for (; steps > 0; --steps)
        position = NextSentenceStart(text, position);
    for (; steps < 0; ++steps)
        position = PreviousSentenceStart(text, position);
    if (position != from) GoTo(position); // at the first or the last sentence nothing moves
    // During a pass the voice says where it went.
    if (passes_ > 0) return;
    if (position == from)
        ShowStatus(forward ? QStringLiteral("At the last sentence.")
                           : QStringLiteral("At the first sentence."));
    else
        ShowStatus(SentenceOpening(text, position));
}

void TfPathwendMain::StopAtChapterEnd(bool on) {
    stopAtChapterEnd_ = on;
}

void TfPathwendMain::StopAfterSentence() {
    if (passes_ > 0) btnStopClick();
}

void TfPathwendMain::GoToNextParagraph() {
    if (passes_ == 0) return MoveByParagraphs(1);
    ++pendingParagraphMove_;
    CutSentence();
}

void TfPathwendMain::GoToPreviousParagraph() {
    if (passes_ == 0) return MoveByParagraphs(-1);
    --pendingParagraphMove_;
    CutSentence();
}

void TfPathwendMain::MoveByParagraphs(int steps) {
    const std::string text = riched->Text();
    int32_t position = riched->SelStart();
    for (; steps > 0; --steps)
        position = NextParagraphStart(text, position);
    for (; steps < 0; ++steps)
        position = PreviousParagraphStart(text, position);
    riched->SetSelStart(position);
    riched->ScrollCaret();
}

void TfPathwendMain::ParagraphStarted(const std::string& /*paragraph*/) {
    const bool moved = std::exchange(leaveParagraph_, false); // fetched from where the caret was moved to
    const bool first = paragraphsInPass_++ == 0;
    const int32_t start = riched->SelStart();
    StorePlaceSoon(start); // a crash goes back no further than this paragraph
    if (stopAtChapterEnd_ && IsChapterStart(start) && !first && !moved) {
        stopAtChapterEnd_ = false;
        reading_.FStopReading = true; // seen before the heading's first sentence
        emit StoppedAtChapterEnd();
        emit ReadingChanged();
    }
}

bool TfPathwendMain::LeaveParagraph() {
    return std::exchange(leaveParagraph_, false);
}

void TfPathwendMain::btnSetBookmarkClick() {
    TIniFile ini(settingsPath_);
    ini.WriteInteger(Bookmarks, "Line", riched->FirstVisibleLine());
    ini.WriteInteger(Bookmarks, "Cursor", riched->SelStart());
    ini.WriteInteger(Bookmarks, "LastVoice", reading_.FLastVoice);
    ini.WriteInteger(Bookmarks, "LastChapter", reading_.FLastChapter);
    const QString place = PlaceName(riched->SelStart());
    ShowStatus(place.isEmpty() ? QStringLiteral("Bookmark set.")
                               : QStringLiteral("Bookmark set in %1.").arg(place));
}

// During a pass the sentence being spoken is cut short and the pass goes on from the bookmark.
void TfPathwendMain::btnGoToBookmarkClick() {
    const TIniFile ini(settingsPath_);
    const int32_t cursor = ini.ReadInteger(Bookmarks, "Cursor", 0);
    const QString place = PlaceName(cursor);
    ShowStatus(place.isEmpty() ? QStringLiteral("At the bookmark.")
                               : QStringLiteral("At the bookmark, in %1.").arg(place));
    if (passes_ > 0) return GoTo(cursor);
    const int32_t line = ini.ReadInteger(Bookmarks, "Line", 0);
    riched->SetSelStart(cursor);
    reading_.FLastVoice = ini.ReadInteger(Bookmarks, "LastVoice", 0);
    reading_.FLastChapter = ini.ReadInteger(Bookmarks, "LastChapter", 1);
    riched->LineScroll(CheckedDifference(line, riched->FirstVisibleLine()));
    riched->ScrollCaret();
}

// The text at the top of the view (during a pass: the sentence being heard) stays in view.
void TfPathwendMain::btnIncreaseFontClick() {
    const BusyCursor busy;
    const int32_t keep = passes_ > 0 && heardAny_ ? heard_.begin
                                                   : riched->FromWidgetPosition(
                                                         riched->cursorForPosition(QPoint(0, 0)).position());
    options_.setViewFont(*riched, QString::fromUtf8(layout::EnlargedFontName),
                         NextFontSize(riched->DefaultFontPointSize()));
    QTextCursor place(riched->document());
    place.setPosition(riched->ToWidgetPosition(keep));
    QScrollBar& bar = *riched->verticalScrollBar();
    bar.setValue(bar.value() + riched->cursorRect(place).top());
    const double points = riched->DefaultFontPointSize();
    const bool largest = points >= std::end(layout::FontSteps)[-1];
    QString said = QStringLiteral("Font size %1 points").arg(points);
    if (largest && btnIncreaseFont->hasFocus()) {
        // Qt would hand the focus on to the next control, Close: it goes back one instead.
        QWidget* to = btnIncreaseFont->previousInFocusChain();
        while (to != btnIncreaseFont &&
               !(to->isEnabled() && to->isVisible() && (to->focusPolicy() & Qt::TabFocus)))
            to = to->previousInFocusChain();
        if (to != btnIncreaseFont) {
            to->setFocus(Qt::BacktabFocusReason);
            said +=
                QStringLiteral(", the largest. Font Size + is off; the focus is on %1").arg(ControlName(*to));
        }
    } else if (largest) {
        said += QStringLiteral(", the largest. Font Size + is off");
    }
    btnIncreaseFont->setEnabled(!largest);
    ShowStatus(said + QLatin1Char('.'));
}

// Closing ends the program, also during a pass: the sentence being spoken is cut short and
// every running pass ends at its next step, speaking nothing more. The Close button and Alt+C, the
// window frame's close, a signal and the end of the session all cut the sentence at once.
void TfPathwendMain::closeEvent(QCloseEvent* event) {
    closing_ = true;
    followAlong->Clear();
    if (speaking_) SpVoice1.Cancel();
    event->accept();
}

// While a sentence is spoken the window handles its events: it repaints, its timers run, the view
// scrolls, and a close from the frame is seen; the buttons' clicks wait for the pass's next
// pumping point. When the sound output has stopped moving, the sentence is not waited for:
// clicks waiting for it cut it short and are handled as it returns.
void TfPathwendMain::SpVoice1Waiting() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!pendingClicks_.empty() && SpVoice1.OutputStalled()) CutSentence();
}

void TfPathwendMain::ProcessMessages(bool atEndOfText) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // At the end of the text the pass polls until Stop. What its last poll caused (the caret put
    // back in place, and so a repaint) has just been handled: now sleep until something else
    // happens, so that a waiting pass costs no processor time.
    if (atEndOfText && !closing_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RunPendingClicks();
    if (pendingParagraphMove_ != 0 && !closing_) {
        MoveByParagraphs(std::exchange(pendingParagraphMove_, 0));
        leaveParagraph_ = true;
    }
    if (pendingJump_ && !closing_) {
        riched->SetSelStart(*pendingJump_);
        ShowPlace(*pendingJump_, IsChapterStart(*pendingJump_));
        heard_ = {*pendingJump_, *pendingJump_}; // a Stop now goes on from there
        heardToItsEnd_ = false;
        reading_.FLastChapter = ChapterAt(chapters_, *pendingJump_);
        pendingJump_.reset();
        leaveParagraph_ = true;
    }
    if (closing_) throw PassAborted();
}

// The end of the book ends the pass: there is nothing more to wait for.
bool TfPathwendMain::KeepPollingAtEndOfText() {
    bookEnded_ = true;
    return false;
}

void TfPathwendMain::Speak(const std::string& sapiXml, const SentenceContext& context) {
    if (closing_) throw PassAborted();
    followAlong->SentenceStarted(context.book);
    riched->FollowWithCaret(context.book.begin); // where a screen reader finds the listener
    if (const int chapter = ChapterAt(chapters_, context.book.begin);
        chapter != heardChapter_ || !heardAny_) {
        heardChapter_ = chapter;
        chapterClock_.start();
    }
    heard_ = context.book;
    heardToItsEnd_ = false;
    heardAny_ = true;
    lastWordHeardWhenCut_ = false;
    lastWordStart_ = LastWordStart(context);
    firstWordAt_ = lastWordAt_ = -1;
    wordsHeard_ = 0;
    sentenceClock_.start();
    emit ReadingChanged(); // a heading's sentence rules have just set the chapter
    speaking_ = true;
    speakingOrigin_ = context.origin;
    try {
        if (!context.nextSapiXml.empty())
            SpVoice1.Prepare(Cp1252ToUtf16(context.nextSapiXml), voiceMenu_->ForNext(context));
        SpVoice1.Speak(Cp1252ToUtf16(sapiXml), SVSFIsXML, voiceMenu_->For(context));
    } catch (...) {
        speaking_ = false;
        clicksCutSentence_ = false;
        speakingOrigin_ = nullptr;
        throw;
    }
    speaking_ = false;
    speakingOrigin_ = nullptr;
    heardToItsEnd_ = !clicksCutSentence_ || lastWordHeardWhenCut_;
    if (hearingLine_) reading_.FStopReading = true; // one sentence of the line is enough
    bookEnded_ = heardToItsEnd_ && sapiXml.find(EndOfBookMarker) != std::string::npos;
    if (std::exchange(clicksCutSentence_, false)) RunPendingClicks(); // before the pass's next stop test
    if (closing_) throw PassAborted();                                // cut short by closing the window
    emit ReadingChanged();
}

} // namespace pathwend
