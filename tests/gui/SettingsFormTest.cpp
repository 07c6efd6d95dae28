// The settings dialog on real widgets: its first-run contents, the variable buttons and pages, the
// login fields, OK and the ways of closing without it, and the name preview.
#include "SettingsForm.h"
#include "DialogTestEnv.h"
#include "FormTestAccess.h"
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

// Flattens every Settings member into one list so that one QCOMPARE checks them all and names the
// first value that differs. The gateway is not a member and is compared on its own. A member
// missing from this list is not checked by any test that compares through it.
QStringList fields(const Settings& s) {
    return {s.playerTemplate, s.playerSeperator,   s.teamSeperator,   s.actualSeperator, s.globalTemplate,
            s.teamOrder,      s.dateFormat,        s.smtpEnabled,     s.smtpHost,        s.smtpPort,
            s.smtpAuthType,   s.smtpUserId,        s.smtpPassword,    s.smtpFromName,    s.smtpFromAddress,
            s.smtpBody,       s.smtpRecipients,    s.genRunOnStartup, s.genReplayFolder, s.genLadderHost,
            s.genGameCommand, s.genSaveAllAccounts, s.genLibraryFolders};
}

// Opens a fresh handle on the native user-scope store, so each call sees what was written before
// it. Tests read raw keys through it, such as teamOrder or FormSettings/Left, to check what OK or
// closing the dialog wrote.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Marvek"),
                     QStringLiteral("KESTA"));
}

// Every stored value outside the window placements.
QMap<QString, QVariant> storedValues() {
    // Keys beginning with "Form" are skipped because closing the dialog may write its placement,
    // for example FormSettings/Left. A key such as playerTemplate is kept, so any edit to a
    // setting shows up as a difference.
    QSettings st(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Marvek"),
                 QStringLiteral("KESTA"));
    QMap<QString, QVariant> values;
    for (const QString& key : st.allKeys())
        if (!key.startsWith(QLatin1String("Form")))
            values.insert(key, st.value(key));
    return values;
}

