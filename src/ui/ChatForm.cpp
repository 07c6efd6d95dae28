/*
 * Builds the chat dialog: the constructor lays a search bar over a read-only, non-wrapping text
 * box and writes each chat entry of the replay into it once, as runs of character formats for the
 * time, the mode's prefix, the coloured sender and the message. Search works on that fixed text:
 * SearchEditChange collects the cursors of all matches into m_matches, the arrow buttons and Enter
 * keys step m_current through them in a circle via showMatch, and highlight paints them as extra
 * selections without touching the document's own formats. The text is written only in the
 * constructor, so the stored match cursors keep pointing at the same text.
 */
#include "ChatForm.h"

#include "GameDetails.h"
#include "Naming.h"
#include "ReplayText.h"
#include "TAZLocationStore.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Modes 0 and 1 get a prefix; any other value gives an empty string, and the constructor then
// inserts no prefix run at all.
QString chatPrefix(uint32_t mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("[All] ");
    case 1:
        return QStringLiteral("[Allies] ");
    default:
        return QString();
    }
}

// A null sender, or one with no slot, is written black; so is a slot whose colour comes out as
// exactly (255, 255, 255), so a white slot's name is not drawn white.
QColor chatSenderColor(const Wc3Info& replay, const PlayerRecord* sender) {
    if (!sender || !sender->slot) {
        return Qt::black;
    }
    const replay::Rgb rgb = replay::colorValue(sender->slot->color, replay.lobbySize);
    if (rgb.r == 255 && rgb.g == 255 && rgb.b == 255) {
        return Qt::black;
    }
    return QColor(rgb.r, rgb.g, rgb.b);
}

TFormChat::TFormChat(const Wc3Info& replay, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormChat"));
    setWindowTitle(QStringLiteral("Game Chat"));
    resize(752, 477);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 0);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("Search"));
    SearchEdit->setClearButtonEnabled(true);
    SearchEdit->setToolTip(QStringLiteral("Enter: next match, Shift+Enter: previous match"));
    // The filter lets eventFilter take Return and Enter before the line edit and the dialog handle
    // them.
    SearchEdit->installEventFilter(this);
    FindPrevious = new QToolButton(this);
    FindPrevious->setObjectName(QStringLiteral("FindPrevious"));
    FindPrevious->setArrowType(Qt::UpArrow);
    FindPrevious->setToolTip(QStringLiteral("Previous match"));
    FindNext = new QToolButton(this);
    FindNext->setObjectName(QStringLiteral("FindNext"));
    FindNext->setArrowType(Qt::DownArrow);
    FindNext->setToolTip(QStringLiteral("Next match"));
    MatchLabel = new QLabel(this);
    MatchLabel->setObjectName(QStringLiteral("MatchLabel"));
    MatchLabel->setMinimumWidth(80);
    CopyAll = new QPushButton(QStringLiteral("Copy all"), this);
    CopyAll->setObjectName(QStringLiteral("CopyAll"));
    // Without this, a focused Copy all button could become the dialog's default button and fire on
    // Enter.
    CopyAll->setAutoDefault(false);
    bar->addWidget(SearchEdit, 1);
    bar->addWidget(FindPrevious);
    bar->addWidget(FindNext);
    bar->addWidget(MatchLabel);
    bar->addStretch(1);
    bar->addWidget(CopyAll);
    layout->addLayout(bar);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TFormChat::SearchEditChange);
    connect(FindNext, &QToolButton::clicked, this, &TFormChat::FindNextClick);
    connect(FindPrevious, &QToolButton::clicked, this, &TFormChat::FindPreviousClick);
    connect(CopyAll, &QPushButton::clicked, this, &TFormChat::CopyAllClick);

    ChatBox = new QTextEdit(this);
    ChatBox->setObjectName(QStringLiteral("ChatBox"));
    ChatBox->setReadOnly(true);
    ChatBox->setAcceptRichText(false);
    // No wrapping keeps each message on one line; long lines are reached with the horizontal
    // scroll bar.
    ChatBox->setLineWrapMode(QTextEdit::NoWrap);
    ChatBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChatBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    ChatBox->setFont(font);
    // The selection stays visible when the box loses focus.
    QPalette palette = ChatBox->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ChatBox->setPalette(palette);
    layout->addWidget(ChatBox);

    QTextCursor cursor(ChatBox->document());
    cursor.setPosition(0);
    for (const ChatEntry& entry : replay.chat) {
        // The format is reused and changed between runs: each insertText takes it as it stands, so
        // every run first sets the colour and weight it needs. For mode 1 the line reads "m:ss
        // [Allies] name: text", with the time grey, prefix and name bold.
        QTextCharFormat format;
        format.setForeground(QColor(Qt::darkGray));
        format.setFontWeight(QFont::Normal);
        cursor.insertText(QString::fromStdString(replay::clockText(entry.time)) + QLatin1Char(' '), format);
        format.setForeground(QColor(Qt::black));
        format.setFontWeight(QFont::Bold);
        const QString prefix = chatPrefix(entry.mode);
        if (!prefix.isEmpty()) {
            cursor.insertText(prefix, format);
        }
        format.setForeground(chatSenderColor(replay, entry.player));
        // An entry without a player record still gets ": " with an empty name.
        const QString name = entry.player ? naming::replayText(entry.player->name) : QString();
        cursor.insertText(name + QStringLiteral(": "), format);
        format.setForeground(QColor(Qt::black));
        format.setFontWeight(QFont::Normal);
        cursor.insertText(naming::replayText(entry.text), format);
        cursor.insertText(QStringLiteral("\n"), format);
    }
    // Inserting left the cursor at the end; putting it back at 0 keeps the box from opening at the
    // last message.
    cursor.setPosition(0);
    ChatBox->setTextCursor(cursor);

    AZLocationStore1 = new TAZLocationStore(this);
}

