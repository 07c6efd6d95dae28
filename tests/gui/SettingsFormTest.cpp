// The settings dialog on real widgets: its first-run contents, the variable buttons and pages, the
// login fields, OK and the ways of closing without it, and the name preview.
#include "SettingsForm.h"
#include "DialogTestEnv.h"
#include "SettingsStore.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

QStringList fields(const Settings& s) {
    return {s.playerTemplate, s.playerSeperator,  s.teamSeperator,   s.actualSeperator, s.globalTemplate,
            s.teamOrder,      s.dateFormat,       s.smtpEnabled,     s.smtpHost,        s.smtpPort,
            s.smtpAuthType,   s.smtpUserId,       s.smtpPassword,    s.smtpFromName,    s.smtpFromAddress,
            s.smtpBody,       s.smtpRecipients,   s.genRunOnStartup, s.genReplayFolder, s.genLadderHost,
            s.genGameCommand, s.genLibraryFolders};
}

QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Marvek"),
                     QStringLiteral("KESTA"));
}

// Every stored value outside the window placements.
QMap<QString, QVariant> storedValues() {
    QSettings st(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Marvek"),
                 QStringLiteral("KESTA"));
    QMap<QString, QVariant> values;
    for (const QString& key : st.allKeys())
        if (!key.startsWith(QLatin1String("Form")))
            values.insert(key, st.value(key));
    return values;
}

QPushButton* variableButton(const TFormSettings& f, const QString& caption) {
    for (QPushButton* b : f.rtVariables->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

bool showAndActivate(TFormSettings& f) {
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        return false;
    f.activateWindow();
    return QTest::qWaitForWindowActive(&f);
}

void clickVariable(TFormSettings& f, const char* caption) {
    QPushButton* button = variableButton(f, QString::fromLatin1(caption));
    QVERIFY2(button != nullptr, caption);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Sets every control to a value other than its first-run one.
void editEverything(TFormSettings& f, bool runOnStartup, const QString& replayFolder) {
    f.rtPlayerTemplate->setText(QStringLiteral("$Name[$Color]"));
    f.rtActualSeperator->setText(QStringLiteral("/"));
    f.rtPlayerSeperator->setText(QStringLiteral("+"));
    f.rtTeamSeperator->setText(QStringLiteral(" - "));
    f.rtGlobalTemplate->setText(QStringLiteral("$Map $Teams"));
    f.rtLossFirst->click();
    f.rtDateFormat->setText(QStringLiteral("D.M.Y"));
    f.smtpEnabled->setChecked(true);
    f.smtpHost->setText(QStringLiteral("mail.example.org"));
    f.smtpPort->setText(QStringLiteral("587"));
    f.smtpAuthType->setCurrentIndex(1);
    f.smtpUserId->setText(QStringLiteral("ann"));
    f.smtpPassword->setText(QStringLiteral("p@ss word"));
    f.smtpFromName->setText(QStringLiteral("Ann"));
    f.smtpFromAddress->setText(QStringLiteral("ann@example.org"));
    f.smtpBody->setPlainText(QStringLiteral("Hello\nSee the attached replay"));
    f.smtpRecipients->setPlainText(QStringLiteral("a@example.org,\nb@example.org"));
    f.genRunOnStartup->setChecked(runOnStartup);
    f.genReplayFolder->setEditText(replayFolder);
    f.genLadderHost->setText(QStringLiteral("eu.example.net"));
    f.genGameCommand->setText(QStringLiteral("wine /games/war3.exe"));
}

} // namespace

class SettingsFormTest : public QObject {
    Q_OBJECT
public:
    explicit SettingsFormTest(const DialogTestEnv& env) : m_env(env) {}

private Q_SLOTS:
    void firstRunContents();
    void controlsAndHints();
    void variableButtonsInsertAtCaret();
    void tabIntoTemplateKeepsCaret();
    void globalButtonTargetsGlobalTemplate();
    void pageFollowsFocus();
    void authTypeEnablesLogin();
    void closingWithoutOkChangesNothing_data();
    void closingWithoutOkChangesNothing();
    void okStoresEveryControl_data();
    void okStoresEveryControl();
    void okTakesTextsUnchecked();
    void okReportsSettingsNotSaved();
    void placementIsKept();
    void generalTabReplayFolder();
    void enterPressesOkExceptInMultiLineEdits();
    void previewOfExampleGame();
    void previewOfSelectedReplay();

private:
    const DialogTestEnv& m_env;
};

void SettingsFormTest::firstRunContents() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);

    QCOMPARE(f.objectName(), QStringLiteral("FormSettings"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Rename Template"));
    QCOMPARE(f.size(), QSize(650, 584));
    QCOMPARE(f.PageControl1->count(), 3);
    QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("Rename Template"));
    QCOMPARE(f.PageControl1->tabText(1), QStringLiteral("Email Forwarding"));
    QCOMPARE(f.PageControl1->tabText(2), QStringLiteral("General"));
    QCOMPARE(f.PageControl1->currentIndex(), 0);

    QCOMPARE(f.rtPlayerTemplate->text(), QStringLiteral("$Name($RaceShort$ASeperator$ARaceShort)"));
    QCOMPARE(f.rtGlobalTemplate->text(), QStringLiteral("[$Date]$Teams"));
    QCOMPARE(f.rtPlayerSeperator->text(), QStringLiteral(","));
    QCOMPARE(f.rtTeamSeperator->text(), QStringLiteral(" vs "));
    QCOMPARE(f.rtActualSeperator->text(), QStringLiteral("~"));
    QVERIFY(f.rtWinFirst->isChecked());
    QVERIFY(!f.rtLossFirst->isChecked());
    QCOMPARE(f.rtDateFormat->text(), QStringLiteral("Y-M-D"));
    QCOMPARE(f.smtpPort->text(), QStringLiteral("25"));
    QCOMPARE(f.smtpAuthType->currentText(), QStringLiteral("None"));
    QVERIFY(!f.smtpUserId->isEnabled());
    QVERIFY(!f.smtpPassword->isEnabled());
    QVERIFY(!f.smtpEnabled->isChecked());
    QVERIFY(f.genRunOnStartup->isChecked());
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kPlayerPage));
    QVERIFY(f.rtVariables->widget(0)->isVisibleTo(&f));
    QVERIFY(!f.rtVariables->widget(1)->isVisibleTo(&f));

    // Opening the dialog writes nothing: no start-up entry until the first OK.
    QVERIFY(!QFile::exists(m_env.autostartEntry()));
}

