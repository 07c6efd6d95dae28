/*
 * Builds the settings dialog with its rename-template, email and general tabs, and moves values
 * between it and a Settings object. The constructor picks the replay for the live preview (the
 * selected valid replay or a built-in example game), builds the tabs, loads the controls with
 * FormCreate and then wires the preview. The widgets are the only working copy: m_settings changes
 * only in OkButtonClick, which also writes the store through settings::writeStore. An event filter
 * on the template and separator edits switches the variable panel, whose buttons insert their
 * captions into a template. updatePreview renders the name from a copy of the settings with the
 * edited values.
 */
#include "SettingsForm.h"

#include "Naming.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"
#include "Wc3Info.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>
#include <cstdint>

namespace {

// The dialog's fixed size, applied with setFixedSize once the layout is built; the remaining
// constants are fixed pixel widths of edits and buttons.
constexpr int kClientWidth = 650;
constexpr int kClientHeight = 584;
constexpr int kTemplateWidth = 475;
// Also used for the date format edit; the separator beside "$ASeperator" uses the narrower
// kActualSeperatorWidth.
constexpr int kSeperatorWidth = 88;
constexpr int kActualSeperatorWidth = 44;
constexpr int kPortWidth = 49;
constexpr int kVariableButtonWidth = 96;

// caption is both the text a click inserts into the template and the stem of the button's object
// name, hint is the button's tooltip, and label is the text in the column beside it.
struct Variable {
    const char* caption;
    const char* hint;
    const char* label;
};

// The player variables, in the order of their buttons. The last one, "$ASeperator", has the edit of
// the separator it stands for beside its label.
constexpr std::array<Variable, 10> kPlayerVariables{{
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
}};

// The global variables. The first one, "$Date", has the date format edit before its label.
constexpr std::array<Variable, 6> kGlobalVariables{{
    {"$Date", "Replay Date", "Y : year, M : Month, D : Day, h : Hour, m : Minute, s : Second"},
    {"$Teams", "Teams", "Teams"},
    {"$Map", "Map Name", "Map Name"},
    {"$Version", "Replay Version", "Replay Version (1xx)"},
    {"$Length", "Replay Length", "Replay Length"},
    {"$Type", "Game Type (WAR3 / W3XP)", "Game Type (WAR3 / W3XP)"},
}};

// Shows a star for every character of a password edit.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Replaces the style's default mask character, so password echo shows '*'.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The multi-line settings hold their lines joined by CR LF; the edits work with LF.
QString linesForEdit(const QString& stored) {
    QString text = stored;
    // For example, a stored "a\r\nb" becomes "a\nb"; a lone "\r" is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString linesForSetting(const QString& edited) {
    QString text = edited;
    // The reverse of linesForEdit: "a\nb" is stored as "a\r\nb".
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

template <class W> W* named(W* widget, const char* name) {
    // Returns the same pointer, so a widget can be created, named and assigned in one expression.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a '<' in a label's text is shown as typed and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label for replay-derived text: plain text, selectable, and never widening the dialog.
QLabel* valueLabel(const char* name) {
    QLabel* label = named(plainLabel(QString()), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// The example game the preview uses when no replay is selected: a ladder game of two players on
// 2004-05-12 at 13:45:08, in which Bob (human, red) beat Alice (blue), who picked random and played
// night elf; 15 minutes 42 seconds, 1800 and 1500 actions.
struct TFormSettings::ExampleReplay {
    // Players and slots of info point into these records, and gameType and settingsBytes are
    // pointed to as well. Members are destroyed in reverse order, so info, declared last, goes
    // before the data it points to.
    SlotRecord records[2] = {
        {1, 100, 2, 0, 0, 0, 0x41, 1, 100},
        {2, 100, 2, 0, 1, 1, 0x24, 1, 100},
    };
    uint8_t gameType[4] = {0x01, 0x00, 0x00, 0x00};
    uint8_t settingsBytes[16] = {};
    std::unique_ptr<Wc3Info> info;

    ExampleReplay() {
        static const uint8_t kNothing[1] = {0};
        // Built over a zero-length buffer; the fields are then set one by one. kNothing is static,
        // so the pointer passed stays valid for the whole run.
        info = std::make_unique<Wc3Info>(kNothing, 0);
        Wc3Info& w = *info;
        w.versionNumber = 26;
        w.buildNumber = 6059;
        // 15 min 42 s is 942 s, or 942000 ms; game time and active time are set to the same
        // length.
        w.replayLength = (15 * 60 + 42) * 1000;
        w.gameTime = w.replayLength;
        w.activeTime = w.replayLength;
        const char* names[2] = {"Bob", "Alice"};
        const int actionCounts[2] = {1800, 1500};
        for (int i = 0; i < 2; ++i) {
            PlayerRecord& p = w.players[i];
            p.recordId = i == 0 ? 0 : 0x16;
            // Player ids 1 and 2 are Bob and Alice, matching winnerId 1 and loserId 2 below.
            p.playerId = static_cast<uint8_t>(i + 1);
            p.name = names[i];
            p.slot = &records[i];
            p.actions.reserve(actionCounts[i]);
            // Actions come every 500 ms: Bob's 1800 end at 899500 ms and Alice's 1500 at 749500
            // ms, both inside the 942000 ms length.
            for (int a = 0; a < actionCounts[i]; ++a)
                p.actions.push_back({static_cast<uint32_t>(a) * 500u, 0x12});
            w.slots[i].record = &records[i];
            w.slots[i].player = &p;
        }
        w.slotCount = 2;
        w.lobbySize = 12;
        w.winnerId = 1;
        w.loserId = 2;
        w.gameName = "Example Game";
        w.settings = settingsBytes;
        static const char kMapPath[] = "Maps\\FrozenThrone\\(4)TwistedMeadows.w3x";
        // Checked at compile time: the path, including its terminator, must fit mapPath, and the
        // copy below includes the terminator.
        static_assert(sizeof(kMapPath) <= sizeof(w.mapPath));
        std::copy(std::begin(kMapPath), std::end(kMapPath), w.mapPath);
        w.gameType = gameType;
        w.playerCount = 2;
        w.firstTeamSize = 1;
        // DOS packed local time: date (years since 1980, month, day) << 16 | time (h, m, s / 2).
        const uint32_t date = ((2004u - 1980u) << 9) | (5u << 5) | 12u;
        // (13 << 11) | (45 << 5) | 4 = 26624 + 1440 + 4 = 28068; seconds are stored halved, so 8 s
        // is stored as 4.
        const uint32_t time = (13u << 11) | (45u << 5) | (8u / 2u);
        // The date fills the high 16 bits and the time the low 16: (12460 << 16) | 28068.
        w.fileTime = (date << 16) | time;
        // Five bytes: the four letters and the terminating zero.
        std::copy_n("W3XP", 5, w.identifier);
        w.complete = true;
        w.valid = true;
    }
};

void TemplateEdit::focusInEvent(QFocusEvent* event) {
    // A line edit selects all of its text when it is tabbed into; a template edit keeps the caret
    // where the user left it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        // QLineEdit does not select all for OtherFocusReason, so a substitute event with that
        // reason keeps the caret; mouse focus and other reasons pass through unchanged.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        return;
    }
    QLineEdit::focusInEvent(event);
}

TFormSettings::TFormSettings(Settings& settings, const QString& gateway, const Wc3Info* selectedReplay,
                             QWidget* parent)
    : QDialog(parent), m_settings(settings), m_gateway(gateway) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Rename Template"));

    // Must run before the tabs are built, because buildRenameTab titles the preview by whether
    // m_example is set. A null or invalid selection falls back to the example game.
    if (selectedReplay != nullptr && selectedReplay->valid) {
        m_previewReplay = selectedReplay;
    } else {
        m_example = std::make_unique<ExampleReplay>();
        m_previewReplay = m_example->info.get();
    }

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // Tab indexes: 0 rename, 1 email, 2 general; index 0 is opened first.
    PageControl1->addTab(buildRenameTab(), QStringLiteral("Rename Template"));
    PageControl1->addTab(buildMailTab(), QStringLiteral("Email Forwarding"));
    PageControl1->addTab(buildGeneralTab(), QStringLiteral("General"));
    PageControl1->setCurrentIndex(0);

    OkButton = named(new QPushButton(QStringLiteral("OK"), this), "OkButton");
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    // As the default button, OK takes Enter pressed in a line edit and saves.
    OkButton->setDefault(true);
    OkButton->setAutoDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TFormSettings::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TFormSettings::CancelButtonClick);

    auto* buttonBar = new QHBoxLayout;
    buttonBar->addStretch(1);
    buttonBar->addWidget(OkButton);
    buttonBar->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttonBar);

    // Tab order of the first tab: the templates and separators, then the team order.
    setTabOrder(rtPlayerTemplate, rtPlayerSeperator);
    setTabOrder(rtPlayerSeperator, rtTeamSeperator);
    setTabOrder(rtTeamSeperator, rtGlobalTemplate);
    setTabOrder(rtGlobalTemplate, rtWinFirst);
    setTabOrder(rtWinFirst, rtLossFirst);

    // The filter switches the variable panel when one of these gets focus; rtActualSeperator and
    // rtDateFormat are not watched, so focusing them leaves their page showing.
    for (QWidget* edit : {static_cast<QWidget*>(rtPlayerTemplate), static_cast<QWidget*>(rtGlobalTemplate),
                          static_cast<QWidget*>(rtPlayerSeperator), static_cast<QWidget*>(rtTeamSeperator)})
        edit->installEventFilter(this);

    setFixedSize(kClientWidth, kClientHeight);

    // Runs before the textChanged connections below, so loading the values does not rebuild the
    // preview per field; one explicit call fills it afterwards.
    FormCreate();

    // The preview follows every control that the name depends on.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(rtPlayerTemplate), rtPlayerSeperator, rtTeamSeperator,
                            static_cast<QLineEdit*>(rtGlobalTemplate), rtActualSeperator, rtDateFormat})
        connect(edit, &QLineEdit::textChanged, this, &TFormSettings::updatePreview);
    // rtLossFirst needs no connection: the group is exclusive, so checking Loss First unchecks Win
    // First, which emits toggled.
    connect(rtWinFirst, &QCheckBox::toggled, this, &TFormSettings::updatePreview);
    updatePreview();

    // OtherFocusReason, so the TemplateEdit does not select its text.
    rtPlayerTemplate->setFocus(Qt::OtherFocusReason);
    // Called directly, so the player page shows from the start whether or not the focus event
    // above reached the filter before the dialog was shown.
    showVariablePage(kPlayerPage);

    AZLocationStore1 = new TAZLocationStore(this);
    AZLocationStore1->setCompanyName(QStringLiteral("Marvek"));
}