// Searches the buttons on both pages of the variable stack and returns the first one whose caption
// matches exactly. It returns nullptr when no button matches, so every caller must check the
// result.
QPushButton* variableButton(const TFormSettings& f, const QString& caption) {
    for (QPushButton* b : TFormSettingsTest::rtVariables(f)->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Focus, caret and key tests need a window that is both exposed and active. The helper returns
// false when either wait times out, and callers wrap it in QVERIFY so such a test fails instead of
// acting on an inactive window.
bool showAndActivate(TFormSettings& f) {
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        return false;
    f.activateWindow();
    return QTest::qWaitForWindowActive(&f);
}

// A missing button fails the test with its caption as the message, instead of clicking a null
// pointer.
void clickVariable(TFormSettings& f, const char* caption) {
    QPushButton* button = variableButton(f, QString::fromLatin1(caption));
    QVERIFY2(button != nullptr, caption);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Sets every control to a value other than its first-run one.
void editEverything(TFormSettings& f, bool runOnStartup, const QString& replayFolder) {
    // Each value differs from its first-run default, so the OK test can tell a stored edit from an
    // untouched default, and the closing test can tell any leak.
    TFormSettingsTest::rtPlayerTemplate(f)->setText(QStringLiteral("$Name[$Color]"));
    TFormSettingsTest::rtActualSeperator(f)->setText(QStringLiteral("/"));
    TFormSettingsTest::rtPlayerSeperator(f)->setText(QStringLiteral("+"));
    TFormSettingsTest::rtTeamSeperator(f)->setText(QStringLiteral(" - "));
    TFormSettingsTest::rtGlobalTemplate(f)->setText(QStringLiteral("$Map $Teams"));
    // Loss First belongs to the exclusive team-order group, so clicking it also unchecks Win
    // First; OK stores this as "LF".
    TFormSettingsTest::rtLossFirst(f)->click();
    TFormSettingsTest::rtDateFormat(f)->setText(QStringLiteral("D.M.Y"));
    TFormSettingsTest::smtpEnabled(f)->setChecked(true);
    TFormSettingsTest::smtpHost(f)->setText(QStringLiteral("mail.example.org"));
    TFormSettingsTest::smtpPort(f)->setText(QStringLiteral("587"));
    // Index 1 is "Login", which enables the user and password edits filled in just below.
    TFormSettingsTest::smtpAuthType(f)->setCurrentIndex(1);
    TFormSettingsTest::smtpUserId(f)->setText(QStringLiteral("ann"));
    TFormSettingsTest::smtpPassword(f)->setText(QStringLiteral("p@ss word"));
    TFormSettingsTest::smtpFromName(f)->setText(QStringLiteral("Ann"));
    TFormSettingsTest::smtpFromAddress(f)->setText(QStringLiteral("ann@example.org"));
    // The single "\n" here is expected back as "\r\n" in Settings after OK.
    TFormSettingsTest::smtpBody(f)->setPlainText(QStringLiteral("Hello\nSee the attached replay"));
    TFormSettingsTest::smtpRecipients(f)->setPlainText(QStringLiteral("a@example.org,\nb@example.org"));
    TFormSettingsTest::genRunOnStartup(f)->setChecked(runOnStartup);
    // The replay folder is an editable combo box, so the folder is set as edit text rather than
    // picked from the offered list.
    TFormSettingsTest::genReplayFolder(f)->setEditText(replayFolder);
    TFormSettingsTest::genLadderHost(f)->setText(QStringLiteral("eu.example.net"));
    TFormSettingsTest::genGameCommand(f)->setText(QStringLiteral("wine /games/war3.exe"));
    // The other way round from run at start-up, so that both rows see both states of each.
    TFormSettingsTest::genSaveAllAccounts(f)->setChecked(!runOnStartup);
}

} // namespace

// Each slot builds its own dialog from what settings::readStore returns, and checks either the
// widgets or what OK and closing leave in Settings, in the store and in the start-up entry.
class SettingsFormTest : public QObject {
    Q_OBJECT
public:
    // Holds only a reference, so the environment must outlive the test object; main builds the
    // environment first.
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
    void reopeningOpensWhereItWas();
    void generalTabReplayFolder();
    void enterPressesOkExceptInMultiLineEdits();
    void previewOfExampleGame();
    void previewOfSelectedReplay();

private:
    // Gives the config home folder and the path of the start-up entry that the tests create or
    // check.
    const DialogTestEnv& m_env;
};

void SettingsFormTest::firstRunContents() {
    Settings s;
    QString gateway;
    // Reads the first-run defaults that every check below compares against.
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);

    QCOMPARE(f.objectName(), QStringLiteral("FormSettings"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Rename Template"));
    QCOMPARE(f.size(), QSize(650, 584));
    QCOMPARE(TFormSettingsTest::PageControl1(f)->count(), 3);
    QCOMPARE(TFormSettingsTest::PageControl1(f)->tabText(0), QStringLiteral("Rename Template"));
    QCOMPARE(TFormSettingsTest::PageControl1(f)->tabText(1), QStringLiteral("Email Forwarding"));
    QCOMPARE(TFormSettingsTest::PageControl1(f)->tabText(2), QStringLiteral("General"));
    QCOMPARE(TFormSettingsTest::PageControl1(f)->currentIndex(), 0);

    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->text(),
             QStringLiteral("$Name($RaceShort$ASeperator$ARaceShort)"));
    QCOMPARE(TFormSettingsTest::rtGlobalTemplate(f)->text(), QStringLiteral("[$Date]$Teams"));
    QCOMPARE(TFormSettingsTest::rtPlayerSeperator(f)->text(), QStringLiteral(","));
    QCOMPARE(TFormSettingsTest::rtTeamSeperator(f)->text(), QStringLiteral(" vs "));
    QCOMPARE(TFormSettingsTest::rtActualSeperator(f)->text(), QStringLiteral("~"));
    QVERIFY(TFormSettingsTest::rtWinFirst(f)->isChecked());
    QVERIFY(!TFormSettingsTest::rtLossFirst(f)->isChecked());
    QCOMPARE(TFormSettingsTest::rtDateFormat(f)->text(), QStringLiteral("Y-M-D"));
    QCOMPARE(TFormSettingsTest::smtpPort(f)->text(), QStringLiteral("25"));
    QCOMPARE(TFormSettingsTest::smtpAuthType(f)->currentText(), QStringLiteral("None"));
    QVERIFY(!TFormSettingsTest::smtpUserId(f)->isEnabled());
    QVERIFY(!TFormSettingsTest::smtpPassword(f)->isEnabled());
    QVERIFY(!TFormSettingsTest::smtpEnabled(f)->isChecked());
    QVERIFY(TFormSettingsTest::genRunOnStartup(f)->isChecked());
    QVERIFY(!TFormSettingsTest::genSaveAllAccounts(f)->isChecked());
    QCOMPARE(TFormSettingsTest::genSaveAllAccounts(f)->text(),
             QStringLiteral("Save replays of every account"));
    QCOMPARE(TFormSettingsTest::genSaveAllAccounts(f)->parentWidget(),
             TFormSettingsTest::PageControl1(f)->widget(2)); // the General tab
    // Before any control takes focus, the player variables page is the one shown.
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kPlayerPage));
    // isVisibleTo is used because the dialog is never shown in this test, so isVisible would be
    // false for every page.
    QVERIFY(TFormSettingsTest::rtVariables(f)->widget(0)->isVisibleTo(&f));
    QVERIFY(!TFormSettingsTest::rtVariables(f)->widget(1)->isVisibleTo(&f));

    // Opening the dialog writes nothing: no start-up entry until the first OK.
    QVERIFY(!QFile::exists(m_env.autostartEntry()));
}