// Done on each show, so the window opens at the first message even if an earlier search moved the
// cursor or scrolled.
void TFormChat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTextCursor cursor = ChatBox->textCursor();
    cursor.setPosition(0);
    ChatBox->setTextCursor(cursor);
    ChatBox->verticalScrollBar()->setValue(0);
    ChatBox->horizontalScrollBar()->setValue(0);
}

// Return and Enter in the search field are swallowed (true) after stepping through the matches;
// every other event goes on to QDialog.
bool TFormChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                FindPreviousClick();
            } else {
                FindNextClick();
            }
            return true; // not the dialog's default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The match list is rebuilt from scratch on every change. QTextDocument::find without flags
// ignores case, and each search starts at the end of the previous match, so matches come in
// document order and never overlap; the loop ends when find returns a null cursor.
void TFormChat::SearchEditChange(const QString& text) {
    m_matches.clear();
    m_current = -1;
    if (!text.isEmpty()) {
        QTextDocument* document = ChatBox->document();
        QTextCursor found = document->find(text, 0);
        while (!found.isNull()) {
            m_matches.append(found);
            found = document->find(text, found);
        }
    }
    // With no matches, highlight() runs on the empty list to clear the previous search's
    // highlights; an empty field leaves the label blank.
    if (m_matches.isEmpty()) {
        highlight();
        MatchLabel->setText(text.isEmpty() ? QString() : QStringLiteral("no match"));
        return;
    }
    showMatch(0);
}

void TFormChat::FindNextClick() {
    if (!m_matches.isEmpty()) {
        // Wraps around: with 3 matches and the third current (2), (2 + 1) % 3 = 0 goes back to the
        // first.
        showMatch((m_current + 1) % static_cast<int>(m_matches.size()));
    }
}

void TFormChat::FindPreviousClick() {
    if (!m_matches.isEmpty()) {
        const int count = static_cast<int>(m_matches.size());
        // Adding count keeps the left operand from going negative, since % of a negative number is
        // negative in C++: from 0 with 3 matches, (0 - 1 + 3) % 3 = 2.
        showMatch((m_current - 1 + count) % count);
    }
}

void TFormChat::CopyAllClick() {
    // Only the plain text goes to the clipboard; colours and weights are dropped.
    QGuiApplication::clipboard()->setText(ChatBox->toPlainText());
}

// index must be within m_matches. Setting a match cursor as the text cursor selects the match, and
// ensureCursorVisible scrolls to it. The label is 1-based: index 0 of 5 shows "1 of 5".
void TFormChat::showMatch(int index) {
    m_current = index;
    ChatBox->setTextCursor(m_matches[index]);
    ChatBox->ensureCursorVisible();
    highlight();
    MatchLabel->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(m_matches.size()));
}

// Every match on a light yellow, the current one on orange; the document's own formats stay.
void TFormChat::highlight() {
    QList<QTextEdit::ExtraSelection> selections;
    for (int i = 0; i < m_matches.size(); ++i) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = m_matches[i];
        selection.format.setBackground(i == m_current ? QColor(255, 165, 0) : QColor(255, 240, 120));
        selections.append(selection);
    }
    // Each call replaces the whole set of extra selections, so highlights of older searches
    // disappear.
    ChatBox->setExtraSelections(selections);
}