TFormSettings::~TFormSettings() = default;

QWidget* TFormSettings::buildRenameTab() {
    auto* page = new QWidget;

    // The two templates are TemplateEdits, which keep the caret on Tab; the separators are plain
    // QLineEdits.
    rtPlayerTemplate = named(new TemplateEdit, "rtPlayerTemplate");
    rtPlayerTemplate->setFixedWidth(kTemplateWidth);
    rtPlayerSeperator = named(new QLineEdit, "rtPlayerSeperator");
    rtPlayerSeperator->setFixedWidth(kSeperatorWidth);
    rtTeamSeperator = named(new QLineEdit, "rtTeamSeperator");
    rtTeamSeperator->setFixedWidth(kSeperatorWidth);
    rtGlobalTemplate = named(new TemplateEdit, "rtGlobalTemplate");
    rtGlobalTemplate->setFixedWidth(kTemplateWidth);

    rtTeamOrder = named(new QGroupBox(QStringLiteral("Team Order")), "rtTeamOrder");
    rtTeamOrder->setToolTip(QStringLiteral("Team Order. Only applies for 1v1"));
    rtWinFirst = named(new QCheckBox(QStringLiteral("Win First")), "rtWinFirst");
    rtLossFirst = named(new QCheckBox(QStringLiteral("Loss First")), "rtLossFirst");
    // Exclusive, so after FormCreate exactly one of the two order boxes is checked.
    rtTeamOrderGroup = named(new QButtonGroup(page), "rtTeamOrderGroup");
    rtTeamOrderGroup->setExclusive(true);
    rtTeamOrderGroup->addButton(rtWinFirst);
    rtTeamOrderGroup->addButton(rtLossFirst);
    auto* orderLayout = new QHBoxLayout(rtTeamOrder);
    orderLayout->setContentsMargins(8, 2, 8, 2);
    orderLayout->addWidget(rtWinFirst);
    orderLayout->addWidget(rtLossFirst);
    orderLayout->addStretch(1);

    auto* upper = new QGridLayout;
    upper->setVerticalSpacing(4);
    auto addRow = [upper](int row, const char* text, QWidget* field) {
        QLabel* label = plainLabel(QString::fromLatin1(text));
        // The buddy lets the label's mnemonic move focus to its field.
        label->setBuddy(field);
        upper->addWidget(label, row, 0);
        upper->addWidget(field, row, 1, Qt::AlignLeft);
    };
    addRow(0, "Name Template", rtPlayerTemplate);
    auto* seperators = new QHBoxLayout;
    seperators->addWidget(rtPlayerSeperator);
    seperators->addSpacing(16);
    QLabel* teamSeperatorLabel = plainLabel(QStringLiteral("Team Seperator"));
    teamSeperatorLabel->setBuddy(rtTeamSeperator);
    seperators->addWidget(teamSeperatorLabel);
    seperators->addWidget(rtTeamSeperator);
    seperators->addStretch(1);
    QLabel* playerSeperatorLabel = plainLabel(QStringLiteral("Player Seperator"));
    playerSeperatorLabel->setBuddy(rtPlayerSeperator);
    // The separator row is built by hand because it holds two edits with their labels.
    upper->addWidget(playerSeperatorLabel, 1, 0);
    upper->addLayout(seperators, 1, 1);
    addRow(2, "GlobalTemplate", rtGlobalTemplate);
    upper->addWidget(rtTeamOrder, 3, 1, Qt::AlignLeft);
    upper->setColumnStretch(1, 1);

    // The name the templates give, for the selected replay or the example game.
    rtPreview = named(new QGroupBox, "rtPreview");
    // m_example is already set or null here, because the constructor chooses the preview replay
    // before building the tabs.
    rtPreview->setTitle(m_example ? QStringLiteral("Preview (example game)")
                                  : QStringLiteral("Preview (selected replay)"));
    rtPreviewFileName = valueLabel("rtPreviewFileName");
    rtPreviewCategory = valueLabel("rtPreviewCategory");
    rtPreviewMatchup = valueLabel("rtPreviewMatchup");
    auto* preview = new QGridLayout(rtPreview);
    preview->setContentsMargins(8, 2, 8, 4);
    preview->setVerticalSpacing(2);
    preview->addWidget(plainLabel(QStringLiteral("File Name")), 0, 0);
    preview->addWidget(rtPreviewFileName, 0, 1, 1, 3);
    preview->addWidget(plainLabel(QStringLiteral("Category")), 1, 0);
    preview->addWidget(rtPreviewCategory, 1, 1);
    preview->addWidget(plainLabel(QStringLiteral("Matchup")), 1, 2);
    preview->addWidget(rtPreviewMatchup, 1, 3);
    preview->setColumnStretch(1, 1);
    preview->setColumnStretch(3, 1);

    // The variable panel: two pages without tabs, or none.
    rtVariables = named(new QStackedWidget, "rtVariables");
    // Added in this order, so the player page is index 0 and the global page index 1 of the stack.
    rtVariables->addWidget(buildPlayerPage());
    rtVariables->addWidget(buildGlobalPage());
    QSizePolicy keepSpace = rtVariables->sizePolicy();
    // Keeps the panel's space when it is hidden for the separator edits, so the rows above do not
    // move.
    keepSpace.setRetainSizeWhenHidden(true);
    rtVariables->setSizePolicy(keepSpace);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(upper);
    layout->addWidget(rtPreview);
    layout->addWidget(rtVariables, 1);
    return page;
}

