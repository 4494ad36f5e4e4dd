// Every mission, played from the reception to the high five and the star in the hospital where it
// first appears, by the table of rows in mission_play.hpp; mission 9 once with the items of each
// other mission. The patients come as the hospital's pool draws them: a patient whose mission is
// not wanted (or has no row yet) is sent home by leaving the ward and coming back.
//
// The soak (outside the default run, see README) plays 1000 visits across all hospitals in one
// process and checks that every visit gets its star and that memory stays flat.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>

#include "mission_play.hpp"

namespace missionplay {
namespace {

// The missions hospital h adds to the pool, and for hospital 8 mission 9 with each kind of items.
std::set<std::pair<int, int>> Wanted(int h) {
    std::set<std::pair<int, int>> out;
    for (int m = 0; m < 9; ++m)
        if (Rows()[size_t(m)].hospital == h && Rows()[size_t(m)].play) out.insert({m, m});
    if (h == 8)
        for (int m = 0; m < 9; ++m)
            if (Rows()[size_t(m)].play) out.insert({9, m});
    return out;
}

TEST(EveryMission, PlaysFromTheReceptionToTheStarInItsFirstHospital) {
    Player p;
    p.OpenEveryHospital();
    const int starsAtStart = p.stars();
    int visits = 0;
    std::vector<int> missing;
    for (int m = 0; m < 9; ++m)
        if (!Rows()[size_t(m)].play) missing.push_back(m);
    for (int h = 1; h <= 8 && !p.failed(); ++h) {
        auto wanted = Wanted(h);
        p.where = "entering hospital " + std::to_string(h);
        p.EnterHospital(h);
        for (int tries = 0; !wanted.empty() && tries < 400 && !p.failed(); ++tries) {
            Visit v = p.Reception();
            ASSERT_GE(v.items, 0) << "no mission at the reception in hospital " << h;
            if (!wanted.count({v.mission, v.items})) {
                p.NewPatients();
                continue;
            }
            p.where = "hospital " + std::to_string(h) + ", mission " + std::to_string(v.mission) +
                      (v.mission == 9 ? " with the items of mission " + std::to_string(v.items) : "");
            p.PlayVisit(Rows()[size_t(v.items)].play);
            ++visits;
            std::cout << "[ played " << p.where << " after " << tries << " new pairs ]\n";
            wanted.erase({v.mission, v.items});
        }
        EXPECT_TRUE(wanted.empty()) << "hospital " << h << ": " << wanted.size() << " missions never came";
    }
    // The last step: a star for every visit, kept in the store.
    p.where = "the star count";
    p.Do("expect store StarsNumber " + std::to_string(starsAtStart + visits));
    if (!missing.empty()) {
        std::string list;
        for (int m : missing) list += " " + std::to_string(m);
        std::cout << "[ rows not playable yet:" << list << " ]\n";
    }
}

// Resident memory of this process, in kB.
long RssKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * 4;
}

TEST(EveryMission, DISABLED_SoakOfAThousandVisits) {
    Player p;
    p.OpenEveryHospital();
    const int starsAtStart = p.stars();
    int visits = 0;
    long rssAt100 = 0;
    int perMission[10] = {};
    for (int round = 0; visits < 1000 && !p.failed(); ++round) {
        const int h = 1 + round % 8;
        p.where = "entering hospital " + std::to_string(h);
        p.EnterHospital(h);
        for (int inHospital = 0, tries = 0; inHospital < 25 && visits < 1000 && tries < 400 && !p.failed(); ++tries) {
            Visit v = p.Reception();
            ASSERT_GE(v.items, 0);
            if (!Rows()[size_t(v.items)].play) {
                p.NewPatients();
                continue;
            }
            p.where = "visit " + std::to_string(visits + 1) + ", hospital " + std::to_string(h) + ", mission " +
                      std::to_string(v.mission);
            p.PlayVisit(Rows()[size_t(v.items)].play);
            ++visits;
            ++inHospital;
            ++perMission[v.mission];
            if (visits == 100) rssAt100 = RssKb();
            if (visits % 100 == 0) std::cout << "[ " << visits << " visits, RSS " << RssKb() << " kB ]" << std::endl;
        }
    }
    std::cout << "[ visits per mission 0..9:";
    for (int n : perMission) std::cout << " " << n;
    std::cout << " ]" << std::endl;
    EXPECT_EQ(visits, 1000);
    EXPECT_EQ(p.stars(), starsAtStart + visits);
    const long growth = RssKb() - rssAt100;
    std::cout << "[ RSS growth from visit 100 to visit 1000: " << growth << " kB ]" << std::endl;
    EXPECT_LT(growth, 5 * 1024);
}

}  // namespace
}  // namespace missionplay
