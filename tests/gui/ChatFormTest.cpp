// The chat window: prefix, sender colour and message runs, written as plain text.
#include "ChatForm.h"
#include "FormTestAccess.h"
#include "ReplayText.h"
#include "WindowFixtures.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using windows_test::parse;

namespace {

// One formatted piece of a chat line as the checks compare it: its characters, whether the weight
// is exactly bold, and its foreground colour.
struct Run {
    QString text;
    bool bold;
    QColor colour;
};

// Walks the block's fragments in order. A fragment is a longest stretch with one character format,
// so neighbouring pieces written with the same format come back as one run, for example "[All]
// Ghost: " below.
QList<Run> runsOf(const QTextBlock& block) {
    QList<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        runs.append({fragment.text(), format.fontWeight() == QFont::Bold, format.foreground().color()});
    }
    return runs;
}

// Turns a palette entry into a QColor so it can be compared through rgb() with the colours read
// from the chat box; index 0 is Bob's red and 1 Alice's blue in these games.
QColor colourOf(int index) {
    const replay::Rgb rgb = replay::colorValue(index);
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Bob (red), Alice (blue), the observer Watcher (colour 12, white in a lobby of 12) and Ghost, who
// has a player record but no slot.
fixtures::ReplaySpec chatGame() {
    // Ghost has player id 4 and a name record but no slot, so his message is written without a
    // player colour.
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.others.push_back({4, "Ghost", {0}});
    // The second chat argument picks the prefix the checks expect: 0 gives "[All] ", 1 gives
    // "[Allies] ", and 2 and 5 give none. Times: 0 ms for the first message, 65 000 ms (1:05) for
    // the next two, then 120 000 ms after the 55 s slot.
    game.records.chat(1, 0, "gl hf")
        .timeSlot(65000)
        .chat(2, 1, "<b>x</b> &amp; <i>y</i>")
        .chat(3, 2, "watching")
        .timeSlot(55000);
    // Eight 60 s slots take the clock from 2:00 to 10:00.
    for (int i = 0; i < 8; ++i) {
        game.records.timeSlot(60000); // to 10:00
    }
    // The 59 999 ms slot puts the last message at 659 999 ms, which is shown as 10:59, so times
    // are cut to whole seconds rather than rounded.
    game.records.chat(2, 5, "private").chat(4, 0, "boo").timeSlot(59999).chat(1, 1, "again");
    return game;
}

} // namespace

class ChatFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowLayout();
    void runsPerLine();
    void opensAtFirstMessage();
    void emptyAndInvalidReplays();
    void searchHighlightsAndSteps();
    void searchWithoutMatch();
    void copyAllTakesTimesAndNames();

private:
    // Handed to windows_test::privateHome once; it lives as long as the test object, and
    // QTemporaryDir removes the directory when destroyed.
    QTemporaryDir m_home;
};

void ChatFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    windows_test::privateHome(m_home);
    // Pins palette entry 12 to white, the observer's slot colour, so the later check that
    // Watcher's name is black tells it apart from that slot colour.
    QCOMPARE(replay::colorValue(12), (replay::Rgb{255, 255, 255}));
}

void ChatFormTest::windowLayout() {
    auto replay = parse(chatGame());
    TFormChat form(*replay);
    QCOMPARE(form.windowTitle(), QString("Game Chat"));
    QCOMPARE(form.size(), QSize(752, 477));
    auto* box = form.findChild<QTextEdit*>("ChatBox");
    QVERIFY(box);
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->font().family(), QString("Tahoma"));
    QCOMPARE(box->font().pixelSize(), 13);
}