void SettingsFormTest::controlsAndHints() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    // Maximum widths of the template, separator and port edits, looked up by object name.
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
    // The player page is looked up by its index constant. Its labels are collected once so that
    // each row's label can be found among them.
    QWidget* playerPage = TFormSettingsTest::rtVariables(f)->widget(TFormSettings::kPlayerPage);
    QStringList playerLabels;
    for (QLabel* l : playerPage->findChildren<QLabel*>())
        playerLabels << l->text();
    // Exactly ten buttons, one per row of the table below, so an extra or missing button fails
    // here.
    QCOMPARE(playerPage->findChildren<QPushButton*>().size(), qsizetype(10));
    for (const auto& v : players) {
        QPushButton* b = variableButton(f, QString::fromLatin1(v.caption));
        QVERIFY2(b != nullptr && b->parentWidget() == playerPage, v.caption);
        QCOMPARE(b->toolTip(), QString::fromLatin1(v.hint));
        // Variable buttons must not take Tab focus, so that Tab moves straight between the edit
        // controls, as the Tab test expects.
        QVERIFY2(!(b->focusPolicy() & Qt::TabFocus), v.caption);
        QVERIFY2(playerLabels.contains(QString::fromLatin1(v.label)), v.label);
    }
    // The actual-race separator edit sits beside "$ASeperator" on the player page and is skipped
    // by Tab like the buttons are.
    QVERIFY(!(TFormSettingsTest::rtActualSeperator(f)->focusPolicy() & Qt::TabFocus));
    QVERIFY(playerPage->isAncestorOf(TFormSettingsTest::rtActualSeperator(f)));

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
    QWidget* globalPage = TFormSettingsTest::rtVariables(f)->widget(TFormSettings::kGlobalPage);
    QStringList globalLabels;
    for (QLabel* l : globalPage->findChildren<QLabel*>())
        globalLabels << l->text();
    // Six buttons, one per row of the global table.
    QCOMPARE(globalPage->findChildren<QPushButton*>().size(), qsizetype(6));
    for (const auto& v : globals) {
        QPushButton* b = variableButton(f, QString::fromLatin1(v.caption));
        QVERIFY2(b != nullptr && b->parentWidget() == globalPage, v.caption);
        QCOMPARE(b->toolTip(), QString::fromLatin1(v.hint));
        QVERIFY2(globalLabels.contains(QString::fromLatin1(v.label)), v.label);
    }
    // The date format edit sits on the global page next to "$Date", so giving it focus keeps that
    // page shown.
    QVERIFY(globalPage->isAncestorOf(TFormSettingsTest::rtDateFormat(f)));

    // The team order: one exclusive group with its hint.
    QCOMPARE(TFormSettingsTest::rtTeamOrder(f)->toolTip(),
             QStringLiteral("Team Order. Only applies for 1v1"));
    QCOMPARE(TFormSettingsTest::rtWinFirst(f)->text(), QStringLiteral("Win First"));
    QCOMPARE(TFormSettingsTest::rtLossFirst(f)->text(), QStringLiteral("Loss First"));
    // Real mouse clicks are used to prove the two radio buttons exclude each other: after Loss
    // First is clicked, Win First must be unchecked.
    QTest::mouseClick(TFormSettingsTest::rtWinFirst(f), Qt::LeftButton);
    QVERIFY(TFormSettingsTest::rtWinFirst(f)->isChecked());
    QTest::mouseClick(TFormSettingsTest::rtLossFirst(f), Qt::LeftButton);
    QVERIFY(TFormSettingsTest::rtLossFirst(f)->isChecked());
    QVERIFY(!TFormSettingsTest::rtWinFirst(f)->isChecked());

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
    QVERIFY(TFormSettingsTest::smtpFromAddress(f)->toolTip().startsWith(
        QLatin1String("The from email address (e.g. ")));
    QCOMPARE(TFormSettingsTest::smtpEnabled(f)->text(), QStringLiteral("Email Forwarding Enabled"));
    QCOMPARE(TFormSettingsTest::smtpAuthType(f)->count(), 2);
    QCOMPARE(TFormSettingsTest::smtpAuthType(f)->itemText(0), QStringLiteral("None"));
    QCOMPARE(TFormSettingsTest::smtpAuthType(f)->itemText(1), QStringLiteral("Login"));
    TFormSettingsTest::smtpPassword(f)->setText(QStringLiteral("abc"));
    // Three typed characters show as three stars.
    QCOMPARE(TFormSettingsTest::smtpPassword(f)->displayText(), QStringLiteral("***"));
    QCOMPARE(TFormSettingsTest::genRunOnStartup(f)->text(), QStringLiteral("Run On Windows Startup"));
    // Being the default button is what lets Return in a single-line edit accept the dialog.
    QVERIFY(TFormSettingsTest::OkButton(f)->isDefault());
    QCOMPARE(TFormSettingsTest::CancelButton(f)->text(), QStringLiteral("Cancel"));
}