void SettingsFormTest::controlsAndHints() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    const struct {
        const char* name;
        int width;
    } widths[] = {{"rtPlayerTemplate", 475}, {"rtGlobalTemplate", 475}, {"rtPlayerSeperator", 88},
                  {"rtTeamSeperator", 88},   {"rtActualSeperator", 44}, {"smtpPort", 49}};
    for (const auto& w : widths) {
        QWidget* widget = f.findChild<QWidget*>(QString::fromLatin1(w.name));
        QVERIFY2(widget != nullptr, w.name);
        QCOMPARE(widget->maximumWidth(), w.width);
    }

    // The player variables: caption, hint and the label beside each; none reached by Tab.
    const struct {
        const char* caption;
        const char* hint;
        const char* label;
    } players[] = {
        {"$Name", "Player Name", "Player Name"},
        {"$Color", "Player Color", "Player Color"},
        {"$Handicap", "Player Handicap", "Player Handicap"},
        {"$Actions", "Total Player Actions", "Total Player Actions"},
        {"$APMs", "Player APMs", "Player Actions per Minute"},
        {"$RaceLong", "Player Race (Long Format)", "Player Race (Long Format)"},
        {"$RaceShort", "Player Race (Short Format)", "Player Race (Short Format)"},
        {"$ARaceShort", "Player Race (Actual race if player was random)", "Actual Player Race (If Random)"},
        {"$ARaceLong", "Player Race (Actual race if player was random)", "Actual Player Race (If Random)"},
        {"$ASeperator", "Seperator for actual race", "Seperator When Random"},
    };
    QWidget* playerPage = f.rtVariables->widget(TFormSettings::kPlayerPage);
    QStringList playerLabels;
    for (QLabel* l : playerPage->findChildren<QLabel*>())
        playerLabels << l->text();
    QCOMPARE(playerPage->findChildren<QPushButton*>().size(), qsizetype(10));
    for (const auto& v : players) {
        QPushButton* b = variableButton(f, QString::fromLatin1(v.caption));
        QVERIFY2(b != nullptr && b->parentWidget() == playerPage, v.caption);
        QCOMPARE(b->toolTip(), QString::fromLatin1(v.hint));
        QVERIFY2(!(b->focusPolicy() & Qt::TabFocus), v.caption);
        QVERIFY2(playerLabels.contains(QString::fromLatin1(v.label)), v.label);
    }
    QVERIFY(!(f.rtActualSeperator->focusPolicy() & Qt::TabFocus));
    QVERIFY(playerPage->isAncestorOf(f.rtActualSeperator));

    const struct {
        const char* caption;
        const char* hint;
        const char* label;
    } globals[] = {
        {"$Date", "Replay Date", "Y : year, M : Month, D : Day, h : Hour, m : Minute, s : Second"},
        {"$Teams", "Teams", "Teams"},
        {"$Map", "Map Name", "Map Name"},
        {"$Version", "Replay Version", "Replay Version (1xx)"},
        {"$Length", "Replay Length", "Replay Length"},
        {"$Type", "Game Type (WAR3 / W3XP)", "Game Type (WAR3 / W3XP)"},
    };
    QWidget* globalPage = f.rtVariables->widget(TFormSettings::kGlobalPage);
    QStringList globalLabels;
    for (QLabel* l : globalPage->findChildren<QLabel*>())
        globalLabels << l->text();
    QCOMPARE(globalPage->findChildren<QPushButton*>().size(), qsizetype(6));
    for (const auto& v : globals) {
        QPushButton* b = variableButton(f, QString::fromLatin1(v.caption));
        QVERIFY2(b != nullptr && b->parentWidget() == globalPage, v.caption);
        QCOMPARE(b->toolTip(), QString::fromLatin1(v.hint));
        QVERIFY2(globalLabels.contains(QString::fromLatin1(v.label)), v.label);
    }
    QVERIFY(globalPage->isAncestorOf(f.rtDateFormat));

    // The team order: one exclusive group with its hint.
    QCOMPARE(f.rtTeamOrder->toolTip(), QStringLiteral("Team Order. Only applies for 1v1"));
    QCOMPARE(f.rtWinFirst->text(), QStringLiteral("Win First"));
    QCOMPARE(f.rtLossFirst->text(), QStringLiteral("Loss First"));
    QTest::mouseClick(f.rtWinFirst, Qt::LeftButton);
    QVERIFY(f.rtWinFirst->isChecked());
    QTest::mouseClick(f.rtLossFirst, Qt::LeftButton);
    QVERIFY(f.rtLossFirst->isChecked());
    QVERIFY(!f.rtWinFirst->isChecked());

    // The mail tab's hints; the password shows a star per character.
    const struct {
        const char* name;
        const char* hint;
    } hints[] = {
        {"smtpEnabled", "Check if you want to automatically forward replays when autosaved"},
        {"smtpHost", "The smtp server you use for sending mail"},
        {"smtpPort", "The smtp port"},
        {"smtpAuthType", "Your smtp server login type"},
        {"smtpUserId", "The username you use for your smtp server (if login is required)"},
        {"smtpPassword", "The password you use for your smtp server (if login is required)"},
        {"smtpFromName", "The from name for the message you send (e.g. Marvek)"},
        {"smtpBody", "Body text for the message"},
        {"smtpRecipients",
         "The recipients of your emails. Each email address MUST be seperated by a comma (,)."},
    };
    for (const auto& h : hints) {
        QWidget* widget = f.findChild<QWidget*>(QString::fromLatin1(h.name));
        QVERIFY2(widget != nullptr, h.name);
        QCOMPARE(widget->toolTip(), QString::fromLatin1(h.hint));
    }
    QVERIFY(f.smtpFromAddress->toolTip().startsWith(QLatin1String("The from email address (e.g. ")));
    QCOMPARE(f.smtpEnabled->text(), QStringLiteral("Email Forwarding Enabled"));
    QCOMPARE(f.smtpAuthType->count(), 2);
    QCOMPARE(f.smtpAuthType->itemText(0), QStringLiteral("None"));
    QCOMPARE(f.smtpAuthType->itemText(1), QStringLiteral("Login"));
    f.smtpPassword->setText(QStringLiteral("abc"));
    QCOMPARE(f.smtpPassword->displayText(), QStringLiteral("***"));
    QCOMPARE(f.genRunOnStartup->text(), QStringLiteral("Run On Windows Startup"));
    QVERIFY(f.OkButton->isDefault());
    QCOMPARE(f.CancelButton->text(), QStringLiteral("Cancel"));
}