// Six entries: the private message and Ghost's message are kept along with the four others.
void ChatFormTest::runsPerLine() {
    auto replay = parse(chatGame());
    QVERIFY(replay->valid);
    QCOMPARE(replay->chat.size(), size_t{6});
    TFormChat form(*replay);
    const QTextDocument* document = TFormChatTest::ChatBox(form)->document();
    const QColor black(Qt::black);
    const QColor red = colourOf(0);
    const QColor blue = colourOf(1);
    const QColor grey(Qt::darkGray);

    // Adjacent runs with one format form one fragment, so a black sender follows the prefix in it.
    // Each line starts with the game time at which the message was sent.
    const QList<QList<Run>> expected = {
        {{"0:00 ", false, grey}, {"[All] ", true, black}, {"Bob: ", true, red}, {"gl hf", false, black}},
        {{"1:05 ", false, grey},
         {"[Allies] ", true, black},
         {"Alice: ", true, blue},
         {"<b>x</b> &amp; <i>y</i>", false, black}},
        {{"1:05 ", false, grey}, {"Watcher: ", true, black}, {"watching", false, black}},
        {{"10:00 ", false, grey}, {"Alice: ", true, blue}, {"private", false, black}},
        {{"10:00 ", false, grey}, {"[All] Ghost: ", true, black}, {"boo", false, black}},
        {{"10:59 ", false, grey}, {"[Allies] ", true, black}, {"Bob: ", true, red}, {"again", false, black}},
    };
    // Steps through the document's blocks alongside the expected lines; the QVERIFY2 messages name
    // the line and run so a failure says where.
    QTextBlock block = document->begin();
    for (qsizetype line = 0; line < expected.size(); ++line, block = block.next()) {
        QVERIFY2(block.isValid(), qPrintable(QString("line %1").arg(line)));
        const QList<Run> runs = runsOf(block);
        QCOMPARE(runs.size(), expected[line].size());
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const QString where = QString("line %1 run %2").arg(line).arg(r);
            // The failure message also carries the text actually found.
            QVERIFY2(runs[r].text == expected[line][r].text, qPrintable(where + ": " + runs[r].text));
            QVERIFY2(runs[r].bold == expected[line][r].bold, qPrintable(where));
            // Compared through rgb(), so only the red, green and blue values matter, not how each
            // QColor was specified.
            QVERIFY2(runs[r].colour.rgb() == expected[line][r].colour.rgb(), qPrintable(where));
        }
    }
    // Every message ends with a line break: one empty block follows the last line.
    QVERIFY(block.isValid());
    // The empty block left after the final line break must be the last one: nothing follows it.
    QVERIFY(block.text().isEmpty());
    QVERIFY(!block.next().isValid());
    // The HTML-looking message is text, not markup.
    QVERIFY(document->toPlainText().contains("Alice: <b>x</b> &amp; <i>y</i>\n"));
}

void ChatFormTest::opensAtFirstMessage() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    // 1 + i % 2 alternates Bob and Alice. 300 lines are enough to make the box scroll.
    for (int i = 0; i < 300; ++i) {
        game.records.chat(1 + i % 2, 0, "message " + std::to_string(i));
    }
    auto replay = parse(game);
    TFormChat form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().position(), 0);
    QCOMPARE(TFormChatTest::ChatBox(form)->verticalScrollBar()->value(), 0);
    // Without a positive maximum, a scroll value of 0 would prove nothing about where the box
    // opened.
    QVERIFY(TFormChatTest::ChatBox(form)->verticalScrollBar()->maximum() > 0);
    // endsWith, because the line starts with the time and the "[All] " prefix.
    QVERIFY(TFormChatTest::ChatBox(form)->document()->begin().text().endsWith("message 0"));
}

// A replay without chat and one built from junk bytes both leave the box empty; neither
// constructor fails.
void ChatFormTest::emptyAndInvalidReplays() {
    auto noChat = parse(windows_test::teamGame());
    TFormChat quiet(*noChat);
    QVERIFY(TFormChatTest::ChatBox(quiet)->document()->isEmpty());

    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Wc3Info invalid(junk, sizeof junk);
    TFormChat empty(invalid);
    QVERIFY(TFormChatTest::ChatBox(empty)->document()->isEmpty());
}

