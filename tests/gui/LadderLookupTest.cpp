// The ladder lookup: the page address, captured through a URL handler, and the gateway kept in step
// between the dialog and the main window's menu.
#include "FormTestAccess.h"
#include "PlayerLadderSearchForm.h"
#include "WindowFixtures.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using windows_test::parse;

// Receives each http and https address QDesktopServices is asked to open once initTestCase
// installs it as the handler, so tests read the address instead of opening a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened; init empties it before every test function, so a
    // count such as size() == 1 refers to the current test alone.
    QList<QUrl> urls;
public Q_SLOTS:
    // Registered by its name "open" in setUrlHandler, so it has to stay a slot with this name and
    // a single QUrl parameter for any address to be caught.
    void open(const QUrl& url) { urls.append(url); }
};

// QtTest runs each private slot in declaration order, calling init before every one and
// initTestCase and cleanupTestCase once around them all.
class LadderLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void dialogLayout();
    void exampleAddress();
    void valuesCannotChangeTheAddress_data();
    void valuesCannotChangeTheAddress();
    void hostSetting();
    void lookupButton();
    void emptyName();
    void showPlayerFromReplay();
    void replayWithoutIdentifier();
    void computerAndMissingRowsOpenNothing();
    void gatewayBetweenMenuAndDialog();
    void w3championsAddress_data();
    void w3championsAddress();
    void w3championsFromReplay();

private:
    // Handed to windows_test::privateHome; it has to outlive every test, because QTemporaryDir
    // removes the directory when it is destroyed.
    QTemporaryDir m_home;
    UrlCatcher m_catcher;
};

void LadderLookupTest::initTestCase() {
    // Checked first so a missing temporary directory stops the run before the home or the handlers
    // are set up.
    QVERIFY(m_home.isValid());
    windows_test::privateHome(m_home);
    QDesktopServices::setUrlHandler("http", &m_catcher, "open");
    // Both schemes are routed: ladder pages are http, while the addresses checked in
    // w3championsAddress and w3championsFromReplay are https.
    QDesktopServices::setUrlHandler("https", &m_catcher, "open");
}

void LadderLookupTest::init() {
    m_catcher.urls.clear();
}

void LadderLookupTest::cleanupTestCase() {
    // The catcher is a member of the test object, so both handlers are removed here rather than
    // left pointing at it.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

void LadderLookupTest::dialogLayout() {
    TFormPlayerLadderSearch form;
    QVERIFY(form.isHidden());
    QCOMPARE(form.objectName(), QString("FormPlayerLadderSearch"));
    QCOMPARE(form.windowTitle(), QString("Player Ladder Search"));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // QCOMPARE on doubles is fuzzy, so the opacity matches 230/255 (about 0.902) without needing
    // the exact bits.
    QCOMPARE(form.windowOpacity(), 230.0 / 255.0);
    QCOMPARE(form.findChild<QLineEdit*>("Edit1")->width(), 441);
    QCOMPARE(form.findChild<QGroupBox*>("RadioGroup1")->title(), QString("Gateway"));
    QCOMPARE(form.findChild<QGroupBox*>("TypeGroup")->title(), QString("Type"));
    auto* button = form.findChild<QPushButton*>("Button1");
    QCOMPARE(button->text(), QString("Lookup"));
    QVERIFY(button->isDefault());
    QStringList gateways;
    // Labels come back in the order the buttons are in the group; button(3), used in later tests,
    // is Kalimdor, the fourth here.
    for (QAbstractButton* b : TFormPlayerLadderSearchTest::RadioGroup1Buttons(form)->buttons()) {
        gateways << b->text();
    }
    QCOMPARE(gateways, (QStringList{"Lordaeron", "Azeroth", "Northrend", "Kalimdor"}));
    // The form starts on the W3XP type and the first gateway without any input.
    QCOMPARE(form.selectedType(), QString("W3XP"));
    QCOMPARE(form.selectedGateway(), QString("Lordaeron"));
}

void LadderLookupTest::exampleAddress() {
    QVERIFY(TFormPlayerLadderSearch::OpenLadderPage("Foo", "W3XP", "Azeroth", "classic.battle.net"));
    QCOMPARE(m_catcher.urls.size(), 1);
    const QUrl url = m_catcher.urls.first();
    QCOMPARE(
        url.toString(),
        QString(
            "http://classic.battle.net/war3/ladder/W3XP-player-profile.aspx?Gateway=Azeroth&PlayerName=Foo"));
    QCOMPARE(url.path(), QString("/war3/ladder/W3XP-player-profile.aspx"));
    QCOMPARE(url.query(), QString("Gateway=Azeroth&PlayerName=Foo"));
}

// Each row puts into the name or the type characters that could end, split or extend the query or
// the path if they were inserted raw.
void LadderLookupTest::valuesCannotChangeTheAddress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("ampersand and hash") << "A&Gateway=x#frag"
                                        << "W3XP";
    QTest::newRow("plus and blank") << "a+b c"
                                    << "W3XP";
    QTest::newRow("percent") << "100%25"
                             << "WAR3";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grubby\xc3\xa9\xe4\xb8\xad") << "W3XP";
    QTest::newRow("type with slash and question mark") << "Foo"
                                                       << "../x?y=1";
}