void SettingsFormTest::variableButtonsInsertAtCaret() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    f.rtPlayerTemplate->setText(QStringLiteral("$Name($RaceShort)"));
    f.rtPlayerTemplate->setFocus();
    f.rtPlayerTemplate->setCursorPosition(5);
    clickVariable(f, "$Color");
    QCOMPARE(f.rtPlayerTemplate->text(), QStringLiteral("$Name$Color($RaceShort)"));
    QCOMPARE(f.rtPlayerTemplate->cursorPosition(), 11);
    QVERIFY(f.rtPlayerTemplate->hasFocus());
    // Repeated clicks insert in sequence.
    clickVariable(f, "$Handicap");
    QCOMPARE(f.rtPlayerTemplate->text(), QStringLiteral("$Name$Color$Handicap($RaceShort)"));

    // A selection is replaced.
    const QString text = f.rtPlayerTemplate->text();
    f.rtPlayerTemplate->setSelection(text.indexOf('('), int(QStringLiteral("($RaceShort)").size()));
    clickVariable(f, "$RaceLong");
    QCOMPARE(f.rtPlayerTemplate->text(), QStringLiteral("$Name$Color$Handicap$RaceLong"));
    QCOMPARE(f.rtPlayerTemplate->cursorPosition(), f.rtPlayerTemplate->text().size());

    // With the focus in the separator edit beside "$ASeperator", the player buttons still write
    // into the name template, at its caret.
    f.rtPlayerTemplate->setCursorPosition(0);
    QTest::mouseClick(f.rtActualSeperator, Qt::LeftButton);
    QVERIFY(f.rtActualSeperator->hasFocus());
    clickVariable(f, "$Name");
    QCOMPARE(f.rtPlayerTemplate->text(), QStringLiteral("$Name$Name$Color$Handicap$RaceLong"));
    QCOMPARE(f.rtActualSeperator->text(), QStringLiteral("~"));
    QVERIFY(f.rtPlayerTemplate->hasFocus());
    QCOMPARE(f.rtPlayerTemplate->cursorPosition(), 5);
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kPlayerPage));

    // Nothing reaches Settings before OK.
    QCOMPARE(s.playerTemplate, QStringLiteral("$Name($RaceShort$ASeperator$ARaceShort)"));
}

