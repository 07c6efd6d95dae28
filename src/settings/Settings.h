// The program's settings: every value is text, named exactly like the value that stores it.
#pragma once

#include <QString>

struct Settings {
    // Rename templates.
    QString playerTemplate;
    QString playerSeperator;
    QString teamSeperator;
    QString actualSeperator;
    QString globalTemplate;
    QString teamOrder;
    QString dateFormat;
    // Mail forwarding.
    QString smtpEnabled;
    QString smtpHost;
    QString smtpPort;
    QString smtpAuthType;
    QString smtpUserId;
    QString smtpPassword;
    QString smtpFromName;
    QString smtpFromAddress;
    QString smtpBody;
    QString smtpRecipients;
    // General.
    QString genRunOnStartup;
    // Added for this platform: the replay folder when it is not the install folder's "replay",
    // the host of the ladder pages, and the command that starts the game.
    QString genReplayFolder;
    QString genLadderHost;
    QString genGameCommand;
    // "1" when LastReplay.w3g is also saved in every other replay folder of the later clients
    // (every account's), each into its own folder's tree; "0" (the default) for the chosen one only.
    QString genSaveAllAccounts;
    // Further folders of the replay library, beside the replay folder: one per line (default: none).
    QString genLibraryFolders;
};