void LadderLookupTest::valuesCannotChangeTheAddress() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    // The return value is not checked here; only the captured address is.
    TFormPlayerLadderSearch::OpenLadderPage(name, type, "Northrend", "classic.battle.net");
    QCOMPARE(m_catcher.urls.size(), 1);
    const QUrl url = m_catcher.urls.first();
    QCOMPARE(url.host(), QString("classic.battle.net"));
    QVERIFY(!url.hasFragment());
    // The decoded path equals the raw concatenation, so in the last row the '?' stayed inside the
    // path instead of starting a query.
    QCOMPARE(url.path(QUrl::FullyDecoded), "/war3/ladder/" + type + "-player-profile.aspx");
    // Exactly the two items, each with its value as given, read back from the encoded address.
    const QUrlQuery query(QUrl::fromEncoded(url.toEncoded()).query(QUrl::FullyEncoded));
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue("Gateway", QUrl::FullyDecoded), QString("Northrend"));
    // Splitting on the last '=' yields the whole name only if PlayerName is the last item and any
    // '=' in the name, as in the first row, was escaped.
    QString decoded = QUrl::fromPercentEncoding(url.toEncoded().split('=').last());
    QCOMPARE(decoded, name);
    // Nothing the server reads as a delimiter or a blank is left unescaped in the name.
    const QByteArray encodedName = url.toEncoded().mid(url.toEncoded().indexOf("PlayerName=") + 11);
    QVERIFY(!encodedName.contains('&'));
    QVERIFY(!encodedName.contains('#'));
    QVERIFY(!encodedName.contains('+'));
    QVERIFY(!encodedName.contains(' '));
}

void LadderLookupTest::hostSetting() {
    TFormPlayerLadderSearch form;
    // The overload without a host uses the form's ladderHost, which starts at the default host and
    // is changed by setLadderHost.
    QCOMPARE(form.ladderHost(), QString("classic.battle.net"));
    form.setLadderHost("ladder.example.org");
    form.OpenLadderPage("Foo", "W3XP", "Azeroth");
    QCOMPARE(m_catcher.urls.size(), 1);
    QCOMPARE(m_catcher.urls.first().host(), QString("ladder.example.org"));
    // A host value that is not a host name opens nothing.
    QVERIFY(!TFormPlayerLadderSearch::OpenLadderPage("Foo", "W3XP", "Azeroth", "evil.example/x?"));
    QVERIFY(!TFormPlayerLadderSearch::OpenLadderPage("Foo", "W3XP", "Azeroth", "user@evil.example"));
    QCOMPARE(m_catcher.urls.size(), 1);
    // An empty host stands for the default one.
    TFormPlayerLadderSearch::OpenLadderPage("Foo", "W3XP", "Azeroth", "");
    QCOMPARE(m_catcher.urls.last().host(), QString("classic.battle.net"));
}

