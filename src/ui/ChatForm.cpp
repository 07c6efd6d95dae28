#include "ChatForm.h"

#include "Naming.h"
#include "ReplayText.h"
#include "TAZLocationStore.h"

#include <QFont>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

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
    ChatBox = new QTextEdit(this);
    ChatBox->setObjectName(QStringLiteral("ChatBox"));
    ChatBox->setReadOnly(true);
    ChatBox->setAcceptRichText(false);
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
        QTextCharFormat format;
        format.setForeground(QColor(Qt::black));
        format.setFontWeight(QFont::Bold);
        const QString prefix = chatPrefix(entry.mode);
        if (!prefix.isEmpty()) {
            cursor.insertText(prefix, format);
        }
        format.setForeground(chatSenderColor(replay, entry.player));
        const QString name = entry.player ? naming::replayText(entry.player->name) : QString();
        cursor.insertText(name + QStringLiteral(": "), format);
        format.setForeground(QColor(Qt::black));
        format.setFontWeight(QFont::Normal);
        cursor.insertText(naming::replayText(entry.text), format);
        cursor.insertText(QStringLiteral("\n"), format);
    }
    cursor.setPosition(0);
    ChatBox->setTextCursor(cursor);

    AZLocationStore1 = new TAZLocationStore(this);
}

void TFormChat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTextCursor cursor = ChatBox->textCursor();
    cursor.setPosition(0);
    ChatBox->setTextCursor(cursor);
    ChatBox->verticalScrollBar()->setValue(0);
    ChatBox->horizontalScrollBar()->setValue(0);
}