// Variable buttons insert their caption at the template's caret, move the caret past it and give
// focus back to the template.
void SettingsFormTest::variableButtonsInsertAtCaret() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    TFormSettingsTest::rtPlayerTemplate(f)->setText(QStringLiteral("$Name($RaceShort)"));
    TFormSettingsTest::rtPlayerTemplate(f)->setFocus();
    // Caret 5 is just after "$Name". Inserting "$Color" (6 characters) yields
    // "$Name$Color($RaceShort)" with the caret at 5 + 6 = 11.
    TFormSettingsTest::rtPlayerTemplate(f)->setCursorPosition(5);
    clickVariable(f, "$Color");
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->text(), QStringLiteral("$Name$Color($RaceShort)"));
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->cursorPosition(), 11);
    QVERIFY(TFormSettingsTest::rtPlayerTemplate(f)->hasFocus());
    // Repeated clicks insert in sequence.
    clickVariable(f, "$Handicap");
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->text(),
             QStringLiteral("$Name$Color$Handicap($RaceShort)"));

    // A selection is replaced.
    const QString text = TFormSettingsTest::rtPlayerTemplate(f)->text();
    // Selects from "(" through the closing ")", which is 12 characters, so the click replaces the
    // whole "($RaceShort)" and leaves the caret at the end of the text.
    TFormSettingsTest::rtPlayerTemplate(f)->setSelection(text.indexOf('('),
                                                         int(QStringLiteral("($RaceShort)").size()));
    clickVariable(f, "$RaceLong");
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->text(), QStringLiteral("$Name$Color$Handicap$RaceLong"));
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->cursorPosition(),
             TFormSettingsTest::rtPlayerTemplate(f)->text().size());

    // With the focus in the separator edit beside "$ASeperator", the player buttons still write
    // into the name template, at its caret.
    TFormSettingsTest::rtPlayerTemplate(f)->setCursorPosition(0);
    QTest::mouseClick(TFormSettingsTest::rtActualSeperator(f), Qt::LeftButton);
    QVERIFY(TFormSettingsTest::rtActualSeperator(f)->hasFocus());
    clickVariable(f, "$Name");
    // "$Name" goes in at 0, so the caret ends at 5. The separator keeps its "~", and focus returns
    // to the template.
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->text(),
             QStringLiteral("$Name$Name$Color$Handicap$RaceLong"));
    QCOMPARE(TFormSettingsTest::rtActualSeperator(f)->text(), QStringLiteral("~"));
    QVERIFY(TFormSettingsTest::rtPlayerTemplate(f)->hasFocus());
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->cursorPosition(), 5);
    // Focus is back in the player template, so the player page stays shown.
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kPlayerPage));

    // Nothing reaches Settings before OK.
    QCOMPARE(s.playerTemplate, QStringLiteral("$Name($RaceShort$ASeperator$ARaceShort)"));
}

// Tabbing into a template must not select all its text; a following button click would otherwise
// replace everything.
void SettingsFormTest::tabIntoTemplateKeepsCaret() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    QTest::mouseClick(TFormSettingsTest::rtTeamSeperator(f), Qt::LeftButton);
    QVERIFY(TFormSettingsTest::rtTeamSeperator(f)->hasFocus());
    // "[$Date]" is 7 characters, so caret 7 lies between it and "$Teams".
    TFormSettingsTest::rtGlobalTemplate(f)->setCursorPosition(7); // after "[$Date]"
    QTest::keyClick(TFormSettingsTest::rtTeamSeperator(f), Qt::Key_Tab);
    QVERIFY(TFormSettingsTest::rtGlobalTemplate(f)->hasFocus());
    QVERIFY(!TFormSettingsTest::rtGlobalTemplate(f)->hasSelectedText());
    QCOMPARE(TFormSettingsTest::rtGlobalTemplate(f)->cursorPosition(), 7);
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    // Both captions go in at the kept caret: "[$Date]" + "$Map" + "$Type" + "$Teams".
    clickVariable(f, "$Map");
    clickVariable(f, "$Type");
    QCOMPARE(TFormSettingsTest::rtGlobalTemplate(f)->text(), QStringLiteral("[$Date]$Map$Type$Teams"));

    // Backwards into the name template likewise keeps its caret.
    TFormSettingsTest::rtPlayerTemplate(f)->setCursorPosition(5);
    QTest::mouseClick(TFormSettingsTest::rtPlayerSeperator(f), Qt::LeftButton);
    // Backtab from the player separator lands on the player template, which again keeps its caret
    // at 5.
    QTest::keyClick(TFormSettingsTest::rtPlayerSeperator(f), Qt::Key_Backtab);
    QVERIFY(TFormSettingsTest::rtPlayerTemplate(f)->hasFocus());
    QVERIFY(!TFormSettingsTest::rtPlayerTemplate(f)->hasSelectedText());
    QCOMPARE(TFormSettingsTest::rtPlayerTemplate(f)->cursorPosition(), 5);
}

// A global variable button writes into the global template even while the date format edit has
// focus.
void SettingsFormTest::globalButtonTargetsGlobalTemplate() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    QTest::mouseClick(TFormSettingsTest::rtGlobalTemplate(f), Qt::LeftButton);
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    // Puts the caret at the end of "[$Date]$Teams", so "$Map" is expected after "$Teams".
    TFormSettingsTest::rtGlobalTemplate(f)->end(false);
    QTest::mouseClick(TFormSettingsTest::rtDateFormat(f), Qt::LeftButton);
    QVERIFY(TFormSettingsTest::rtDateFormat(f)->hasFocus());
    QCOMPARE(f.visibleVariablePage(), int(TFormSettings::kGlobalPage));
    clickVariable(f, "$Map");
    QCOMPARE(TFormSettingsTest::rtGlobalTemplate(f)->text(), QStringLiteral("[$Date]$Teams$Map"));
    // The date format edit stays unchanged, and focus moves to the global template.
    QCOMPARE(TFormSettingsTest::rtDateFormat(f)->text(), QStringLiteral("Y-M-D"));
    QVERIFY(TFormSettingsTest::rtGlobalTemplate(f)->hasFocus());
}