void SettingsFormTest::tabIntoTemplateKeepsCaret() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    QTest::mouseClick(f.rtTeamSeperator, Qt::LeftButton);
    QVERIFY(f.rtTeamSeperator->hasFocus());
    f.rtGlobalTemplate->setCursorPosition(7); // after "[$Date]"
    QTest::keyClick(f.rtTeamSeperator, Qt::Key_Tab);
    QVERIFY(f.rtGlobalTemplate->hasFocus());
    QVERIFY(!f.rtGlobalTemplate->hasSelectedText());
    QCOMPARE(f.rtGlobalTemplate->cursorPosition(), 7);
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    clickVariable(f, "$Map");
    clickVariable(f, "$Type");
    QCOMPARE(f.rtGlobalTemplate->text(), QStringLiteral("[$Date]$Map$Type$Teams"));

    // Backwards into the name template likewise keeps its caret.
    f.rtPlayerTemplate->setCursorPosition(5);
    QTest::mouseClick(f.rtPlayerSeperator, Qt::LeftButton);
    QTest::keyClick(f.rtPlayerSeperator, Qt::Key_Backtab);
    QVERIFY(f.rtPlayerTemplate->hasFocus());
    QVERIFY(!f.rtPlayerTemplate->hasSelectedText());
    QCOMPARE(f.rtPlayerTemplate->cursorPosition(), 5);
}

void SettingsFormTest::globalButtonTargetsGlobalTemplate() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    QTest::mouseClick(f.rtGlobalTemplate, Qt::LeftButton);
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    f.rtGlobalTemplate->end(false);
    QTest::mouseClick(f.rtDateFormat, Qt::LeftButton);
    QVERIFY(f.rtDateFormat->hasFocus());
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    clickVariable(f, "$Map");
    QCOMPARE(f.rtGlobalTemplate->text(), QStringLiteral("[$Date]$Teams$Map"));
    QCOMPARE(f.rtDateFormat->text(), QStringLiteral("Y-M-D"));
    QVERIFY(f.rtGlobalTemplate->hasFocus());
}

