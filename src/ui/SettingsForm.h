// The settings dialog: the rename templates with their variable buttons and a live name preview, the
// mail forwarding account, and the general options.
//
// The dialog edits the main window's Settings record: it copies the record into its controls when it
// is built (FormCreate), and only OK copies them back and saves them with the gateway. Cancel, Escape
// and the close box change nothing.
#pragma once

#include "Settings.h"

#include <QDialog>
#include <QLineEdit>
#include <QString>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QListWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TAZLocationStore;
class Wc3Info;

// A template edit: it keeps its caret and selection when it gets the focus, instead of selecting all
// of its text as a line edit does when tabbed into, so repeated variable buttons insert in sequence.
class TemplateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TemplateEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    // settings belongs to the main window; the dialog writes it only at OK, and saves it there with
    // gateway (the current gateway, which the dialog does not change). selectedReplay (may be null)
    // is the replay the name preview is computed for; without one the preview uses a built-in
    // example game of two players.
    TFormSettings(Settings& settings, const QString& gateway, const Wc3Info* selectedReplay,
                  QWidget* parent = nullptr);
    ~TFormSettings() override;

    // The variable pages.
    static constexpr int kPlayerPage = 0;
    static constexpr int kGlobalPage = 1;
    // The page of the variable panel that shows, or -1 when the panel is hidden.
    int visibleVariablePage() const;

    // The name the preview shows for the current text of the templates.
    QString previewCategory() const;
    QString previewMatchup() const;
    QString previewFileName() const;

public Q_SLOTS:
    void FormCreate();
    void PlayerNameChange(QAbstractButton* button);
    void GlobalChange(QAbstractButton* button);
    void rtPlayerTemplateEnter();
    void rtGlobalTemplateEnter();
    void rtPlayerSeperatorEnter();
    void smtpAuthTypeChange();
    void OkButtonClick();
    void CancelButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRenameTab();
    QWidget* buildPlayerPage();
    QWidget* buildGlobalPage();
    QWidget* buildMailTab();
    QWidget* buildGeneralTab();
    void showVariablePage(int page);
    void updatePreview();
    void browseReplayFolder();
    QLayout* buildLibraryFolders();
    void addLibraryFolder();

    Settings& m_settings;
    const QString m_gateway;
    const Wc3Info* m_previewReplay = nullptr;
    struct ExampleReplay;
    std::unique_ptr<ExampleReplay> m_example;
    TAZLocationStore* AZLocationStore1 = nullptr;

    // The controls, each with its objectName equal to its member name; tests reach them through
    // TFormSettingsTest.
    friend struct TFormSettingsTest;
    QTabWidget* PageControl1 = nullptr;
    // Tab "Rename Template".
    TemplateEdit* rtPlayerTemplate = nullptr;
    QLineEdit* rtPlayerSeperator = nullptr;
    QLineEdit* rtTeamSeperator = nullptr;
    TemplateEdit* rtGlobalTemplate = nullptr;
    QGroupBox* rtTeamOrder = nullptr;
    QCheckBox* rtWinFirst = nullptr;
    QCheckBox* rtLossFirst = nullptr;
    QButtonGroup* rtTeamOrderGroup = nullptr;
    QStackedWidget* rtVariables = nullptr;
    QLineEdit* rtActualSeperator = nullptr;
    QLineEdit* rtDateFormat = nullptr;
    QGroupBox* rtPreview = nullptr;
    QLabel* rtPreviewFileName = nullptr;
    QLabel* rtPreviewCategory = nullptr;
    QLabel* rtPreviewMatchup = nullptr;
    // Tab "Email Forwarding".
    QCheckBox* smtpEnabled = nullptr;
    QLineEdit* smtpHost = nullptr;
    QLineEdit* smtpPort = nullptr;
    QComboBox* smtpAuthType = nullptr;
    QLineEdit* smtpUserId = nullptr;
    QLineEdit* smtpPassword = nullptr;
    QLineEdit* smtpFromName = nullptr;
    QLineEdit* smtpFromAddress = nullptr;
    QPlainTextEdit* smtpBody = nullptr;
    QPlainTextEdit* smtpRecipients = nullptr;
    // Tab "General".
    QCheckBox* genRunOnStartup = nullptr;
    QComboBox* genReplayFolder = nullptr;
    QPushButton* genReplayFolderBrowse = nullptr;
    QCheckBox* genSaveAllAccounts = nullptr;
    QLineEdit* genLadderHost = nullptr;
    QLineEdit* genGameCommand = nullptr;
    // Further folders of the replay library (genLibraryFolders), with Add and Remove.
    QListWidget* genLibraryFolders = nullptr;
    QPushButton* genLibraryFolderAdd = nullptr;
    QPushButton* genLibraryFolderRemove = nullptr;
    // The bar along the bottom.
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