// The variable page shown depends on which control has focus, checked over a sequence of clicks.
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
        // Clicks at x = 5, halfway down, so the click lands inside the control itself, including
        // the radio button.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        QVERIFY2(w->hasFocus(), step.control);
        // The player and team separators show neither page (-1). The player template and the
        // actual separator show page 0. The global template, date format and Win First show page
        // 1.
        QCOMPARE(f.visibleVariablePage(), step.page);
        // The dialog is shown here, so isVisible reflects what the user actually sees.
        QCOMPARE(TFormSettingsTest::rtVariables(f)->widget(0)->isVisible(), step.page == 0);
        QCOMPARE(TFormSettingsTest::rtVariables(f)->widget(1)->isVisible(), step.page == 1);
    }
}

// The login edits follow the auth type combo box; switching it back to None disables them but
// keeps their text.
void SettingsFormTest::authTypeEnablesLogin() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    {
        TFormSettings f(s, gateway, nullptr);
        TFormSettingsTest::smtpUserId(f)->setText(QStringLiteral("ann"));
        TFormSettingsTest::smtpPassword(f)->setText(QStringLiteral("pw"));
        TFormSettingsTest::smtpAuthType(f)->setCurrentIndex(1);
        QVERIFY(TFormSettingsTest::smtpUserId(f)->isEnabled());
        QVERIFY(TFormSettingsTest::smtpPassword(f)->isEnabled());
        TFormSettingsTest::smtpAuthType(f)->setCurrentIndex(0);
        QVERIFY(!TFormSettingsTest::smtpUserId(f)->isEnabled());
        QVERIFY(!TFormSettingsTest::smtpPassword(f)->isEnabled());
        QCOMPARE(TFormSettingsTest::smtpUserId(f)->text(), QStringLiteral("ann"));
        QCOMPARE(TFormSettingsTest::smtpPassword(f)->text(), QStringLiteral("pw"));
    }
    // Only a stored "Login", exactly, opens with Login chosen.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"Login", "Login"}, {"login", "None"}, {"None", "None"}, {"", "None"}};
    // The match is exact and case-sensitive: "login" and an empty value both open on "None". The
    // user id is always loaded into the edit, whether or not the edit is enabled.
    for (const auto& c : cases) {
        s.smtpAuthType = QString::fromLatin1(c.stored);
        s.smtpUserId = QStringLiteral("bob");
        TFormSettings f(s, gateway, nullptr);
        QCOMPARE(TFormSettingsTest::smtpAuthType(f)->currentText(), QString::fromLatin1(c.shown));
        // Compares the C strings by content through QByteArray rather than by pointer.
        const bool login = QByteArray(c.shown) == "Login";
        QCOMPARE(TFormSettingsTest::smtpUserId(f)->isEnabled(), login);
        QCOMPARE(TFormSettingsTest::smtpPassword(f)->isEnabled(), login);
        QCOMPARE(TFormSettingsTest::smtpUserId(f)->text(), QStringLiteral("bob"));
    }
}

// Each row names one way of closing without OK: 0 the Cancel button, 1 the Escape key, 2 the
// window's close box.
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
    // Non-default values are written first, so "unchanged" can be told apart from "reset to
    // defaults". Run at start-up is "0", so no start-up entry exists beforehand.
    s.playerTemplate = QStringLiteral("$Name");
    s.smtpPassword = QStringLiteral("secret");
    s.genRunOnStartup = QStringLiteral("0");
    gateway = QStringLiteral("Azeroth");
    settings::writeStore(s, gateway);
    const Settings before = s;
    const QMap<QString, QVariant> storedBefore = storedValues();
    // Guards against comparing two empty maps, which would prove nothing.
    QVERIFY(!storedBefore.isEmpty());

    {
        TFormSettings f(s, gateway, nullptr);
        QVERIFY(showAndActivate(f));
        // Run at start-up is turned on, so a close that wrongly applied the edits would create the
        // start-up entry checked below.
        editEverything(f, true, m_env.configHome());
        // Escape is sent to the focused template, from which it must reach the dialog.
        TFormSettingsTest::rtPlayerTemplate(f)->setFocus();
        switch (how) {
        case 0:
            QTest::mouseClick(TFormSettingsTest::CancelButton(f), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(TFormSettingsTest::rtPlayerTemplate(f), Qt::Key_Escape);
            break;
        default:
            // close() returns true only when the close event was accepted.
            QVERIFY(f.close());
            break;
        }
        QVERIFY(!f.isVisible());
        // All three ways must end the dialog as Rejected.
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }
    QCOMPARE(fields(s), fields(before));
    QCOMPARE(gateway, QStringLiteral("Azeroth"));
    // Stored values are compared with window placement keys excluded, because closing may write
    // the placement.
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
    // Writing the defaults, whose run-at-start-up value is on, creates a start-up entry. OK with
    // the box unchecked must then remove it.
    if (!runOnStartup) {
        // An entry from an earlier OK is removed.
        settings::writeStore(s, gateway);
        QVERIFY(QFile::exists(m_env.autostartEntry()));
    }
    // The config home is an existing folder, used as the replay folder typed into the combo box.
    const QString folder = m_env.configHome();

    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));
    editEverything(f, runOnStartup, folder);
    QTest::mouseClick(TFormSettingsTest::OkButton(f), Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));

    Settings expected;
    expected.playerTemplate = QStringLiteral("$Name[$Color]");
    expected.playerSeperator = QStringLiteral("+");
    expected.teamSeperator = QStringLiteral(" - ");
    expected.actualSeperator = QStringLiteral("/");
    expected.globalTemplate = QStringLiteral("$Map $Teams");
    // Loss First is stored as "LF"; Win First is stored as "WF".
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
    // The multi-line edits' "\n" line breaks come back as "\r\n".
    expected.smtpBody = QStringLiteral("Hello\r\nSee the attached replay");
    expected.smtpRecipients = QStringLiteral("a@example.org,\r\nb@example.org");
    expected.genRunOnStartup = runOnStartup ? QStringLiteral("1") : QStringLiteral("0");
    expected.genReplayFolder = folder;
    expected.genLadderHost = QStringLiteral("eu.example.net");
    expected.genGameCommand = QStringLiteral("wine /games/war3.exe");
    // The opposite of run at start-up, matching editEverything, so both rows cover both states.
    expected.genSaveAllAccounts = runOnStartup ? QStringLiteral("0") : QStringLiteral("1");
    QCOMPARE(fields(s), fields(expected));

    // The store holds the same, with the gateway.
    Settings reloaded;
    QString reloadedGateway;
    settings::readStore(reloaded, reloadedGateway);
    QCOMPARE(fields(reloaded), fields(expected));
    QCOMPARE(reloadedGateway, QStringLiteral("Northrend"));
    // Checks the raw stored key as well as the value read back through readStore.
    QCOMPARE(store().value(QStringLiteral("teamOrder")).toString(), QStringLiteral("LF"));

    // The start-up entry exists exactly when the box was checked at OK.
    QCOMPARE(QFile::exists(m_env.autostartEntry()), runOnStartup);
    if (runOnStartup) {
        QFile entry(m_env.autostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        bool execFound = false;
        // Scans the entry line by line; every Exec= line must end with " --minimized", and at
        // least one must exist.
        for (const QByteArray& line : entry.readAll().split('\n'))
            if (line.startsWith("Exec=")) {
                execFound = true;
                QVERIFY2(line.trimmed().endsWith(" --minimized"), line.constData());
            }
        QVERIFY(execFound);
    }
}

