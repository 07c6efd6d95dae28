// The chat window: the replay's in-game chat, one line per message, written once when the window is
// built. Names and messages are inserted as plain text with character formats, so nothing in a
// message is read as markup.
//
// Wiring from the main window (ToolButton9Click):
//     if (currentReplay) { TFormChat form(*currentReplay, this); form.exec(); }
#pragma once

#include "Wc3Info.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QTextEdit;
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

    QTextEdit* ChatBox = nullptr;
    TAZLocationStore* AZLocationStore1 = nullptr; // keeps the placement under "FormChat"

protected:
    // The window opens scrolled to the first message.
    void showEvent(QShowEvent* event) override;
};
