// The windows' parts, for tests: each returns a reference to the member of the same name.
#pragma once

#include "ActionsForm.h"
#include "ChatForm.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"
#include "SettingsForm.h"

// Gives test code reach into the widgets of five windows through one struct per form class, each
// made only of static functions that take the form by const reference. Each return type is deduced
// from a member read through a const object, so the reference it yields is const. Where a member
// is a pointer, the pointer cannot be reseated, but the widget it points to can still be driven
// through it with ->. Nothing is stored, so the functions may be called in any order and on any
// number of forms.
struct TFormActionsTest {
    // Taking w by const reference accepts both const and non-const forms, but a temporary form
    // would leave the returned reference dangling once the full expression ends.
    static auto& ActionBasicView(const TFormActions& w) { return w.ActionBasicView; }
    static auto& Splitter1(const TFormActions& w) { return w.Splitter1; }
    static auto& Panel2(const TFormActions& w) { return w.Panel2; }
    static auto& PaintBox1(const TFormActions& w) { return w.PaintBox1; }
    static auto& Panel3(const TFormActions& w) { return w.Panel3; }
    static auto& Label1(const TFormActions& w) { return w.Label1; }
    static auto& ViewTabs(const TFormActions& w) { return w.ViewTabs; }
    static auto& BuildView(const TFormActions& w) { return w.BuildView; }
    static auto& AZLocationStore1(const TFormActions& w) { return w.AZLocationStore1; }
};

// Each function reads exactly one member, so a new widget on the chat window needs one more line
// of the same shape, with the function name kept equal to the member name.
struct TFormChatTest {
    static auto& ChatBox(const TFormChat& w) { return w.ChatBox; }
    static auto& SearchEdit(const TFormChat& w) { return w.SearchEdit; }
    static auto& FindPrevious(const TFormChat& w) { return w.FindPrevious; }
    static auto& FindNext(const TFormChat& w) { return w.FindNext; }
    static auto& MatchLabel(const TFormChat& w) { return w.MatchLabel; }
    static auto& CopyAll(const TFormChat& w) { return w.CopyAll; }
    static auto& AZLocationStore1(const TFormChat& w) { return w.AZLocationStore1; }
};

// HerosFormTest sizes ImageList1 against replay::kHeroCount and calls -> on Image1 to Image3 and
// HeroList; the const reference leaves the pointed-to widgets usable.
struct TFormHerosTest {
    static auto& Panel1(const TFormHeros& w) { return w.Panel1; }
    static auto& Panel2(const TFormHeros& w) { return w.Panel2; }
    static auto& Panel3(const TFormHeros& w) { return w.Panel3; }
    static auto& Image1(const TFormHeros& w) { return w.Image1; }
    static auto& Image2(const TFormHeros& w) { return w.Image2; }
    static auto& Image3(const TFormHeros& w) { return w.Image3; }
    static auto& HeroList(const TFormHeros& w) { return w.HeroList; }
    static auto& ImageList1(const TFormHeros& w) { return w.ImageList1; }
    static auto& AZLocationStore1(const TFormHeros& w) { return w.AZLocationStore1; }
};

// RadioGroup1 and TypeGroup each sit beside a member of the same name with a Buttons suffix, and
// both are exposed, so a test can reach either one without the other.
struct TFormPlayerLadderSearchTest {
    static auto& Label1(const TFormPlayerLadderSearch& w) { return w.Label1; }
    static auto& Edit1(const TFormPlayerLadderSearch& w) { return w.Edit1; }
    static auto& RadioGroup1(const TFormPlayerLadderSearch& w) { return w.RadioGroup1; }
    static auto& RadioGroup1Buttons(const TFormPlayerLadderSearch& w) { return w.RadioGroup1Buttons; }
    static auto& TypeGroup(const TFormPlayerLadderSearch& w) { return w.TypeGroup; }
    static auto& TypeGroupButtons(const TFormPlayerLadderSearch& w) { return w.TypeGroupButtons; }
    static auto& Button1(const TFormPlayerLadderSearch& w) { return w.Button1; }
    static auto& AZLocationStore1(const TFormPlayerLadderSearch& w) { return w.AZLocationStore1; }
};