// OK stores texts without checking them: empty templates, a non-numeric port and empty recipients
// all go through. OkButtonClick is called directly, without showing the dialog.
void SettingsFormTest::okTakesTextsUnchecked() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    TFormSettingsTest::rtPlayerTemplate(f)->clear();
    TFormSettingsTest::rtGlobalTemplate(f)->clear();
    TFormSettingsTest::smtpPort(f)->setText(QStringLiteral("abc"));
    TFormSettingsTest::smtpRecipients(f)->clear();
    TFormSettingsTest::smtpUserId(f)->setText(QStringLiteral("ann"));
    TFormSettingsTest::smtpPassword(f)->setText(QStringLiteral("pw"));
    QCOMPARE(TFormSettingsTest::smtpAuthType(f)->currentText(), QStringLiteral("None"));
    f.OkButtonClick();
    QCOMPARE(f.result(), int(QDialog::Accepted));

    QCOMPARE(s.playerTemplate, QString());
    QCOMPARE(s.globalTemplate, QString());
    QCOMPARE(s.smtpPort, QStringLiteral("abc"));
    QCOMPARE(s.smtpRecipients, QString());
    // The login fields are stored even though the type is "None" and the edits are disabled.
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
    TFormSettingsTest::rtGlobalTemplate(f)->setText(QStringLiteral("$Teams"));

    // Clicking OK opens a modal message box, and the click does not return until that box closes.
    // A 20 ms timer runs inside the box's event loop, records its text and accepts it.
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
    QTest::mouseClick(TFormSettingsTest::OkButton(f), Qt::LeftButton);
    answer.stop();

    QVERIFY(warning.contains(QLatin1String("could not be saved")));
    // The dialog is still accepted after the warning.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // The new values still apply for this run.
    QCOMPARE(s.globalTemplate, QStringLiteral("$Teams"));
}

// Closing the dialog saves its position under the FormSettings group, and a new dialog starts at
// that position with its fixed size.
void SettingsFormTest::placementIsKept() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    QPoint shownAt;
    {
        TFormSettings f(s, gateway, nullptr);
        QVERIFY(showAndActivate(f));
        f.move(123, 77);
        // Waits until the window system has actually applied the move before recording the
        // position.
        QTRY_COMPARE(f.pos(), QPoint(123, 77));
        shownAt = f.pos();
        f.reject();
    }
    QVERIFY(store().childGroups().contains(QStringLiteral("FormSettings")));
    TFormSettings again(s, gateway, nullptr);
    // The second dialog is never shown, so its position comes only from the store.
    QCOMPARE(again.pos(), shownAt);
    QCOMPARE(again.size(), QSize(650, 584));
}