void SettingsFormTest::pageFollowsFocus() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    // Each step moves the focus by a click; the page is the one that must then show (-1: none).
    const struct {
        const char* control;
        int page;
    } steps[] = {
        {"rtPlayerSeperator", -1}, {"rtGlobalTemplate", 1}, {"rtDateFormat", 1},
        {"rtTeamSeperator", -1},   {"rtPlayerTemplate", 0}, {"rtActualSeperator", 0},
        {"rtGlobalTemplate", 1},   {"rtWinFirst", 1},       {"rtTeamSeperator", -1},
    };
    for (const auto& step : steps) {
        QWidget* w = f.findChild<QWidget*>(QString::fromLatin1(step.control));
        QVERIFY2(w != nullptr, step.control);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        QVERIFY2(w->hasFocus(), step.control);
        QCOMPARE(f.visibleVariablePage(), step.page);
        QCOMPARE(f.rtVariables->widget(0)->isVisible(), step.page == 0);
        QCOMPARE(f.rtVariables->widget(1)->isVisible(), step.page == 1);
    }
}

void SettingsFormTest::authTypeEnablesLogin() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    {
        TFormSettings f(s, gateway, nullptr);
        f.smtpUserId->setText(QStringLiteral("ann"));
        f.smtpPassword->setText(QStringLiteral("pw"));
        f.smtpAuthType->setCurrentIndex(1);
        QVERIFY(f.smtpUserId->isEnabled());
        QVERIFY(f.smtpPassword->isEnabled());
        f.smtpAuthType->setCurrentIndex(0);
        QVERIFY(!f.smtpUserId->isEnabled());
        QVERIFY(!f.smtpPassword->isEnabled());
        QCOMPARE(f.smtpUserId->text(), QStringLiteral("ann"));
        QCOMPARE(f.smtpPassword->text(), QStringLiteral("pw"));
    }
    // Only a stored "Login", exactly, opens with Login chosen.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"Login", "Login"}, {"login", "None"}, {"None", "None"}, {"", "None"}};
    for (const auto& c : cases) {
        s.smtpAuthType = QString::fromLatin1(c.stored);
        s.smtpUserId = QStringLiteral("bob");
        TFormSettings f(s, gateway, nullptr);
        QCOMPARE(f.smtpAuthType->currentText(), QString::fromLatin1(c.shown));
        const bool login = QByteArray(c.shown) == "Login";
        QCOMPARE(f.smtpUserId->isEnabled(), login);
        QCOMPARE(f.smtpPassword->isEnabled(), login);
        QCOMPARE(f.smtpUserId->text(), QStringLiteral("bob"));
    }
}