void LadderLookupTest::lookupButton() {
    TFormPlayerLadderSearch form;
    form.show();
    // Waiting for exposure lets the mouse and key events reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TFormPlayerLadderSearchTest::Edit1(form)->setText("Grubby");
    // Type id 1 is WAR3 and gateway id 3 is Kalimdor, as the expected address shows.
    TFormPlayerLadderSearchTest::TypeGroupButtons(form)->button(1)->setChecked(true);
    TFormPlayerLadderSearchTest::RadioGroup1Buttons(form)->button(3)->setChecked(true);
    QTest::mouseClick(TFormPlayerLadderSearchTest::Button1(form), Qt::LeftButton);
    QCOMPARE(m_catcher.urls.size(), 1);
    QCOMPARE(m_catcher.urls.first().toString(),
             QString("http://classic.battle.net/war3/ladder/"
                     "WAR3-player-profile.aspx?Gateway=Kalimdor&PlayerName=Grubby"));
    // The dialog stays open, and Enter in the name presses the default button.
    QVERIFY(form.isVisible());
    // The second address comes from Return in the edit, which presses Button1, the default button
    // checked in dialogLayout.
    QTest::keyClick(TFormPlayerLadderSearchTest::Edit1(form), Qt::Key_Return);
    QCOMPARE(m_catcher.urls.size(), 2);
    QVERIFY(form.isVisible());
}

void LadderLookupTest::emptyName() {
    TFormPlayerLadderSearch form;
    // Called directly on a hidden form: an empty name still opens a page, with PlayerName present
    // and empty.
    form.Button1Click();
    QCOMPARE(m_catcher.urls.size(), 1);
    const QUrlQuery query(m_catcher.urls.first());
    QVERIFY(query.hasQueryItem("PlayerName"));
    QCOMPARE(query.queryItemValue("PlayerName"), QString());
    QVERIFY(m_catcher.urls.first().toString().endsWith("&PlayerName="));
}

void LadderLookupTest::showPlayerFromReplay() {
    // In the teamGame fixture slot 0 is Bob, slot 1 Alice, slot 2 a computer and slot 3 the
    // observer Watcher.
    auto replay = parse(windows_test::teamGame());
    QVERIFY(replay->valid);
    TFormPlayerLadderSearch form;
    // The type in the path comes from the replay's identifier (W3XP here); the name comes from the
    // slot's player.
    QVERIFY(form.showPlayer(replay.get(), &replay->slots[0], "Azeroth"));
    QCOMPARE(m_catcher.urls.size(), 1);
    QCOMPARE(
        m_catcher.urls.first().toString(),
        QString(
            "http://classic.battle.net/war3/ladder/W3XP-player-profile.aspx?Gateway=Azeroth&PlayerName=Bob"));
    // Observers are players with a ladder page too.
    QVERIFY(form.showPlayer(replay.get(), &replay->slots[3], "Lordaeron"));
    QCOMPARE(QUrlQuery(m_catcher.urls.last()).queryItemValue("PlayerName"), QString("Watcher"));
}

void LadderLookupTest::replayWithoutIdentifier() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    // These header values give a valid replay with an empty identifier, so the type between
    // "ladder/" and "-player-profile" is empty while the page still opens.
    game.headerVersion = 0;
    game.build = 6031;
    game.version = 7;
    auto replay = parse(game);
    QVERIFY(replay->valid);
    QCOMPARE(QString(replay->identifier), QString());
    TFormPlayerLadderSearch form;
    QVERIFY(form.showPlayer(replay.get(), &replay->slots[1], "Northrend"));
    QCOMPARE(m_catcher.urls.size(), 1);
    QCOMPARE(m_catcher.urls.first().path(), QString("/war3/ladder/-player-profile.aspx"));
    QCOMPARE(QUrlQuery(m_catcher.urls.first()).queryItemValue("PlayerName"), QString("Alice"));
}

void LadderLookupTest::computerAndMissingRowsOpenNothing() {
    auto replay = parse(windows_test::teamGame());
    TFormPlayerLadderSearch form;
    QVERIFY(!form.showPlayer(replay.get(), &replay->slots[2], "Azeroth")); // computer
    QVERIFY(!form.showPlayer(replay.get(), nullptr, "Azeroth"));           // no selection
    QVERIFY(!form.showPlayer(nullptr, &replay->slots[0], "Azeroth"));      // no replay
    // A copy of slot 0 with its player cleared, so the parsed replay itself is left unchanged.
    SlotEntry noPlayer = replay->slots[0];
    noPlayer.player = nullptr;
    QVERIFY(!form.showPlayer(replay.get(), &noPlayer, "Azeroth"));
    QCOMPARE(m_catcher.urls.size(), 0);
}