// Repeating the cycle shows any drift between the position saved and the position restored.
void SettingsFormTest::reopeningOpensWhereItWas() {
    // Opened from the main window and closed again, five times: it opens where it was each time.
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    QWidget main;
    main.setObjectName(QStringLiteral("FormMain"));
    main.show();
    QPoint firstFrame;
    for (int opening = 0; opening < 5; ++opening) {
        QPoint frame;
        {
            // The fourth argument parents the dialog on the main window.
            TFormSettings f(s, gateway, nullptr, &main);
            // A zero-delay timer runs once exec() has started its loop. It records the frame
            // position, moves the dialog the first time only, then presses Cancel so that exec()
            // returns.
            QTimer::singleShot(0, &f, [&] {
                // Waits until the frame geometry differs from the client geometry, so the frame's
                // top-left is measured with the frame in place.
                QTRY_VERIFY(f.frameGeometry() != f.geometry()); // shown with its frame
                frame = f.frameGeometry().topLeft();
                if (opening == 0) {
                    f.move(140, 90); // put there by the user the first time
                    QTRY_COMPARE(f.pos(), QPoint(140, 90));
                    frame = f.frameGeometry().topLeft();
                }
                TFormSettingsTest::CancelButton(f)->click();
            });
            f.exec();
        } // closed and destroyed, as the main window does
        if (opening == 0) {
            firstFrame = frame;
            QCOMPARE(firstFrame, QPoint(140, 90));
        }
        QCOMPARE(frame, firstFrame);
        // The stored Left and Top are the frame position 140, 90, and they stay the same after
        // every reopening.
        QCOMPARE(store().value(QStringLiteral("FormSettings/Left")).toInt(), 140);
        QCOMPARE(store().value(QStringLiteral("FormSettings/Top")).toInt(), 90);
    }
}

// Replay folders are found under the WINEPREFIX users tree, offered in the combo box and stored on
// OK; a folder typed by hand is also kept.
void SettingsFormTest::generalTabReplayFolder() {
    // Two replay folders of the later clients in the Wine prefix.
    const QString users =
        QString::fromLocal8Bit(qgetenv("WINEPREFIX")) + QStringLiteral("/drive_c/users/ann");
    const QString classic = users + QStringLiteral("/Documents/Warcraft III/Replay");
    const QString account = users + QStringLiteral("/Documents/Warcraft III/BattleNet/12345/Replays");
    // Creates two folders, and replayFolderCandidates must find exactly these two.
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
    for (int i = 0; i < TFormSettingsTest::genReplayFolder(f)->count(); ++i)
        offered << TFormSettingsTest::genReplayFolder(f)->itemText(i);
    // The combo box offers the candidates in the same order.
    QCOMPARE(offered, candidates);
    // Beside each folder, the prefix it was found in.
    const QString where = QStringLiteral("WINEPREFIX: ") + QString::fromLocal8Bit(qgetenv("WINEPREFIX"));
    // Column 1 of the combo box's model holds "WINEPREFIX: " followed by the prefix, for each row.
    for (int i = 0; i < TFormSettingsTest::genReplayFolder(f)->count(); ++i)
        QCOMPARE(TFormSettingsTest::genReplayFolder(f)->model()->index(i, 1).data().toString(), where);
    // An empty setting stays empty (the game's own replay folder), not the first folder offered.
    QCOMPARE(TFormSettingsTest::genReplayFolder(f)->currentText(), QString());
    // First-run defaults of the other two General tab fields.
    QCOMPARE(TFormSettingsTest::genLadderHost(f)->text(), QStringLiteral("classic.battle.net"));
    QCOMPARE(TFormSettingsTest::genGameCommand(f)->text(), QStringLiteral("wine war3.exe"));

    // Picks the second candidate, which OK must store and readStore must return.
    TFormSettingsTest::genReplayFolder(f)->setCurrentIndex(1);
    f.OkButtonClick();
    QCOMPARE(s.genReplayFolder, candidates.at(1));
    Settings reloaded;
    // Reads back into the existing gateway variable; only genReplayFolder is checked.
    settings::readStore(reloaded, gateway);
    QCOMPARE(reloaded.genReplayFolder, candidates.at(1));

    // A folder typed by hand is kept as typed and shown again next time.
    s.genReplayFolder = QStringLiteral("/srv/replays");
    TFormSettings again(s, gateway, nullptr);
    // A path that is not among the candidates still shows as the combo box's edit text.
    QCOMPARE(TFormSettingsTest::genReplayFolder(again)->currentText(), QStringLiteral("/srv/replays"));
}

// Return inserts a line break in the two multi-line mail edits, but in a single-line edit it
// presses the default OK button.
void SettingsFormTest::enterPressesOkExceptInMultiLineEdits() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    TFormSettings f(s, gateway, nullptr);
    QVERIFY(showAndActivate(f));

    // Index 1 is the "Email Forwarding" tab, which holds both multi-line edits.
    TFormSettingsTest::PageControl1(f)->setCurrentIndex(1);
    for (QPlainTextEdit* memo : {TFormSettingsTest::smtpBody(f), TFormSettingsTest::smtpRecipients(f)}) {
        memo->setFocus();
        QVERIFY(memo->hasFocus());
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("cd"));
        QVERIFY(f.isVisible());
        // The dialog is still open, and each edit holds two lines.
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab\ncd"));
    }
    // Nothing reaches Settings until OK.
    QCOMPARE(s.smtpBody, QString());

    TFormSettingsTest::smtpHost(f)->setFocus();
    QTest::keyClicks(TFormSettingsTest::smtpHost(f), QStringLiteral("mail.example.org"));
    // Return in the host edit accepts the dialog and stores all fields, including the two
    // multi-line texts with "\r\n".
    QTest::keyClick(TFormSettingsTest::smtpHost(f), Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(s.smtpHost, QStringLiteral("mail.example.org"));
    QCOMPARE(s.smtpBody, QStringLiteral("ab\r\ncd"));
    QCOMPARE(s.smtpRecipients, QStringLiteral("ab\r\ncd"));
}

