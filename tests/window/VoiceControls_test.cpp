// The listener's controls in the window: the [Voice] settings, the voice each sentence reaches
// the engine with, the context menu, the speed keys, and Next and Previous during a pass.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "platform/ProfileFile.h"
#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/CastMenu.h"

namespace pathwend {
namespace {

using test::WindowTest;

// Narration, then quoted speech, then narration; the third paragraph ends the pass.
const std::string Book = "She waved. \"Come in,\" he said.\n"
                         "Beta one.\n" +
                         std::string(EndOfBookMarker) + "gamma.\n";

// A catalogue that does not depend on the voices installed on the machine. Its check has three
// outcomes: a known name comes back in lower case with no error, mb-en1 gives an empty name and a
// load error, and any other name is unknown.
VoiceCatalog FakeVoices() {
    return {[] {
                return std::vector<std::string>{"en-gb-scotland", "en-us"};
            },
            [](std::string_view given) -> VoiceCheck {
                // Lower-casing lets EN-US in a settings file match, and what is handed back is the
                // catalogue's own spelling, en-us.
                const std::string name = QString::fromStdString(std::string(given)).toLower().toStdString();
                if (name == "en-us" || name == "en-gb-scotland") return {name, {}};
                if (name == "mb-en1") return {{}, "espeak-ng could not load the voice mb-en1"};
                return {{}, "espeak-ng has no voice of that name"};
            }};
}

struct VoiceControls : WindowTest {
    TfPathwendMain& OpenWith(const std::string& settings) {
        PathwendOptions options = Options();
        options.voices = FakeVoices();
        return Open(Book, settings, std::move(options));
    }
    // The voice each spoken text was given, by the sentence it holds.
    std::string VoiceOf(const std::string& sentence) const {
        // The engine's lists of texts and voices run in parallel, so the index of a text finds its
        // voice. The first text that holds the words wins. Words that were not spoken give a
        // string that matches no voice name, so the check fails readably.
        for (size_t i = 0; i < engine->spoken.size(); ++i)
            if (engine->spoken[i].find(sentence) != std::string::npos) return engine->voices[i].voice;
        return "(not spoken)";
    }
};

TEST_F(VoiceControls, DialogueReachesTheEngineInTheDialogueVoiceNarrationInTheNarrators) {
    OpenWith("[Voice]\r\nNarrator=en-gb-scotland\r\nDialogue=EN-US\r\nRate=250\r\nVolume=60\r\n");
    // The whole pass has been spoken by the time click() returns, so the engine's records can be
    // checked at once.
    window->btnRead->click();
    EXPECT_EQ(VoiceOf("She waved."), "en-gb-scotland");
    EXPECT_EQ(VoiceOf("Come in,"), "en-us");
    EXPECT_EQ(VoiceOf("he said."), "en-gb-scotland");
    for (const VoiceParams& voice : engine->voices) {
        EXPECT_EQ(voice.rate, 250);
        EXPECT_EQ(voice.volume, 60);
    }
    EXPECT_EQ(errors, std::vector<QString>{});
}

TEST_F(VoiceControls, EachCharacterSpeaksInTheVoiceOfTheCastAndTheListenersChoiceIsKept) {
    const std::string scene = "\"Come in,\" said Jory, and he smiled.\n\"No,\" said Ione.\n" +
                              std::string(EndOfBookMarker) + "gamma.\n";
    // Opens a new window on the scene and reads it through. The engine and its records outlive a
    // window, so they are emptied first; otherwise VoiceOf would find the sentences of the earlier
    // pass.
    const auto read = [&](const std::string& settings) {
        engine->spoken.clear();
        engine->voices.clear();
        PathwendOptions options = Options();
        options.voices = FakeVoices();
        // The narrator has en-us, which leaves one voice to cast. It is marked male, and "he
        // smiled" fits it to Jory.
        options.voices.castable = [] {
            return std::vector<CastableVoice>{{"en-us", ""}, {"en-gb-scotland", "male"}};
        };
        Open(scene, settings, std::move(options));
        window->btnRead->click();
    };
    read("[Voice]\nNarrator=en-us\nDialogue=en-us\n");
    EXPECT_EQ(VoiceOf("Come in,"), "en-gb-scotland"); // the one male voice beside the narrator's
    EXPECT_EQ(VoiceOf("No,"), "en-us");               // no other voice left: the dialogue voice
    EXPECT_EQ(VoiceOf("said Jory"), "en-us");

    // The choice is written to the [Cast] section at once, without waiting for the window to
    // close. Opening the next window with that saved text shows that it is read back.
    window->Cast().Choose("Ione", "en-gb-scotland");
    EXPECT_EQ(ProfileGetString(Settings(), "Cast", "Ione"), "en-gb-scotland") << Settings();
    read(Settings());
    EXPECT_EQ(VoiceOf("No,"), "en-gb-scotland");
    // The listener may give one voice to two characters: Ione's choice does not take the voice
    // away from Jory.
    EXPECT_EQ(window->Cast().Cast(), (std::vector<std::pair<std::string, std::string>>{
                                         {"Jory", "en-gb-scotland"}, {"Ione", "en-gb-scotland"}}));

    // "Hear a line": one sentence of the character's, in their voice; the caret and the place stay.
    engine->spoken.clear();
    engine->voices.clear();
    window->riched->SetSelStart(3);
    const std::string place = ProfileGetString(Settings(), "Reading", "Position").value_or("");
    // The offset is that of the words inside the quotes, 38 in this scene, in the second
    // paragraph. The caret stands at 3 in the first, so a jump to the line would show in the
    // checks below.
    emit window->Cast().HearLine(static_cast<int32_t>(scene.find("No,")));
    ASSERT_EQ(engine->spoken.size(), 1u);
    EXPECT_EQ(VoiceOf("No,"), "en-gb-scotland");
    EXPECT_EQ(window->riched->SelStart(), 3);
    EXPECT_EQ(ProfileGetString(Settings(), "Reading", "Position").value_or(""), place);
    EXPECT_EQ(errors, std::vector<QString>{});
}

TEST_F(VoiceControls, TheTextsHandedToTheVoiceAreTheSameWhateverTheSettings) {
    OpenWith("");
    window->btnRead->click();
    const std::vector<std::string> plain = engine->spoken;
    for (VoiceParams voice : engine->voices) { // absent: the markup's voice at espeak-ng's speed
        // The pause depends on where a sentence stands, so it is set to one fixed value in this
        // copy and the comparison covers only voice, rate and volume.
        voice.pauseMs = -1;
        EXPECT_EQ(voice, (VoiceParams{"en-us", 175, 100}));
    }
    // The first settings are all valid, even volume 0, which must not drop a sentence. In the
    // second the voice is unknown and the rate is no number. Neither may change how the book is
    // cut into texts.
    for (const char* settings : {"[Voice]\nNarrator=en-gb-scotland\nDialogue=en-us\nRate=450\nVolume=0\n",
                                 "[Voice]\nNarrator=nobody\nRate=fast\n"}) {
        engine->spoken.clear();
        engine->voices.clear();
        OpenWith(settings);
        window->btnRead->click();
        EXPECT_EQ(engine->spoken, plain) << settings;
    }
}

// A paragraph's pause after the last sentence of a paragraph, else a sentence's.
TEST_F(VoiceControls, EachSentenceEndsWithThePauseTheSettingsGiveItsPlace) {
    // Five texts are spoken. The first two stand inside the first paragraph and get the sentence
    // pause. "he said.", "Beta one." and the text that ends the pass each close a paragraph, so
    // the other three are paragraph pauses: 400 and 800 ms by default, 150 and 2000 when set.
    for (const auto& [settings, pauses] :
         {std::pair{std::string(), std::vector<int>{400, 400, 800, 800, 800}},
          std::pair{std::string("[Voice]\nSentencePause=150\nParagraphPause=2000\n"),
                    std::vector<int>{150, 150, 2000, 2000, 2000}}}) {
        engine->voices.clear();
        OpenWith(settings);
        window->btnRead->click();
        std::vector<int> heard;
        for (const VoiceParams& voice : engine->voices)
            heard.push_back(voice.pauseMs);
        EXPECT_EQ(heard, pauses) << settings;
    }
}

TEST_F(VoiceControls, AVoiceThatCannotBeUsedGivesTheDefaultAndOneMessage) {
    OpenWith("[Voice]\nNarrator=nobody\nDialogue=mb-en1\n");
    // Both voices fail for different reasons, yet the causes share one message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("Narrator voice nobody")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("could not load the voice mb-en1")) << errors[0].toStdString();
    window->btnRead->click();
    EXPECT_EQ(VoiceOf("She waved."), "en-us");
    EXPECT_EQ(VoiceOf("Come in,"), "en-us");
    EXPECT_EQ(errors.size(), 1u); // reading went on, nothing more said
}

TEST_F(VoiceControls, SpeedKeysTakeEffectFromTheNextSentenceAndAreSavedKeepingOtherKeys) {
    OpenWith("; mine\r\n[Bookmarks]\r\nCursor=0\r\n");
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The hook runs while a text is being spoken, and the number counts from 1. The keys are
    // pressed during the first sentence only, so its rate is already fixed at 175, and the two
    // steps of 25 first show in the second, at 225.
    engine->whileSpeaking = [&](size_t n) {
        if (n != 1) return;
        // Another program edits the file meanwhile; then the listener presses Ctrl+Up twice.
        test::WriteFile(settingsPath, Settings() + "[Other]\r\nKey=1\r\n");
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
    };
    window->btnRead->click();
    ASSERT_GE(engine->voices.size(), 2u);
    EXPECT_EQ(engine->voices[0].rate, 175);
    EXPECT_EQ(engine->voices[1].rate, 225);
    // (the place, stored as the pass began and again at the end of the book, has a section of its own)
    const std::string book = ProfileGetString(Settings(), "Reading", "Book").value_or("");
    // The other program's section stands between the window's own two, so saving the rate has to
    // start from the file as it is now. Writing out a copy kept since the start would lose
    // [Other].
    EXPECT_EQ(Settings(), "; mine\r\n[Bookmarks]\r\nCursor=0\r\n\r\n[Reading]\r\nPosition=0\r\nBook=" + book +
                              "\r\n[Other]\r\nKey=1\r\n\r\n[Voice]\r\nRate=225\r\n");

    engine->whileSpeaking = {};
    // The rows build on each other, starting from 225. Down gives 200, and Ctrl+0 returns to the
    // normal 175. Twenty steps up would reach 675 but stop at 450, and thirty down from there stop
    // at 80, so the limit holds although it is no multiple of 25.
    const struct {
        Qt::Key key;
        int presses;
        int rate;
    } keys[] = {{Qt::Key_Down, 1, 200}, {Qt::Key_0, 1, 175}, {Qt::Key_Up, 20, 450}, {Qt::Key_Down, 30, 80}};
    for (const auto& k : keys) {
        for (int i = 0; i < k.presses; ++i)
            QTest::keyClick(window.get(), k.key, Qt::ControlModifier);
        EXPECT_EQ(window->Voice().Settings().rate, k.rate);
        EXPECT_NE(Settings().find("Rate=" + std::to_string(k.rate) + "\r\n"), std::string::npos) << Settings();
    }
}

TEST_F(VoiceControls, ContextMenuListsTheVoicesWithTheCurrentOneCheckedAndChoosesAndSaves) {
    OpenWith("[Voice]\nNarrator=en-gb-scotland\n");
    QMenu menu;
    window->Voice().AddTo(menu);
    QStringList items;
    for (QAction* a : menu.actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Voice", "Dialogue voice", "Faster", "Slower", "Normal speed"}));
    // Lists a submenu, found by its object name, with a star after the checked entry, so that one
    // comparison covers names, order and check marks.
    const auto entries = [&](const char* name) {
        QStringList list;
        for (QAction* a : menu.findChild<QMenu*>(name)->actions())
            if (!a->isSeparator()) list << a->text() + (a->isChecked() ? "*" : "");
        return list;
    };
    EXPECT_EQ(entries("voiceMenu"), (QStringList{"en-gb-scotland*", "en-us"}));
    EXPECT_EQ(entries("dialogueVoiceMenu"), (QStringList{"Same as narrator*", "en-gb-scotland", "en-us"}));

    for (QAction* a : menu.findChild<QMenu*>("dialogueVoiceMenu")->actions())
        if (a->text() == "en-us") a->trigger();
    for (QAction* a : menu.findChild<QMenu*>("voiceMenu")->actions())
        if (a->text() == "en-us") a->trigger();
    // The dialogue voice was chosen first but stands second: the Narrator line is changed where it
    // was, and the new key is added below it. Rate and volume were not touched, so they are not
    // written.
    EXPECT_EQ(Settings(), "[Voice]\nNarrator=en-us\nDialogue=en-us\n");
    // "Same as narrator" is stored as an empty value, and the key stays in the file. Read back, it
    // is an empty dialogue voice.
    menu.findChild<QMenu*>("dialogueVoiceMenu")->actions().front()->trigger(); // Same as narrator
    EXPECT_EQ(Settings(), "[Voice]\nNarrator=en-us\nDialogue=\n");
    EXPECT_EQ(window->Voice().Settings(), (VoiceSettings{"en-us", "", 175, 100}));
}

// With the speech service, a voice name without a module (the built-in default, or a voice of
// espeak-ng left in the settings) is spoken in the service's own voice: that is what is checked.
TEST_F(VoiceControls, WithTheSpeechServiceTheMenusCheckTheVoiceTheServiceSpeaksIn) {
    struct Case {
        const char* settings;
        QStringList narrator;
        QStringList dialogue;
    };
    const Case cases[] = {
        {"", {"The service's default (espeak-ng)*", "rhvoice/Alan", "rhvoice/Slt"},
         {"Same as narrator*", "rhvoice/Alan", "rhvoice/Slt"}},
        {"[Voice]\nNarrator=en-gb-scotland\nDialogue=en-us\n",
         {"The service's default (espeak-ng)*", "rhvoice/Alan", "rhvoice/Slt"},
         {"Same as narrator*", "rhvoice/Alan", "rhvoice/Slt"}},
        {"[Voice]\nNarrator=rhvoice/Alan\nDialogue=rhvoice/Slt\n",
         {"The service's default (espeak-ng)", "rhvoice/Alan*", "rhvoice/Slt"},
         {"Same as narrator", "rhvoice/Alan", "rhvoice/Slt*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        PathwendOptions options = Options();
        // The check accepts any name here, so en-gb-scotland is not refused. It is the missing
        // module before a slash that puts the check mark on the default entry. The third function
        // supplies that entry's label.
        options.voices = {[] { return std::vector<std::string>{"rhvoice/Alan", "rhvoice/Slt"}; },
                          [](std::string_view name) -> VoiceCheck { return {std::string(name), {}}; },
                          [] { return std::string("The service's default (espeak-ng)"); }};
        Open(Book, c.settings, std::move(options));
        QMenu menu;
        window->Voice().AddTo(menu);
        const auto entries = [&](const char* name) {
            QStringList list;
            for (QAction* a : menu.findChild<QMenu*>(name)->actions())
                if (!a->isSeparator()) list << a->text() + (a->isChecked() ? "*" : "");
            return list;
        };
        EXPECT_EQ(entries("voiceMenu"), c.narrator);
        EXPECT_EQ(entries("dialogueVoiceMenu"), c.dialogue);
    }
    // Choosing the service's default leaves the choice to the service again.
    QMenu menu;
    window->Voice().AddTo(menu);
    // The window is still that of the last case, with rhvoice/Alan as narrator. The first entry
    // sets the name back to the built-in en-us, which has no module and so leaves the voice to the
    // service.
    menu.findChild<QMenu*>("voiceMenu")->actions().front()->trigger();
    EXPECT_EQ(window->Voice().Settings().narrator, "en-us");
}

TEST_F(VoiceControls, NextAndPreviousDuringAPassReadOnFromTheOtherParagraph) {
    const struct {
        void (TfPathwendMain::*move)();
        std::vector<std::string> heard;
    } cases[] = {
        // Next during "She waved.": the rest of the first paragraph is left, Beta follows.
        {&TfPathwendMain::GoToNextParagraph, {"She waved.", "Beta one.", "Pathwend"}},
        // Previous during "Beta one.": back to the first paragraph.
        {&TfPathwendMain::GoToPreviousParagraph,
         {"She waved.", "Come in", "he said.", "Beta one.", "She waved."}},
    };
    for (const auto& c : cases) {
        engine->spoken.clear();
        engine->voices.clear();
        OpenWith("");
        // Allows one move per pass. After Previous the pass comes to "Beta one." again, and
        // without this flag it would go back each time and never end.
        bool moved = false;
        engine->whileSpeaking = [&](size_t) {
            // The sentence that sets off the move depends on the case: "She waved." for Next and
            // "Beta one." for Previous. The text now being spoken is already the last in the
            // engine's list.
            const bool now = c.move == &TfPathwendMain::GoToNextParagraph
                                 ? engine->spoken.back().find("She waved.") != std::string::npos
                                 : engine->spoken.back().find("Beta one.") != std::string::npos;
            if (now && !moved) {
                moved = true;
                (window.get()->*c.move)();
            }
        };
        window->btnRead->click();
        // Guards the indexing below. More texts than listed are allowed, since after Previous the
        // pass reads on past the repeated "She waved.".
        ASSERT_GE(engine->spoken.size(), c.heard.size());
        for (size_t i = 0; i < c.heard.size(); ++i)
            EXPECT_NE(engine->spoken[i].find(c.heard[i]), std::string::npos)
                << i << ": " << engine->spoken[i];
    }
}

} // namespace
} // namespace pathwend