void LadderLookupTest::gatewayBetweenMenuAndDialog() {
    TFormPlayerLadderSearch form;
    // gatewayChanged is emitted with the selected gateway each time the dialog is closed.
    QSignalSpy changed(&form, &TFormPlayerLadderSearch::gatewayChanged);
    // The menu's default is handed to the dialog, which shows it when it opens.
    form.setGateway("Northrend");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.selectedGateway(), QString("Northrend"));
    // Choosing Kalimdor and closing the dialog hands Kalimdor back to the menu.
    TFormPlayerLadderSearchTest::RadioGroup1Buttons(form)->button(3)->setChecked(true);
    form.hide();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), QString("Kalimdor"));
    QCOMPARE(form.gateway(), QString("Kalimdor"));
    // A name that is not a gateway is ignored.
    form.setGateway("Outland");
    // An unknown gateway name leaves the stored gateway at Kalimdor and emits nothing.
    QCOMPARE(form.gateway(), QString("Kalimdor"));
    // Escape closes the dialog the same way.
    form.setGateway("Azeroth");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.selectedGateway(), QString("Azeroth"));
    QTest::keyClick(TFormPlayerLadderSearchTest::Edit1(form), Qt::Key_Escape);
    QVERIFY(form.isHidden());
    // The signal fires again on Escape even though Azeroth was the gateway already set, so the
    // count reaches 2.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toString(), QString("Azeroth"));
}

// An address exists only when there is text before the '#' and one or more digits after it; all of
// the name is percent-encoded, including '/', '?', '&' and '#'.
void LadderLookupTest::w3championsAddress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address"); // empty: no address
    QTest::newRow("tag") << "Grubby#1278"
                         << "https://www.w3champions.com/player/Grubby%231278";
    QTest::newRow("characters of an address") << "a/b?c&d#42"
                                              << "https://www.w3champions.com/player/a%2Fb%3Fc%26d%2342";
    QTest::newRow("not latin") << QString::fromUtf8("\u041c\u0438\u0440#7")
                               << "https://www.w3champions.com/player/%D0%9C%D0%B8%D1%80%237";
    QTest::newRow("no tag") << "Bob"
                            << "";
    QTest::newRow("tag not digits") << "Bob#12a"
                                    << "";
    QTest::newRow("empty tag") << "Bob#"
                               << "";
    QTest::newRow("tag alone") << "#1234"
                               << "";
}

void LadderLookupTest::w3championsAddress() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    const QUrl url = TFormPlayerLadderSearch::w3championsUrl(name);
    // An invalid QUrl stands for no address, so validity has to agree with whether the row expects
    // one.
    QCOMPARE(url.isValid(), !address.isEmpty());
    if (!address.isEmpty()) {
        // The encoded form is plain ASCII, so reading it as Latin-1 compares it byte for byte.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), address);
    }
}

void LadderLookupTest::w3championsFromReplay() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    // The host of this fixture fills slot 0, so only that slot's name carries a tag.
    game.host.name = "Bob#2417";
    auto replay = parse(game);
    QVERIFY(replay->valid);
    QVERIFY(TFormPlayerLadderSearch::showW3ChampionsProfile(&replay->slots[0]));
    QCOMPARE(m_catcher.urls.size(), 1);
    QCOMPARE(QString::fromLatin1(m_catcher.urls.first().toEncoded()),
             QString("https://www.w3champions.com/player/Bob%232417"));
    QVERIFY(!TFormPlayerLadderSearch::showW3ChampionsProfile(&replay->slots[1])); // Alice: no tag
    QVERIFY(!TFormPlayerLadderSearch::showW3ChampionsProfile(&replay->slots[2])); // computer
    QVERIFY(!TFormPlayerLadderSearch::showW3ChampionsProfile(nullptr));
    // None of the rejected calls opened an address.
    QCOMPARE(m_catcher.urls.size(), 1);
}

QTEST_MAIN(LadderLookupTest)
#include "LadderLookupTest.moc"