void ChatFormTest::searchHighlightsAndSteps() {
    auto replay = parse(chatGame());
    TFormChat form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* edit = form.findChild<QLineEdit*>("SearchEdit");
    auto* label = form.findChild<QLabel*>("MatchLabel");
    QVERIFY(edit && label);
    // "a" ignoring case: Alice twice and "again" once, in "[All]", "[Allies]", "watching", "private"...
    QTest::keyClicks(edit, "AL");
    // Matches: "[All]" (Bob), "[Allies]" and "Alice" (line 2), "Alice" (line 4), "[All]" (Ghost), "[Allies]".
    QCOMPARE(form.matches().size(), 6);
    // The first match is current right after typing, and the box's cursor selects it.
    QCOMPARE(form.currentMatch(), 0);
    QCOMPARE(label->text(), QString("1 of 6"));
    QCOMPARE(TFormChatTest::ChatBox(form)->extraSelections().size(), 6);
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().selectedText(), QString("Al"));
    // The match is shown selected in the box; the document's own formats are untouched.
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().blockNumber(), 0);
    // The current match is orange and the others pale yellow; both are drawn as extra selections.
    QCOMPARE(TFormChatTest::ChatBox(form)->extraSelections()[0].format.background().color(),
             QColor(255, 165, 0));
    QCOMPARE(TFormChatTest::ChatBox(form)->extraSelections()[1].format.background().color(),
             QColor(255, 240, 120));

    // Return in the field steps to the next match.
    QTest::keyClick(edit, Qt::Key_Return); // next
    QCOMPARE(form.currentMatch(), 1);
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().blockNumber(), 1);
    QTest::mouseClick(form.findChild<QToolButton*>("FindNext"), Qt::LeftButton);
    QCOMPARE(form.currentMatch(), 2);
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().selectedText(), QString("Al"));
    QCOMPARE(label->text(), QString("3 of 6"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier); // previous
    QCOMPARE(form.currentMatch(), 1);
    QTest::mouseClick(form.findChild<QToolButton*>("FindPrevious"), Qt::LeftButton);
    // Two steps back from match 1 go to 0 and then wrap to the last, 5.
    QTest::mouseClick(form.findChild<QToolButton*>("FindPrevious"), Qt::LeftButton); // wraps to the last
    QCOMPARE(form.currentMatch(), 5);
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().blockNumber(), 5);
    QCOMPARE(label->text(), QString("6 of 6"));
    // One step on from the last wraps to the first.
    QTest::keyClick(edit, Qt::Key_Return); // wraps to the first
    QCOMPARE(form.currentMatch(), 0);
    QVERIFY(form.isVisible()); // Enter in the field does not close the dialog

    // Times are searchable too; a narrower search shows fewer matches.
    edit->setText("10:");
    // "10:" matches "10:00" twice and "10:59" once; the first of them is in block 3, the fourth
    // line.
    QCOMPARE(form.matches().size(), 3);
    QCOMPARE(TFormChatTest::ChatBox(form)->textCursor().blockNumber(), 3);
    // Clearing the field drops the matches, the highlights and the label text.
    edit->clear();
    QVERIFY(form.matches().isEmpty());
    QVERIFY(TFormChatTest::ChatBox(form)->extraSelections().isEmpty());
    QCOMPARE(label->text(), QString());
}

// The form is never shown: setting the text alone runs the search. -1 means no current match, and
// both steps leave it so.
void ChatFormTest::searchWithoutMatch() {
    auto replay = parse(chatGame());
    TFormChat form(*replay);
    TFormChatTest::SearchEdit(form)->setText("zebra");
    QVERIFY(form.matches().isEmpty());
    QCOMPARE(form.currentMatch(), -1);
    QCOMPARE(TFormChatTest::MatchLabel(form)->text(), QString("no match"));
    form.FindNextClick(); // nothing to step to
    form.FindPreviousClick();
    QCOMPARE(form.currentMatch(), -1);
}

void ChatFormTest::copyAllTakesTimesAndNames() {
    auto replay = parse(chatGame());
    TFormChat form(*replay);
    // Cleared first, so the text checked can only come from this click.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(form.findChild<QPushButton*>("CopyAll"), Qt::LeftButton);
    const QString text = QGuiApplication::clipboard()->text();
    // Plain text, one line per message with a closing newline: time, prefix, name and message; the
    // HTML-looking message is copied as it stands.
    QCOMPARE(text, QString("0:00 [All] Bob: gl hf\n"
                           "1:05 [Allies] Alice: <b>x</b> &amp; <i>y</i>\n"
                           "1:05 Watcher: watching\n"
                           "10:00 Alice: private\n"
                           "10:00 [All] Ghost: boo\n"
                           "10:59 [Allies] Bob: again\n"));
}

QTEST_MAIN(ChatFormTest)
#include "ChatFormTest.moc"
