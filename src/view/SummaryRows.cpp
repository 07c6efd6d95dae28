/*
 * Turns a parsed replay into the rows of the summary list and the player list, as strings and
 * image indices. mainViewRows reads the game type bytes and the decoded settings bytes into
 * labelled rows. playerViewRows walks the slot table, keeping only slots that have a record with
 * status 2. It fills name, race, team, handicap and result through the replay text helpers. Both
 * return no rows for a replay with no data.
 */
#include "SummaryRows.h"

#include "ImageIndex.h"
#include "ReplayText.h"

namespace view {

using namespace replay;

std::vector<InfoRow> mainViewRows(const Wc3Info& info) {
    std::vector<InfoRow> rows;
    if (info.data.empty()) {
        return rows;
    }
    const uint8_t* t = info.gameType;
    const uint8_t* d = info.decodedSettings;
    rows.push_back({"Identifier ", info.identifier});
    rows.push_back({"Version ", versionText(info.versionNumber)});
    rows.push_back({"Build ", std::to_string(info.buildNumber)});
    rows.push_back({"Game Name ", info.gameName});
    rows.push_back({"Map ", mapName(info)});
    // Game Type and Privacy rows are added only for the values listed; any other value adds no
    // row.
    if (t[0] == 1) {
        rows.push_back({"Game Type ", "Ladder 1v1 / FFA"});
    } else if (t[0] == 9) {
        rows.push_back({"Game Type ", "Custom"});
    } else if (t[0] == 0x20) {
        rows.push_back({"Game Type ", "Team Game (AT / RT)"});
    }
    if (t[1] == 0) {
        rows.push_back({"Privacy ", "Public LAN / BNET"});
    } else if (t[1] & 0x08) {
        rows.push_back({"Privacy ", "Private BNET"});
    }
    // Bit 2 is tested before bit 1, so a value with both bits set (3) shows as Fast, and a value
    // with neither shows as Slow.
    rows.push_back({"Map Speed ", (d[0] & 2) ? "Fast" : (d[0] & 1) ? "Normal" : "Slow"});
    // Each later flag overwrites the one before it: with 0x01 and 0x08 both set, "Default" is
    // shown, and with no flag set the value stays empty.
    std::string visibility;
    if (d[1] & 0x01) {
        visibility = "Hide Terrain";
    }
    if (d[1] & 0x02) {
        visibility = "Map Explored";
    }
    if (d[1] & 0x04) {
        visibility = "Always Visible (no Fog Of War)";
    }
    if (d[1] & 0x08) {
        visibility = "Default";
    }
    rows.push_back({"Visibility ", visibility});
    const bool full = d[1] & 0x10, onDefeat = d[1] & 0x20;
    // With both 0x10 and 0x20 set the row reads Full; the referee bit of d[3] is consulted only
    // when neither of them is set.
    rows.push_back({"Observers ", full && onDefeat ? "Full"
                                  : full           ? "Additional Players"
                                  : onDefeat       ? "On Defeat"
                                  : (d[3] & 0x40)  ? "Referees"
                                                   : "None"});
    // Each flag below adds its own "Other " row, so there may be none, one or several.
    if (d[2] & 0x01) {
        rows.push_back({"Other ", "Full Shared Unit Control"});
    }
    if (d[3] & 0x02) {
        rows.push_back({"Other ", "Random Hero"});
    }
    if (d[3] & 0x04) {
        rows.push_back({"Other ", "Random Races"});
    }
    rows.push_back({"Replay Length ", lengthText(static_cast<int32_t>(info.replayLength))});
    return rows;
}

static void fillRaceTeam(PlayerRow& row, const SlotRecord& r) {
    // The actual race, when raceText gives one, is appended after "~" to the chosen race.
    row.race = raceText(r.race, false, false);
    const std::string actual = raceText(r.race, false, true);
    if (!actual.empty()) {
        row.race += "~" + actual;
    }
    row.raceImage = raceImageIndex(r.race);
    // Teams are shown counting from 1, so team 0 reads "1".
    row.team = std::to_string(r.team + 1);
    row.hcap = std::to_string(r.handicap);
}

std::vector<PlayerRow> playerViewRows(const Wc3Info& info) {
    std::vector<PlayerRow> rows;
    if (info.data.empty()) {
        return rows;
    }
    for (const SlotEntry& entry : info.slots) {
        const SlotRecord* r = entry.record;
        if (!r || r->slotStatus != 2) {
            continue;
        }
        const PlayerRecord* p = entry.player;
        PlayerRow row;
        // The pointer refers into info.slots, so it stays valid only while info lives and its
        // slots are not changed.
        row.entry = &entry;
        row.colorImage = colorImageIndex(r->color, info.lobbySize);
        const PlayerKind kind = playerKindText(info, *r, p);
        // Humans get race, team and result only when their team is below the observer team, so
        // observers show just name and type. Computers (1) always get race and team but no result.
        // Any other value leaves the row with only its entry and colour.
        if (r->computer == 0) {
            row.name = kind.name;
            row.type = kind.type;
            if (r->team < info.observerTeam()) {
                fillRaceTeam(row, *r);
                if (p) {
                    row.result = resultText(info, p->playerId);
                }
            }
        } else if (r->computer == 1) {
            row.name = kind.name;
            row.type = kind.type;
            fillRaceTeam(row, *r);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace view