// With no replay (nullptr), the preview uses the built-in example game. It follows template, order
// and separator edits at once, without touching Settings.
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

    // Loss first swaps the teams' order in the preview immediately.
    QTest::mouseClick(TFormSettingsTest::rtLossFirst(f), Qt::LeftButton);
    QCOMPARE(f.previewFileName(), QStringLiteral("[04-05-12]Alice(RN~NE) vs Bob(HU)"));

    // Typing into a template changes the preview at once.
    TFormSettingsTest::rtGlobalTemplate(f)->setFocus();
    TFormSettingsTest::rtGlobalTemplate(f)->end(false);
    // The lowercase "$map" is replaced by the map name too, as the expected text shows.
    QTest::keyClicks(TFormSettingsTest::rtGlobalTemplate(f), QStringLiteral(" on $map"));
    QCOMPARE(f.previewFileName(), QStringLiteral("[04-05-12]Alice(RN~NE) vs Bob(HU) on TwistedMeadows"));

    TFormSettingsTest::rtDateFormat(f)->setText(QStringLiteral("D.M.Y h-m-s"));
    TFormSettingsTest::rtGlobalTemplate(f)->setText(QStringLiteral("$Date $Version $Length $Type"));
    // "D.M.Y h-m-s" maps 2004-05-12 13:45:08 to "12.05.04 13-45-08".
    QCOMPARE(f.previewFileName(), QStringLiteral("12.05.04 13-45-08 1.26 0h15m42s W3XP"));

    TFormSettingsTest::rtGlobalTemplate(f)->setText(QStringLiteral("$Teams"));
    TFormSettingsTest::rtPlayerTemplate(f)->setText(
        QStringLiteral("$Name:$Color:$Actions:$APMs:$RaceLong$ASeperator$ARaceLong"));
    TFormSettingsTest::rtActualSeperator(f)->setText(QStringLiteral("="));
    TFormSettingsTest::rtTeamSeperator(f)->setText(QStringLiteral(" & "));
    // Loss first still holds, so Alice comes first. Her "random=nightelf" joins the long race, the
    // "=" separator and the actual race. For Bob, who was not random, the separator and actual
    // race stay empty.
    QCOMPARE(f.previewFileName(),
             QStringLiteral("Alice:blue:1500:95.54:random=nightelf & Bob:red:1800:114.65:human"));

    // Replay texts are shown as they are, never as markup.
    QCOMPARE(TFormSettingsTest::rtPreviewFileName(f)->textFormat(), Qt::PlainText);
    // The preview changes nothing in Settings.
    QCOMPARE(s.globalTemplate, QStringLiteral("[$Date]$Teams"));
    // The Loss First click and the template edits above leave teamOrder and globalTemplate in
    // Settings untouched.
    QCOMPARE(s.teamOrder, QStringLiteral("WF"));
}

void SettingsFormTest::previewOfSelectedReplay() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    // Short templates, so the expected preview shows the replay's map, type and names directly.
    s.playerTemplate = QStringLiteral("$Name");
    s.globalTemplate = QStringLiteral("$Map|$Type|$Teams");

    // Builds the bytes of a one-versus-one replay from the fixtures and parses them with Wc3Info.
    const fixtures::Bytes bytes = fixtures::buildReplay(fixtures::oneVersusOne());
    Wc3Info replay(bytes.data(), bytes.size());
    QVERIFY(replay.valid);
    {
        // Given a valid replay, the preview shows its data and its "custom" category instead of
        // the example game.
        TFormSettings f(s, gateway, &replay);
        QCOMPARE(f.previewFileName(), QStringLiteral("EchoIsles|W3XP|Bob vs Alice"));
        QCOMPARE(f.previewCategory(), QStringLiteral("custom"));
        QCOMPARE(f.previewMatchup(), QStringLiteral("1v1"));
        TFormSettingsTest::rtPlayerTemplate(f)->end(false);
        // Appending "!" to the player template changes both names in the preview.
        QTest::keyClicks(TFormSettingsTest::rtPlayerTemplate(f), QStringLiteral("!"));
        QCOMPARE(f.previewFileName(), QStringLiteral("EchoIsles|W3XP|Bob! vs Alice!"));
    }

    // A replay that did not read gives way to the example game.
    const fixtures::Bytes broken(bytes.begin(), bytes.begin() + 16);
    Wc3Info refused(broken.data(), broken.size());
    QVERIFY(!refused.valid);
    // The invalid replay is ignored: the same templates are applied to the example game, with its
    // map and "bnet" category.
    TFormSettings f(s, gateway, &refused);
    QCOMPARE(f.previewFileName(), QStringLiteral("TwistedMeadows|W3XP|Bob vs Alice"));
    QCOMPARE(f.previewCategory(), QStringLiteral("bnet"));
}

int main(int argc, char** argv) {
    // Defaults to the offscreen platform, so the tests run without a display unless a platform is
    // already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment is built before the application. If it is not valid, main exits with 2
    // before any test runs.
    DialogTestEnv env;
    QApplication app(argc, argv);
    if (!env.isValid())
        return 2;
    SettingsFormTest test(env);
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsFormTest.moc"
