// Facts of the game that the replay analysis names things by: the skills of the 24 heroes and the
// names of the units, buildings, upgrades and items that train, build, research and shop orders carry.
// Ids are the four letters as they read ("hpea"), not as the data stores them (back to front).
#pragma once

#include <string_view>

namespace replay {

enum class ObjectKind { Unit, Building, Upgrade, Item };

struct GameObject {
    const char* id;
    ObjectKind kind;
    const char* name;
};

// The unit, building, upgrade or item of an id, or nullptr for an id the table does not know.
const GameObject* findObject(std::string_view id);

struct HeroSkill {
    const char* id;
    const char* name;
};

// A hero's four skills; the fourth is the ultimate (one level, from hero level 6 on).
struct HeroSkills {
    const char* heroId;
    HeroSkill skills[4];
};

// The skills of hero index (0..23, the order of heroId/heroName); an empty record for another index.
const HeroSkills& heroSkills(int index);

// The hero whose skill an ability id is, and which of its four skills (0..3); -1 for an id that is
// no hero skill. Some skills have a second id (an auto-cast or later form); both find the skill.
struct SkillOwner {
    int hero = -1;
    int skill = -1;
};
SkillOwner skillOwner(std::string_view abilityId);

// The hero index of a hero id ("Hamg"), or -1.
int heroIndexOf(std::string_view heroId);

} // namespace replay
