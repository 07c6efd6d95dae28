// The chat window: prefix, sender colour and message runs, written as plain text.
#include "ChatForm.h"
#include "ReplayText.h"
#include "WindowFixtures.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using windows_test::parse;

namespace {

struct Run {
    QString text;
    bool bold;
    QColor colour;
};

QList<Run> runsOf(const QTextBlock& block) {
    QList<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        runs.append({fragment.text(), format.fontWeight() == QFont::Bold, format.foreground().color()});
    }
    return runs;
}

QColor colourOf(int index) {
    const replay::Rgb rgb = replay::colorValue(index);
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Bob (red), Alice (blue), the observer Watcher (colour 12, white in a lobby of 12) and Ghost, who
// has a player record but no slot.
fixtures::ReplaySpec chatGame() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.others.push_back({4, "Ghost", {0}});
    game.records.chat(1, 0, "gl hf")
        .chat(2, 1, "<b>x</b> &amp; <i>y</i>")
        .chat(3, 2, "watching")
        .chat(2, 5, "private")
        .chat(4, 0, "boo")
        .chat(1, 1, "again");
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

private:
    QTemporaryDir m_home;
};

void ChatFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    windows_test::privateHome(m_home);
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

void ChatFormTest::runsPerLine() {
    auto replay = parse(chatGame());
    QVERIFY(replay->valid);
    QCOMPARE(replay->chat.size(), size_t{6});
    TFormChat form(*replay);
    const QTextDocument* document = form.ChatBox->document();
    const QColor black(Qt::black);
    const QColor red = colourOf(0);
    const QColor blue = colourOf(1);

    // Adjacent runs with one format form one fragment, so a black sender follows the prefix in it.
    const QList<QList<Run>> expected = {
        {{"[All] ", true, black}, {"Bob: ", true, red}, {"gl hf", false, black}},
        {{"[Allies] ", true, black}, {"Alice: ", true, blue}, {"<b>x</b> &amp; <i>y</i>", false, black}},
        {{"Watcher: ", true, black}, {"watching", false, black}},
        {{"Alice: ", true, blue}, {"private", false, black}},
        {{"[All] Ghost: ", true, black}, {"boo", false, black}},
        {{"[Allies] ", true, black}, {"Bob: ", true, red}, {"again", false, black}},
    };
    QTextBlock block = document->begin();
    for (qsizetype line = 0; line < expected.size(); ++line, block = block.next()) {
        QVERIFY2(block.isValid(), qPrintable(QString("line %1").arg(line)));
        const QList<Run> runs = runsOf(block);
        QCOMPARE(runs.size(), expected[line].size());
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const QString where = QString("line %1 run %2").arg(line).arg(r);
            QVERIFY2(runs[r].text == expected[line][r].text, qPrintable(where + ": " + runs[r].text));
            QVERIFY2(runs[r].bold == expected[line][r].bold, qPrintable(where));
            QVERIFY2(runs[r].colour.rgb() == expected[line][r].colour.rgb(), qPrintable(where));
        }
    }
    // Every message ends with a line break: one empty block follows the last line.
    QVERIFY(block.isValid());
    QVERIFY(block.text().isEmpty());
    QVERIFY(!block.next().isValid());
    // The HTML-looking message is text, not markup.
    QVERIFY(document->toPlainText().contains("Alice: <b>x</b> &amp; <i>y</i>\n"));
}

void ChatFormTest::opensAtFirstMessage() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    for (int i = 0; i < 300; ++i) {
        game.records.chat(1 + i % 2, 0, "message " + std::to_string(i));
    }
    auto replay = parse(game);
    TFormChat form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.ChatBox->textCursor().position(), 0);
    QCOMPARE(form.ChatBox->verticalScrollBar()->value(), 0);
    QVERIFY(form.ChatBox->verticalScrollBar()->maximum() > 0);
    QVERIFY(form.ChatBox->document()->begin().text().endsWith("message 0"));
}

void ChatFormTest::emptyAndInvalidReplays() {
    auto noChat = parse(windows_test::teamGame());
    TFormChat quiet(*noChat);
    QVERIFY(quiet.ChatBox->document()->isEmpty());

    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Wc3Info invalid(junk, sizeof junk);
    TFormChat empty(invalid);
    QVERIFY(empty.ChatBox->document()->isEmpty());
}

QTEST_MAIN(ChatFormTest)
#include "ChatFormTest.moc"