QWidget* TFormSettings::buildPlayerPage() {
    auto* page = named(new QWidget, "rtPlayerVariables");
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(1);
    int row = 0;
    for (const Variable& v : kPlayerVariables) {
        const QString caption = QString::fromLatin1(v.caption);
        auto* button = new QPushButton(caption);
        // The '$' is dropped: "$APMs" becomes "rtPlayerAPMsButton".
        button->setObjectName(QStringLiteral("rtPlayer") + caption.mid(1) + QStringLiteral("Button"));
        button->setToolTip(QString::fromLatin1(v.hint));
        button->setFixedWidth(kVariableButtonWidth);
        // Skipped by Tab, and a click leaves the focus and selection where they are.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        // The button itself is captured so its caption is what gets inserted.
        connect(button, &QPushButton::clicked, this, [this, button] { PlayerNameChange(button); });
        grid->addWidget(button, row, 0);
        QLabel* label = plainLabel(QString::fromLatin1(v.label));
        // True only for the last entry, "$ASeperator", whose separator edit sits beside its label.
        if (row + 1 == static_cast<int>(kPlayerVariables.size())) {
            rtActualSeperator = named(new QLineEdit, "rtActualSeperator");
            rtActualSeperator->setFixedWidth(kActualSeperatorWidth);
            // Reached by click only, not Tab; since the filter does not watch it, clicking it
            // keeps the player page visible.
            rtActualSeperator->setFocusPolicy(Qt::ClickFocus);
            label->setBuddy(rtActualSeperator);
            auto* line = new QHBoxLayout;
            line->addWidget(label);
            line->addWidget(rtActualSeperator);
            line->addStretch(1);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(label, row, 1);
        }
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TFormSettings::buildGlobalPage() {
    auto* page = named(new QWidget, "rtGlobalVariables");
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(1);
    int row = 0;
    for (const Variable& v : kGlobalVariables) {
        const QString caption = QString::fromLatin1(v.caption);
        auto* button = new QPushButton(caption);
        button->setObjectName(QStringLiteral("rtGlobal") + caption.mid(1) + QStringLiteral("Button"));
        button->setToolTip(QString::fromLatin1(v.hint));
        button->setFixedWidth(kVariableButtonWidth);
        // Reachable by Tab; a click leaves the focus and selection where they are.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { GlobalChange(button); });
        grid->addWidget(button, row, 0);
        QLabel* label = plainLabel(QString::fromLatin1(v.label));
        // Row 0 is "$Date", whose format edit stands before the label.
        if (row == 0) {
            rtDateFormat = named(new QLineEdit, "rtDateFormat");
            rtDateFormat->setFixedWidth(kSeperatorWidth);
            auto* line = new QHBoxLayout;
            line->addWidget(rtDateFormat);
            line->addWidget(label);
            line->addStretch(1);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(label, row, 1);
        }
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TFormSettings::buildMailTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    // Stored as "1" or "0" by OkButtonClick.
    smtpEnabled = named(new QCheckBox(QStringLiteral("Email Forwarding Enabled")), "smtpEnabled");
    smtpEnabled->setToolTip(
        QStringLiteral("Check if you want to automatically forward replays when autosaved"));
    form->addRow(smtpEnabled);

    // Every row gets a tooltip, and a label with its field as buddy.
    auto addRow = [form](const char* label, QWidget* field, const char* hint) {
        field->setToolTip(QString::fromLatin1(hint));
        QLabel* text = plainLabel(QString::fromLatin1(label));
        text->setBuddy(field);
        form->addRow(text, field);
    };

    smtpHost = named(new QLineEdit, "smtpHost");
    addRow("SMTP Host", smtpHost, "The smtp server you use for sending mail");
    smtpPort = named(new QLineEdit, "smtpPort");
    smtpPort->setFixedWidth(kPortWidth);
    addRow("SMTP Port", smtpPort, "The smtp port");
    smtpAuthType = named(new QComboBox, "smtpAuthType");
    // Index 0 "None", 1 "Login": FormCreate and smtpAuthTypeChange rely on index 1 meaning Login,
    // and OkButtonClick saves the item's text.
    smtpAuthType->addItems({QStringLiteral("None"), QStringLiteral("Login")});
    smtpAuthType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addRow("SMTP Auth Type", smtpAuthType, "Your smtp server login type");
    connect(smtpAuthType, &QComboBox::currentIndexChanged, this, &TFormSettings::smtpAuthTypeChange);
    smtpUserId = named(new QLineEdit, "smtpUserId");
    addRow("UserName", smtpUserId, "The username you use for your smtp server (if login is required)");
    smtpPassword = named(new QLineEdit, "smtpPassword");
    auto* stars = new StarPasswordStyle;
    // Parented to the edit so it is destroyed with it, since QWidget::setStyle does not take
    // ownership of the style.
    stars->setParent(smtpPassword);
    smtpPassword->setStyle(stars);
    smtpPassword->setEchoMode(QLineEdit::Password);
    addRow("Password", smtpPassword, "The password you use for your smtp server (if login is required)");
    smtpFromName = named(new QLineEdit, "smtpFromName");
    addRow("From Name", smtpFromName, "The from name for the message you send (e.g. Marvek)");
    smtpFromAddress = named(new QLineEdit, "smtpFromAddress");
    addRow("From Address", smtpFromAddress, "The from email address (e.g. marvek@example.com)");
    smtpBody = named(new QPlainTextEdit, "smtpBody");
    // Tab moves to the next field instead of typing a tab character; the same holds for the
    // recipients edit.
    smtpBody->setTabChangesFocus(true);
    addRow("Body Text", smtpBody, "Body text for the message");
    smtpRecipients = named(new QPlainTextEdit, "smtpRecipients");
    smtpRecipients->setTabChangesFocus(true);
    addRow("Recipients", smtpRecipients,
           "The recipients of your emails. Each email address MUST be seperated by a comma (,).");
    return page;
}

QWidget* TFormSettings::buildGeneralTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    genRunOnStartup = named(new QCheckBox(QStringLiteral("Run On Windows Startup")), "genRunOnStartup");
    genRunOnStartup->setToolTip(QStringLiteral("Start KESTA in the notification area when you log in"));
    form->addRow(genRunOnStartup);

    const QString install = settings::InstallPath();
    // For example, an install path "C:/Games/WC3" gives "C:/Games/WC3/replay"; with no install
    // path a generic phrase is used.
    const QString defaultFolder =
        install.isEmpty() ? QStringLiteral("the game's replay folder") : install + QStringLiteral("/replay");
    genReplayFolder = named(new QComboBox, "genReplayFolder");
    genReplayFolder->setEditable(true);
    // Typed text stays as the edit's text and is never added to the list.
    genReplayFolder->setInsertPolicy(QComboBox::NoInsert);
    genReplayFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    genReplayFolder->lineEdit()->setPlaceholderText(defaultFolder);
    // The list shows each folder and, beside it, the Wine prefix it was found in.
    genReplayFolder->setModel(new QStandardItemModel(0, 2, genReplayFolder));
    auto* folderView = new QTreeView;
    folderView->setHeaderHidden(true);
    folderView->setRootIsDecorated(false);
    folderView->setAllColumnsShowFocus(true);
    // A tree view is used for the popup so both columns show, each sized to its contents.
    folderView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    genReplayFolder->setView(folderView);
    genReplayFolder->setToolTip(QStringLiteral("The folder whose replays are shown, saved and filed. "
                                               "Leave it empty for the \"replay\" folder of the game "
                                               "(%1). The list holds the replay folders found in your "
                                               "Wine prefixes (Wine, Lutris, Steam, Bottles, "
                                               "PlayOnLinux), each with its prefix.")
                                    .arg(defaultFolder));
    genReplayFolderBrowse = named(new QPushButton(QStringLiteral("Browse...")), "genReplayFolderBrowse");
    genReplayFolderBrowse->setAutoDefault(false);
    genReplayFolderBrowse->setToolTip(QStringLiteral("Choose the replay folder"));
    connect(genReplayFolderBrowse, &QPushButton::clicked, this, &TFormSettings::browseReplayFolder);
    auto* folderLine = new QHBoxLayout;
    folderLine->addWidget(genReplayFolder, 1);
    folderLine->addWidget(genReplayFolderBrowse);
    QLabel* folderLabel = plainLabel(QStringLiteral("Replay Folder"));
    folderLabel->setBuddy(genReplayFolder);
    form->addRow(folderLabel, folderLine);

    genSaveAllAccounts =
        named(new QCheckBox(QStringLiteral("Save replays of every account")), "genSaveAllAccounts");
    genSaveAllAccounts->setToolTip(
        QStringLiteral("Also save the replay each game writes in the replay folders "
                       "of your other accounts and Wine prefixes (the later "
                       "clients' Documents/Warcraft III/BattleNet/<account>/Replays), "
                       "each into its own folder"));
    form->addRow(genSaveAllAccounts);

    genLadderHost = named(new QLineEdit, "genLadderHost");
    genLadderHost->setToolTip(QStringLiteral("The host name of the Battle.net ladder pages"));
    QLabel* hostLabel = plainLabel(QStringLiteral("Ladder Host"));
    hostLabel->setBuddy(genLadderHost);
    form->addRow(hostLabel, genLadderHost);

    genGameCommand = named(new QLineEdit, "genGameCommand");
    genGameCommand->setToolTip(
        QStringLiteral("The command that starts the game; \"-loadfile\" and the "
                       "replay's path are added to it. With \"wine war3.exe\" the game "
                       "is the client found in the replay's Wine prefix"));
    QLabel* commandLabel = plainLabel(QStringLiteral("Game Command"));
    commandLabel->setBuddy(genGameCommand);
    form->addRow(commandLabel, genGameCommand);

    QLabel* libraryLabel = plainLabel(QStringLiteral("Further library folders"));
    form->addRow(libraryLabel, buildLibraryFolders());
    // Set after buildLibraryFolders, because that call creates genLibraryFolders.
    libraryLabel->setBuddy(genLibraryFolders);
    return page;
}

QLayout* TFormSettings::buildLibraryFolders() {
    genLibraryFolders = named(new QListWidget, "genLibraryFolders");
    genLibraryFolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    genLibraryFolders->setToolTip(QStringLiteral("Folders whose replays the library lists and searches "
                                                 "besides the replay folder, with their subfolders"));
    // Caps the list at five text lines.
    genLibraryFolders->setMaximumHeight(genLibraryFolders->fontMetrics().height() * 5);
    genLibraryFolderAdd = named(new QPushButton(QStringLiteral("Add...")), "genLibraryFolderAdd");
    genLibraryFolderAdd->setAutoDefault(false);
    genLibraryFolderRemove = named(new QPushButton(QStringLiteral("Remove")), "genLibraryFolderRemove");
    genLibraryFolderRemove->setAutoDefault(false);
    // Disabled until something is selected; the selection connection below keeps it in step.
    genLibraryFolderRemove->setEnabled(false);
    connect(genLibraryFolderAdd, &QPushButton::clicked, this, &TFormSettings::addLibraryFolder);
    connect(genLibraryFolderRemove, &QPushButton::clicked, this,
            [this] { qDeleteAll(genLibraryFolders->selectedItems()); });
    connect(genLibraryFolders, &QListWidget::itemSelectionChanged, this,
            [this] { genLibraryFolderRemove->setEnabled(!genLibraryFolders->selectedItems().isEmpty()); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(genLibraryFolderAdd);
    buttons->addWidget(genLibraryFolderRemove);
    buttons->addStretch(1);
    auto* line = new QHBoxLayout;
    line->addWidget(genLibraryFolders, 1);
    line->addLayout(buttons);
    return line;
}

void TFormSettings::addLibraryFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Further library folder"), QDir::homePath());
    // A cancelled dialog returns an empty string; a folder already listed with exactly this text
    // is not added again.
    if (!folder.isEmpty() && genLibraryFolders->findItems(folder, Qt::MatchExactly).isEmpty())
        genLibraryFolders->addItem(folder);
}

void TFormSettings::FormCreate() {
    const Settings& s = m_settings;
    rtPlayerTemplate->setText(s.playerTemplate);
    rtActualSeperator->setText(s.actualSeperator);
    rtPlayerSeperator->setText(s.playerSeperator);
    rtTeamSeperator->setText(s.teamSeperator);
    rtGlobalTemplate->setText(s.globalTemplate);
    // Any value other than "WF", including an empty one, checks Loss First.
    if (s.teamOrder == QLatin1String("WF"))
        rtWinFirst->setChecked(true);
    else
        rtLossFirst->setChecked(true);
    rtDateFormat->setText(s.dateFormat);
    smtpEnabled->setChecked(s.smtpEnabled == QLatin1String("1"));
    smtpHost->setText(s.smtpHost);
    smtpPort->setText(s.smtpPort);
    const bool login = s.smtpAuthType == QLatin1String("Login");
    {
        // Blocked so smtpAuthTypeChange does not run; the edits are enabled directly below, which
        // also covers the case where index 0 is set again and no signal would come.
        const QSignalBlocker quiet(smtpAuthType);
        smtpAuthType->setCurrentIndex(login ? 1 : 0);
    }
    smtpUserId->setEnabled(login);
    smtpPassword->setEnabled(login);
    smtpUserId->setText(s.smtpUserId);
    smtpPassword->setText(s.smtpPassword);
    smtpFromName->setText(s.smtpFromName);
    smtpFromAddress->setText(s.smtpFromAddress);
    smtpBody->setPlainText(linesForEdit(s.smtpBody));
    smtpRecipients->setPlainText(linesForEdit(s.smtpRecipients));
    genRunOnStartup->setChecked(s.genRunOnStartup == QLatin1String("1"));

    // Removes rows from an earlier call; the two-column model set in buildGeneralTab stays.
    genReplayFolder->clear();
    // Each folder found in the user's Wine prefixes, with the prefix it is in beside it.
    auto* folders = qobject_cast<QStandardItemModel*>(genReplayFolder->model());
    for (const settings::wine::ReplayFolderCandidate& found : settings::replayFolderChoices()) {
        // For example, source "Wine", no name and path "/home/u/.wine" give "Wine: /home/u/.wine";
        // with the name "Main" they give "Wine \"Main\": /home/u/.wine".
        const QString where = found.prefix.name.isEmpty()
                                  ? QStringLiteral("%1: %2").arg(found.prefix.source, found.prefix.path)
                                  : QStringLiteral("%1 \"%2\": %3")
                                        .arg(found.prefix.source, found.prefix.name, found.prefix.path);
        auto* folder = new QStandardItem(found.folder);
        folder->setToolTip(where);
        auto* prefix = new QStandardItem(where);
        prefix->setToolTip(where);
        folders->appendRow({folder, prefix});
    }
    // No row is preselected, so the edit shows the stored folder whether or not it is listed; an
    // empty value shows the placeholder.
    genReplayFolder->setCurrentIndex(-1);
    genReplayFolder->setEditText(s.genReplayFolder);
    genSaveAllAccounts->setChecked(s.genSaveAllAccounts == QLatin1String("1"));
    genLadderHost->setText(s.genLadderHost);
    genGameCommand->setText(s.genGameCommand);
    genLibraryFolders->clear();
    genLibraryFolders->addItems(settings::libraryFolders(s));
}

void TFormSettings::PlayerNameChange(QAbstractButton* button) {
    // QLineEdit::insert replaces any selection at the caret. Focus then returns with
    // OtherFocusReason, so typing continues in place.
    rtPlayerTemplate->insert(button->text());
    rtPlayerTemplate->setFocus(Qt::OtherFocusReason);
}

void TFormSettings::GlobalChange(QAbstractButton* button) {
    rtGlobalTemplate->insert(button->text());
    rtGlobalTemplate->setFocus(Qt::OtherFocusReason);
}

void TFormSettings::rtPlayerTemplateEnter() {
    showVariablePage(kPlayerPage);
}

void TFormSettings::rtGlobalTemplateEnter() {
    showVariablePage(kGlobalPage);
}

void TFormSettings::rtPlayerSeperatorEnter() {
    // Both separator edits hide the panel; its space is kept.
    showVariablePage(-1);
}

void TFormSettings::smtpAuthTypeChange() {
    const bool login = smtpAuthType->currentIndex() == 1;
    smtpUserId->setEnabled(login);
    smtpPassword->setEnabled(login);
}

void TFormSettings::OkButtonClick() {
    Settings& s = m_settings;
    // The values go straight into the caller's Settings, before any attempt to write the store.
    s.playerTemplate = rtPlayerTemplate->text();
    s.actualSeperator = rtActualSeperator->text();
    s.playerSeperator = rtPlayerSeperator->text();
    s.teamSeperator = rtTeamSeperator->text();
    s.globalTemplate = rtGlobalTemplate->text();
    s.dateFormat = rtDateFormat->text();
    s.smtpHost = smtpHost->text();
    s.smtpPort = smtpPort->text();
    s.smtpUserId = smtpUserId->text();
    s.smtpPassword = smtpPassword->text();
    s.smtpFromName = smtpFromName->text();
    s.smtpFromAddress = smtpFromAddress->text();
    s.smtpBody = linesForSetting(smtpBody->toPlainText());
    s.smtpRecipients = linesForSetting(smtpRecipients->toPlainText());
    // "WF" or "LF", the values FormCreate reads back.
    s.teamOrder = rtWinFirst->isChecked() ? QStringLiteral("WF") : QStringLiteral("LF");
    s.smtpEnabled = smtpEnabled->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.genRunOnStartup = genRunOnStartup->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // The text is "None" or "Login"; FormCreate compares it with "Login".
    s.smtpAuthType = smtpAuthType->currentText();
    // The edit's text as typed; empty stands for the game's replay folder.
    s.genReplayFolder = genReplayFolder->currentText();
    s.genSaveAllAccounts = genSaveAllAccounts->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.genLadderHost = genLadderHost->text();
    s.genGameCommand = genGameCommand->text();
    QStringList libraryFolders;
    for (int i = 0; i < genLibraryFolders->count(); ++i)
        libraryFolders << genLibraryFolders->item(i)->text();
    settings::setLibraryFolders(s, libraryFolders);
    // The new values apply from now on either way; a store that could not take them all is said,
    // so that nobody relies on settings that the next start would not find.
    QStringList notices; // a damaged password key that was replaced
    // writeStore fills notices, and they are shown one per line after any warning.
    if (!settings::writeStore(s, m_gateway, &notices))
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Some settings could not be saved. They apply "
                                            "until KESTA is closed."));
    if (!notices.isEmpty())
        QMessageBox::information(this, windowTitle(), notices.join(QLatin1Char('\n')));
    // The dialog closes as accepted even when saving failed.
    accept();
}

void TFormSettings::CancelButtonClick() {
    reject();
}

bool TFormSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == rtPlayerTemplate)
            rtPlayerTemplateEnter();
        else if (watched == rtGlobalTemplate)
            rtGlobalTemplateEnter();
        else if (watched == rtPlayerSeperator || watched == rtTeamSeperator)
            rtPlayerSeperatorEnter();
    }
    // The base result is returned, so the focus event still reaches the edit.
    return QDialog::eventFilter(watched, event);
}