void SettingsFormTest::closingWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void SettingsFormTest::closingWithoutOkChangesNothing() {
    QFETCH(int, how);
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.playerTemplate = QStringLiteral("$Name");
    s.smtpPassword = QStringLiteral("secret");
    s.genRunOnStartup = QStringLiteral("0");
    gateway = QStringLiteral("Azeroth");
    settings::writeStore(s, gateway);
    const Settings before = s;
    const QMap<QString, QVariant> storedBefore = storedValues();
    QVERIFY(!storedBefore.isEmpty());

    {
        TFormSettings f(s, gateway, nullptr);
        QVERIFY(showAndActivate(f));
        editEverything(f, true, m_env.configHome());
        f.rtPlayerTemplate->setFocus();
        switch (how) {
        case 0:
            QTest::mouseClick(f.CancelButton, Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(f.rtPlayerTemplate, Qt::Key_Escape);
            break;
        default:
            QVERIFY(f.close());
            break;
        }
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }
    QCOMPARE(fields(s), fields(before));
    QCOMPARE(gateway, QStringLiteral("Azeroth"));
    QCOMPARE(storedValues(), storedBefore);
    QVERIFY(!QFile::exists(m_env.autostartEntry()));
}

void SettingsFormTest::okStoresEveryControl_data() {
    QTest::addColumn<bool>("runOnStartup");
    QTest::newRow("run at start-up") << true;
    QTest::newRow("no start-up entry") << false;
}

void SettingsFormTest::okStoresEveryControl() {
    QFETCH(bool, runOnStartup);
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    gateway = QStringLiteral("Northrend");
    if (!runOnStartup) {
        // An entry from an earlier OK is removed.
        settings::writeStore(s, gateway);
        QVERIFY(QFile::exists(m_env.autostartEntry()));
    }
    const QString folder = m_env.configHome();

    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));
    editEverything(f, runOnStartup, folder);
    QTest::mouseClick(f.OkButton, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));

    Settings expected;
    expected.playerTemplate = QStringLiteral("$Name[$Color]");
    expected.playerSeperator = QStringLiteral("+");
    expected.teamSeperator = QStringLiteral(" - ");
    expected.actualSeperator = QStringLiteral("/");
    expected.globalTemplate = QStringLiteral("$Map $Teams");
    expected.teamOrder = QStringLiteral("LF");
    expected.dateFormat = QStringLiteral("D.M.Y");
    expected.smtpEnabled = QStringLiteral("1");
    expected.smtpHost = QStringLiteral("mail.example.org");
    expected.smtpPort = QStringLiteral("587");
    expected.smtpAuthType = QStringLiteral("Login");
    expected.smtpUserId = QStringLiteral("ann");
    expected.smtpPassword = QStringLiteral("p@ss word");
    expected.smtpFromName = QStringLiteral("Ann");
    expected.smtpFromAddress = QStringLiteral("ann@example.org");
    expected.smtpBody = QStringLiteral("Hello\r\nSee the attached replay");
    expected.smtpRecipients = QStringLiteral("a@example.org,\r\nb@example.org");
    expected.genRunOnStartup = runOnStartup ? QStringLiteral("1") : QStringLiteral("0");
    expected.genReplayFolder = folder;
    expected.genLadderHost = QStringLiteral("eu.example.net");
    expected.genGameCommand = QStringLiteral("wine /games/war3.exe");
    QCOMPARE(fields(s), fields(expected));

    // The store holds the same, with the gateway.
    Settings reloaded;
    QString reloadedGateway;
    settings::readStore(reloaded, reloadedGateway);
    QCOMPARE(fields(reloaded), fields(expected));
    QCOMPARE(reloadedGateway, QStringLiteral("Northrend"));
    QCOMPARE(store().value(QStringLiteral("teamOrder")).toString(), QStringLiteral("LF"));

    QCOMPARE(QFile::exists(m_env.autostartEntry()), runOnStartup);
    if (runOnStartup) {
        QFile entry(m_env.autostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        bool execFound = false;
        for (const QByteArray& line : entry.readAll().split('\n'))
            if (line.startsWith("Exec=")) {
                execFound = true;
                QVERIFY2(line.trimmed().endsWith(" --minimized"), line.constData());
            }
        QVERIFY(execFound);
    }
}

void SettingsFormTest::okTakesTextsUnchecked() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    f.rtPlayerTemplate->clear();
    f.rtGlobalTemplate->clear();
    f.smtpPort->setText(QStringLiteral("abc"));
    f.smtpRecipients->clear();
    f.smtpUserId->setText(QStringLiteral("ann"));
    f.smtpPassword->setText(QStringLiteral("pw"));
    QCOMPARE(f.smtpAuthType->currentText(), QStringLiteral("None"));
    f.OkButtonClick();
    QCOMPARE(f.result(), int(QDialog::Accepted));

    QCOMPARE(s.playerTemplate, QString());
    QCOMPARE(s.globalTemplate, QString());
    QCOMPARE(s.smtpPort, QStringLiteral("abc"));
    QCOMPARE(s.smtpRecipients, QString());
    QCOMPARE(s.smtpAuthType, QStringLiteral("None"));
    // The login is kept while the type is "None".
    QCOMPARE(s.smtpUserId, QStringLiteral("ann"));
    QCOMPARE(s.smtpPassword, QStringLiteral("pw"));
    QCOMPARE(store().value(QStringLiteral("playerTemplate")).toString(), QString());
    QCOMPARE(store().value(QStringLiteral("smtpPort")).toString(), QStringLiteral("abc"));
    Settings reloaded;
    QString reloadedGateway;
    settings::readStore(reloaded, reloadedGateway);
    QCOMPARE(reloaded.smtpUserId, QStringLiteral("ann"));
    QCOMPARE(reloaded.smtpPassword, QStringLiteral("pw"));
}

