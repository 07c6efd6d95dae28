// The ladder lookup: opens a player's Battle.net ladder profile page in the desktop's browser.
//
// The address is http://<host>/war3/ladder/<type>-player-profile.aspx?Gateway=<gateway>&PlayerName=<name>
// with the type, gateway and name percent-encoded, so no value can change the address's shape.
//
// Wiring from the main window:
//     FormPlayerLadderSearch = new TFormPlayerLadderSearch(this);   // start-up, hidden
//     FormPlayerLadderSearch->setLadderHost(settings.genLadderHost);
//     FormPlayerLadderSearch->setGateway(currentGateway);            // and whenever the menu's default
//     changes connect(FormPlayerLadderSearch, &TFormPlayerLadderSearch::gatewayChanged, this, <mark that menu
//     item default>); showPlayer(gateway):  FormPlayerLadderSearch->showPlayer(currentReplay, selectedEntry,
//     gateway); ToolButton11Click:    if (!FormPlayerLadderSearch->isVisible())
//     FormPlayerLadderSearch->show();
#pragma once

#include "Wc3Info.h"

#include <QDialog>
#include <QString>
#include <QUrl>

class QButtonGroup;
class QGroupBox;
class QLabel;
class TAZLocationStore;
class QLineEdit;
class QPushButton;

class TFormPlayerLadderSearch : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kDefaultHost = "classic.battle.net";

    explicit TFormPlayerLadderSearch(QWidget* parent = nullptr);

    // The page's address. An empty host stands for the default one; a host that is not a valid host
    // name gives an invalid address.
    static QUrl ladderPageUrl(const QString& name, const QString& type, const QString& gateway,
                              const QString& host);
    // Opens the page with the desktop's browser. Returns whether it was handed over; nobody is told
    // when it was not.
    static bool OpenLadderPage(const QString& name, const QString& type, const QString& gateway,
                               const QString& host);
    // The W3Champions profile page of a player whose name carries a BattleTag ("Name#1234"):
    // https://www.w3champions.com/player/Name%231234, the tag percent-encoded whole. An invalid
    // address for a name without a tag (no "#" followed by digits only).
    static QUrl w3championsUrl(const QString& battleTag);
    // Opens that page for the player of a selected player-list row: nothing for no replay, no row, a
    // computer, a slot without a player record or a name without a tag. Returns whether it was opened.
    static bool showW3ChampionsProfile(const SlotEntry* selected);
    // The same with the host set by setLadderHost.
    bool OpenLadderPage(const QString& name, const QString& type, const QString& gateway) const;

    // Looks up the player of a selected player-list row under the gateway: nothing for no replay, no
    // row, a computer, or a slot without a player record. Returns whether a page was opened.
    bool showPlayer(const Wc3Info* replay, const SlotEntry* selected, const QString& gateway) const;

    void setLadderHost(const QString& host) { m_host = host; }
    QString ladderHost() const { return m_host; }
    // The current gateway; the dialog shows it in RadioGroup1 the next time it is shown.
    QString gateway() const { return m_gateway; }

    QString selectedGateway() const;
    QString selectedType() const;

public Q_SLOTS:
    void setGateway(const QString& gateway);
    void FormShow();
    void FormHide();
    void Button1Click();

Q_SIGNALS:
    // The dialog was hidden with this gateway selected: it becomes the current gateway.
    void gatewayChanged(const QString& gateway);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_host = QString::fromLatin1(kDefaultHost);
    QString m_gateway;

    // The window's parts; tests reach them through TFormPlayerLadderSearchTest.
    friend struct TFormPlayerLadderSearchTest;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr; // ids 0..3 in the order of settings::gatewayNames()
    QGroupBox* TypeGroup = nullptr;
    QButtonGroup* TypeGroupButtons = nullptr; // ids 0 "W3XP", 1 "WAR3"
    QPushButton* Button1 = nullptr;
    TAZLocationStore* AZLocationStore1 = nullptr; // keeps the placement under "FormPlayerLadderSearch"
};
