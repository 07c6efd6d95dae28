// The chat window: the replay's in-game chat, one line per message ("m:ss", the mode's prefix, the
// sender in the colour of the slot, the message), written once when the window is built. Names and
// messages are inserted as plain text with character formats, so nothing in a message is read as
// markup. A search field above highlights every match and steps through them (Enter, Shift+Enter,
// or the arrows beside it); "Copy all" puts the whole chat as plain text on the clipboard.
//
// Wiring from the main window (ToolButton9Click):
//     if (currentReplay) { TFormChat form(*currentReplay, this); form.exec(); }
#pragma once

#include "Wc3Info.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class TAZLocationStore;

// "[All] ", "[Allies] " or "" for a chat mode.
QString chatPrefix(uint32_t mode);
// The colour a sender's name is written in: its slot's colour, black for white or for no slot.
QColor chatSenderColor(const Wc3Info& replay, const PlayerRecord* sender);

class TFormChat : public QDialog {
    Q_OBJECT
public:
    // Writes the replay's chat; the window keeps no reference to the replay.
    TFormChat(const Wc3Info& replay, QWidget* parent = nullptr);

    // The matches of the search text (case ignored), in order, and which one is current (-1: none).
    const QList<QTextCursor>& matches() const { return m_matches; }
    int currentMatch() const { return m_current; }

public Q_SLOTS:
    void SearchEditChange(const QString& text);
    void FindNextClick();
    void FindPreviousClick();
    void CopyAllClick();

protected:
    // The window opens scrolled to the first message.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMatch(int index);
    void highlight();

    QList<QTextCursor> m_matches;
    int m_current = -1;

    // The window's parts; tests reach them through TFormChatTest.
    friend struct TFormChatTest;
    QTextEdit* ChatBox = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QToolButton* FindPrevious = nullptr;
    QToolButton* FindNext = nullptr;
    QLabel* MatchLabel = nullptr; // "2 of 5", "no match", or empty without a search
    QPushButton* CopyAll = nullptr;
    TAZLocationStore* AZLocationStore1 = nullptr; // keeps the placement under "FormChat"
};