void TFormSettings::showVariablePage(int page) {
    // A negative page hides the panel and keeps its current index for the next show.
    if (page < 0) {
        rtVariables->hide();
        return;
    }
    rtVariables->setCurrentIndex(page);
    rtVariables->show();
}

int TFormSettings::visibleVariablePage() const {
    // isVisibleTo(this) gives the answer relative to the dialog, so it works while the dialog is
    // hidden; the const_cast is there because the call takes a non-const pointer.
    if (!rtVariables->isVisibleTo(const_cast<TFormSettings*>(this)))
        return -1;
    return rtVariables->currentIndex();
}

QString TFormSettings::previewCategory() const {
    return rtPreviewCategory->text();
}

QString TFormSettings::previewMatchup() const {
    return rtPreviewMatchup->text();
}

QString TFormSettings::previewFileName() const {
    return rtPreviewFileName->text();
}

void TFormSettings::updatePreview() {
    // A copy, so the preview never changes m_settings; it takes the same name-related fields that
    // OkButtonClick saves.
    Settings s = m_settings;
    s.playerTemplate = rtPlayerTemplate->text();
    s.actualSeperator = rtActualSeperator->text();
    s.playerSeperator = rtPlayerSeperator->text();
    s.teamSeperator = rtTeamSeperator->text();
    s.globalTemplate = rtGlobalTemplate->text();
    s.teamOrder = rtWinFirst->isChecked() ? QStringLiteral("WF") : QStringLiteral("LF");
    s.dateFormat = rtDateFormat->text();
    // m_previewReplay is the caller's selected replay or the example game's info owned by
    // m_example.
    const FileNameResult name = BuildFileName(*m_previewReplay, s);
    rtPreviewFileName->setText(name.fileName);
    rtPreviewFileName->setToolTip(name.fileName);
    rtPreviewCategory->setText(name.category);
    rtPreviewMatchup->setText(name.matchup);
}

void TFormSettings::browseReplayFolder() {
    QString start = genReplayFolder->currentText();
    if (start.isEmpty())
        start = settings::replayFolder(m_settings);
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Replay Folder"), start);
    // Cancelling the folder dialog leaves the edit unchanged.
    if (!folder.isEmpty())
        genReplayFolder->setEditText(folder);
}
