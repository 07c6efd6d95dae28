// The windows' parts, for tests: each returns a reference to the member of the same name.
#pragma once

#include "ActionsForm.h"
#include "ChatForm.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"
#include "SettingsForm.h"

struct TFormActionsTest {
    static auto& ActionBasicView(TFormActions& w) { return w.ActionBasicView; }
    static auto& Splitter1(TFormActions& w) { return w.Splitter1; }
    static auto& Panel2(TFormActions& w) { return w.Panel2; }
    static auto& PaintBox1(TFormActions& w) { return w.PaintBox1; }
    static auto& Panel3(TFormActions& w) { return w.Panel3; }
    static auto& Label1(TFormActions& w) { return w.Label1; }
    static auto& ViewTabs(TFormActions& w) { return w.ViewTabs; }
    static auto& BuildView(TFormActions& w) { return w.BuildView; }
    static auto& AZLocationStore1(TFormActions& w) { return w.AZLocationStore1; }
};

struct TFormChatTest {
    static auto& ChatBox(TFormChat& w) { return w.ChatBox; }
    static auto& SearchEdit(TFormChat& w) { return w.SearchEdit; }
    static auto& FindPrevious(TFormChat& w) { return w.FindPrevious; }
    static auto& FindNext(TFormChat& w) { return w.FindNext; }
    static auto& MatchLabel(TFormChat& w) { return w.MatchLabel; }
    static auto& CopyAll(TFormChat& w) { return w.CopyAll; }
    static auto& AZLocationStore1(TFormChat& w) { return w.AZLocationStore1; }
};

struct TFormHerosTest {
    static auto& Panel1(TFormHeros& w) { return w.Panel1; }
    static auto& Panel2(TFormHeros& w) { return w.Panel2; }
    static auto& Panel3(TFormHeros& w) { return w.Panel3; }
    static auto& Image1(TFormHeros& w) { return w.Image1; }
    static auto& Image2(TFormHeros& w) { return w.Image2; }
    static auto& Image3(TFormHeros& w) { return w.Image3; }
    static auto& HeroList(TFormHeros& w) { return w.HeroList; }
    static auto& ImageList1(TFormHeros& w) { return w.ImageList1; }
    static auto& AZLocationStore1(TFormHeros& w) { return w.AZLocationStore1; }
};

struct TFormPlayerLadderSearchTest {
    static auto& Label1(TFormPlayerLadderSearch& w) { return w.Label1; }
    static auto& Edit1(TFormPlayerLadderSearch& w) { return w.Edit1; }
    static auto& RadioGroup1(TFormPlayerLadderSearch& w) { return w.RadioGroup1; }
    static auto& RadioGroup1Buttons(TFormPlayerLadderSearch& w) { return w.RadioGroup1Buttons; }
    static auto& TypeGroup(TFormPlayerLadderSearch& w) { return w.TypeGroup; }
    static auto& TypeGroupButtons(TFormPlayerLadderSearch& w) { return w.TypeGroupButtons; }
    static auto& Button1(TFormPlayerLadderSearch& w) { return w.Button1; }
    static auto& AZLocationStore1(TFormPlayerLadderSearch& w) { return w.AZLocationStore1; }
};

struct TFormSettingsTest {
    static auto& PageControl1(TFormSettings& w) { return w.PageControl1; }
    static auto& rtPlayerTemplate(TFormSettings& w) { return w.rtPlayerTemplate; }
    static auto& rtPlayerSeperator(TFormSettings& w) { return w.rtPlayerSeperator; }
    static auto& rtTeamSeperator(TFormSettings& w) { return w.rtTeamSeperator; }
    static auto& rtGlobalTemplate(TFormSettings& w) { return w.rtGlobalTemplate; }
    static auto& rtTeamOrder(TFormSettings& w) { return w.rtTeamOrder; }
    static auto& rtWinFirst(TFormSettings& w) { return w.rtWinFirst; }
    static auto& rtLossFirst(TFormSettings& w) { return w.rtLossFirst; }
    static auto& rtTeamOrderGroup(TFormSettings& w) { return w.rtTeamOrderGroup; }
    static auto& rtVariables(TFormSettings& w) { return w.rtVariables; }
    static auto& rtActualSeperator(TFormSettings& w) { return w.rtActualSeperator; }
    static auto& rtDateFormat(TFormSettings& w) { return w.rtDateFormat; }
    static auto& rtPreview(TFormSettings& w) { return w.rtPreview; }
    static auto& rtPreviewFileName(TFormSettings& w) { return w.rtPreviewFileName; }
    static auto& rtPreviewCategory(TFormSettings& w) { return w.rtPreviewCategory; }
    static auto& rtPreviewMatchup(TFormSettings& w) { return w.rtPreviewMatchup; }
    static auto& smtpEnabled(TFormSettings& w) { return w.smtpEnabled; }
    static auto& smtpHost(TFormSettings& w) { return w.smtpHost; }
    static auto& smtpPort(TFormSettings& w) { return w.smtpPort; }
    static auto& smtpAuthType(TFormSettings& w) { return w.smtpAuthType; }
    static auto& smtpUserId(TFormSettings& w) { return w.smtpUserId; }
    static auto& smtpPassword(TFormSettings& w) { return w.smtpPassword; }
    static auto& smtpFromName(TFormSettings& w) { return w.smtpFromName; }
    static auto& smtpFromAddress(TFormSettings& w) { return w.smtpFromAddress; }
    static auto& smtpBody(TFormSettings& w) { return w.smtpBody; }
    static auto& smtpRecipients(TFormSettings& w) { return w.smtpRecipients; }
    static auto& genRunOnStartup(TFormSettings& w) { return w.genRunOnStartup; }
    static auto& genReplayFolder(TFormSettings& w) { return w.genReplayFolder; }
    static auto& genReplayFolderBrowse(TFormSettings& w) { return w.genReplayFolderBrowse; }
    static auto& genSaveAllAccounts(TFormSettings& w) { return w.genSaveAllAccounts; }
    static auto& genLadderHost(TFormSettings& w) { return w.genLadderHost; }
    static auto& genGameCommand(TFormSettings& w) { return w.genGameCommand; }
    static auto& genLibraryFolders(TFormSettings& w) { return w.genLibraryFolders; }
    static auto& genLibraryFolderAdd(TFormSettings& w) { return w.genLibraryFolderAdd; }
    static auto& genLibraryFolderRemove(TFormSettings& w) { return w.genLibraryFolderRemove; }
    static auto& OkButton(TFormSettings& w) { return w.OkButton; }
    static auto& CancelButton(TFormSettings& w) { return w.CancelButton; }
};