void SettingsFormTest::okReportsSettingsNotSaved() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    // A plain file where the store's folder belongs: nothing can be written there.
    QFile blocker(m_env.configHome() + QStringLiteral("/Marvek"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));
    f.rtGlobalTemplate->setText(QStringLiteral("$Teams"));

    QString warning;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    answer.start();
    QTest::mouseClick(f.OkButton, Qt::LeftButton);
    answer.stop();

    QVERIFY(warning.contains(QLatin1String("could not be saved")));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // The new values still apply for this run.
    QCOMPARE(s.globalTemplate, QStringLiteral("$Teams"));
}

void SettingsFormTest::placementIsKept() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    QPoint shownAt;
    {
        TFormSettings f(s, gateway, nullptr);
        QVERIFY(showAndActivate(f));
        f.move(123, 77);
        QTRY_COMPARE(f.pos(), QPoint(123, 77));
        shownAt = f.pos();
        f.reject();
    }
    QVERIFY(store().childGroups().contains(QStringLiteral("FormSettings")));
    TFormSettings again(s, gateway, nullptr);
    QCOMPARE(again.pos(), shownAt);
    QCOMPARE(again.size(), QSize(650, 584));
}

void SettingsFormTest::generalTabReplayFolder() {
    // Two replay folders of the later clients in the Wine prefix.
    const QString users =
        QString::fromLocal8Bit(qgetenv("WINEPREFIX")) + QStringLiteral("/drive_c/users/ann");
    const QString classic = users + QStringLiteral("/Documents/Warcraft III/Replay");
    const QString account = users + QStringLiteral("/Documents/Warcraft III/BattleNet/12345/Replays");
    QVERIFY(QDir().mkpath(classic));
    QVERIFY(QDir().mkpath(account));
    const QStringList candidates = settings::replayFolderCandidates();
    QCOMPARE(candidates.size(), qsizetype(2));

    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    QCOMPARE(s.genReplayFolder, QString());
    TFormSettings f(s, gateway, nullptr);
    QStringList offered;
    for (int i = 0; i < f.genReplayFolder->count(); ++i)
        offered << f.genReplayFolder->itemText(i);
    QCOMPARE(offered, candidates);
    // Beside each folder, the prefix it was found in.
    const QString where = QStringLiteral("WINEPREFIX: ") + QString::fromLocal8Bit(qgetenv("WINEPREFIX"));
    for (int i = 0; i < f.genReplayFolder->count(); ++i)
        QCOMPARE(f.genReplayFolder->model()->index(i, 1).data().toString(), where);
    // An empty setting stays empty (the game's own replay folder), not the first folder offered.
    QCOMPARE(f.genReplayFolder->currentText(), QString());
    QCOMPARE(f.genLadderHost->text(), QStringLiteral("classic.battle.net"));
    QCOMPARE(f.genGameCommand->text(), QStringLiteral("wine war3.exe"));

    f.genReplayFolder->setCurrentIndex(1);
    f.OkButtonClick();
    QCOMPARE(s.genReplayFolder, candidates.at(1));
    Settings reloaded;
    settings::readStore(reloaded, gateway);
    QCOMPARE(reloaded.genReplayFolder, candidates.at(1));

    // A folder typed by hand is kept as typed and shown again next time.
    s.genReplayFolder = QStringLiteral("/srv/replays");
    TFormSettings again(s, gateway, nullptr);
    QCOMPARE(again.genReplayFolder->currentText(), QStringLiteral("/srv/replays"));
}

void SettingsFormTest::enterPressesOkExceptInMultiLineEdits() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    f.PageControl1->setCurrentIndex(1);
    for (QPlainTextEdit* memo : {f.smtpBody, f.smtpRecipients}) {
        memo->setFocus();
        QVERIFY(memo->hasFocus());
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("cd"));
        QVERIFY(f.isVisible());
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab\ncd"));
    }
    QCOMPARE(s.smtpBody, QString());

    f.smtpHost->setFocus();
    QTest::keyClicks(f.smtpHost, QStringLiteral("mail.example.org"));
    QTest::keyClick(f.smtpHost, Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(s.smtpHost, QStringLiteral("mail.example.org"));
    QCOMPARE(s.smtpBody, QStringLiteral("ab\r\ncd"));
    QCOMPARE(s.smtpRecipients, QStringLiteral("ab\r\ncd"));
}

