// The windows' parts, for tests: each returns a reference to the member of the same name.
#pragma once

#include "ActionsForm.h"
#include "ChatForm.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"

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