// The largest struct, with the settings window's members grouped by the prefixes rt, smtp and gen
// plus OkButton and CancelButton; unlike the other four, it has no AZLocationStore1 accessor.
struct TFormSettingsTest {
    static auto& PageControl1(const TFormSettings& w) { return w.PageControl1; }
    static auto& rtPlayerTemplate(const TFormSettings& w) { return w.rtPlayerTemplate; }
    static auto& rtPlayerSeperator(const TFormSettings& w) { return w.rtPlayerSeperator; }
    static auto& rtTeamSeperator(const TFormSettings& w) { return w.rtTeamSeperator; }
    static auto& rtGlobalTemplate(const TFormSettings& w) { return w.rtGlobalTemplate; }
    static auto& rtTeamOrder(const TFormSettings& w) { return w.rtTeamOrder; }
    static auto& rtWinFirst(const TFormSettings& w) { return w.rtWinFirst; }
    static auto& rtLossFirst(const TFormSettings& w) { return w.rtLossFirst; }
    static auto& rtTeamOrderGroup(const TFormSettings& w) { return w.rtTeamOrderGroup; }
    static auto& rtVariables(const TFormSettings& w) { return w.rtVariables; }
    static auto& rtActualSeperator(const TFormSettings& w) { return w.rtActualSeperator; }
    static auto& rtDateFormat(const TFormSettings& w) { return w.rtDateFormat; }
    static auto& rtPreview(const TFormSettings& w) { return w.rtPreview; }
    static auto& rtPreviewFileName(const TFormSettings& w) { return w.rtPreviewFileName; }
    static auto& rtPreviewCategory(const TFormSettings& w) { return w.rtPreviewCategory; }
    static auto& rtPreviewMatchup(const TFormSettings& w) { return w.rtPreviewMatchup; }
    static auto& smtpEnabled(const TFormSettings& w) { return w.smtpEnabled; }
    static auto& smtpHost(const TFormSettings& w) { return w.smtpHost; }
    static auto& smtpPort(const TFormSettings& w) { return w.smtpPort; }
    static auto& smtpAuthType(const TFormSettings& w) { return w.smtpAuthType; }
    static auto& smtpUserId(const TFormSettings& w) { return w.smtpUserId; }
    static auto& smtpPassword(const TFormSettings& w) { return w.smtpPassword; }
    static auto& smtpFromName(const TFormSettings& w) { return w.smtpFromName; }
    static auto& smtpFromAddress(const TFormSettings& w) { return w.smtpFromAddress; }
    static auto& smtpBody(const TFormSettings& w) { return w.smtpBody; }
    static auto& smtpRecipients(const TFormSettings& w) { return w.smtpRecipients; }
    static auto& genRunOnStartup(const TFormSettings& w) { return w.genRunOnStartup; }
    static auto& genReplayFolder(const TFormSettings& w) { return w.genReplayFolder; }
    static auto& genReplayFolderBrowse(const TFormSettings& w) { return w.genReplayFolderBrowse; }
    static auto& genSaveAllAccounts(const TFormSettings& w) { return w.genSaveAllAccounts; }
    static auto& genLadderHost(const TFormSettings& w) { return w.genLadderHost; }
    static auto& genGameCommand(const TFormSettings& w) { return w.genGameCommand; }
    static auto& genLibraryFolders(const TFormSettings& w) { return w.genLibraryFolders; }
    static auto& genLibraryFolderAdd(const TFormSettings& w) { return w.genLibraryFolderAdd; }
    static auto& genLibraryFolderRemove(const TFormSettings& w) { return w.genLibraryFolderRemove; }
    static auto& OkButton(const TFormSettings& w) { return w.OkButton; }
    static auto& CancelButton(const TFormSettings& w) { return w.CancelButton; }
};