void SettingsFormTest::previewOfExampleGame() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    // The example: 2004-05-12 13:45:08, Bob (human) beat Alice (random, played night elf).
    QCOMPARE(f.previewFileName(), QStringLiteral("[04-05-12]Bob(HU) vs Alice(RN~NE)"));
    QCOMPARE(f.previewCategory(), QStringLiteral("bnet"));
    QCOMPARE(f.previewMatchup(), QStringLiteral("1v1"));

    QTest::mouseClick(f.rtLossFirst, Qt::LeftButton);
    QCOMPARE(f.previewFileName(), QStringLiteral("[04-05-12]Alice(RN~NE) vs Bob(HU)"));

    // Typing into a template changes the preview at once.
    f.rtGlobalTemplate->setFocus();
    f.rtGlobalTemplate->end(false);
    QTest::keyClicks(f.rtGlobalTemplate, QStringLiteral(" on $map"));
    QCOMPARE(f.previewFileName(), QStringLiteral("[04-05-12]Alice(RN~NE) vs Bob(HU) on TwistedMeadows"));

    f.rtDateFormat->setText(QStringLiteral("D.M.Y h-m-s"));
    f.rtGlobalTemplate->setText(QStringLiteral("$Date $Version $Length $Type"));
    QCOMPARE(f.previewFileName(), QStringLiteral("12.05.04 13-45-08 1.26 0h15m42s W3XP"));

    f.rtGlobalTemplate->setText(QStringLiteral("$Teams"));
    f.rtPlayerTemplate->setText(QStringLiteral("$Name:$Color:$Actions:$APMs:$RaceLong$ASeperator$ARaceLong"));
    f.rtActualSeperator->setText(QStringLiteral("="));
    f.rtTeamSeperator->setText(QStringLiteral(" & "));
    QCOMPARE(f.previewFileName(),
             QStringLiteral("Alice:blue:1500:95.54:random=nightelf & Bob:red:1800:114.65:human"));

    // Replay texts are shown as they are, never as markup.
    QCOMPARE(f.rtPreviewFileName->textFormat(), Qt::PlainText);
    // The preview changes nothing in Settings.
    QCOMPARE(s.globalTemplate, QStringLiteral("[$Date]$Teams"));
    QCOMPARE(s.teamOrder, QStringLiteral("WF"));
}

void SettingsFormTest::previewOfSelectedReplay() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.playerTemplate = QStringLiteral("$Name");
    s.globalTemplate = QStringLiteral("$Map|$Type|$Teams");

    const fixtures::Bytes bytes = fixtures::buildReplay(fixtures::oneVersusOne());
    Wc3Info replay(bytes.data(), bytes.size());
    QVERIFY(replay.valid);
    {
        TFormSettings f(s, gateway, &replay);
        QCOMPARE(f.previewFileName(), QStringLiteral("EchoIsles|W3XP|Bob vs Alice"));
        QCOMPARE(f.previewCategory(), QStringLiteral("custom"));
        QCOMPARE(f.previewMatchup(), QStringLiteral("1v1"));
        f.rtPlayerTemplate->end(false);
        QTest::keyClicks(f.rtPlayerTemplate, QStringLiteral("!"));
        QCOMPARE(f.previewFileName(), QStringLiteral("EchoIsles|W3XP|Bob! vs Alice!"));
    }

    // A replay that did not read gives way to the example game.
    const fixtures::Bytes broken(bytes.begin(), bytes.begin() + 16);
    Wc3Info refused(broken.data(), broken.size());
    QVERIFY(!refused.valid);
    TFormSettings f(s, gateway, &refused);
    QCOMPARE(f.previewFileName(), QStringLiteral("TwistedMeadows|W3XP|Bob vs Alice"));
    QCOMPARE(f.previewCategory(), QStringLiteral("bnet"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DialogTestEnv env;
    QApplication app(argc, argv);
    if (!env.isValid())
        return 2;
    SettingsFormTest test(env);
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsFormTest.moc"
