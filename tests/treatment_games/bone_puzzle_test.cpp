// The bone puzzle on its real screen: pieces glide into their own slots and nowhere else, glide back
// when let go, and the game is won and handed back once, reset for the next time.
#include "game_rig.hpp"
#include "tools/item_drag.hpp"
#include "treatment_games/bone_puzzle.hpp"

namespace gamestest {
namespace {

using games::BonePartScript;
using games::BonePuzzleManager;

struct PuzzleRig : GameRig {
    PuzzleRig() : GameRig("treatment_games/bone_puzzle.json") {}
    BonePuzzleManager& game() { return *screen->Get<BonePuzzleManager>(); }
    Object& Piece(int i) { return At("Puzzle/BoneParts" + std::to_string(i)); }
    Object& Slot(int i) { return At("Puzzle/Slot" + std::to_string(i)); }
    float bar() { return game().progressBar->fillAmount; }
    // Drags a piece onto a slot (the finger moves faster than the piece follows) and lets go.
    void DragOnto(Object& piece, Object& onto) {
        PressAndMove(piece, onto, 30);
        Lift();
    }
};

TEST(BonePuzzle, PiecesGlideIntoTheirSlotsAndTheGameIsWonOnce) {
    PuzzleRig rig;
    rig.Start();
    rig.Seconds(0.1f);
    EXPECT_EQ(rig.bar(), 0);
    for (int i = 1; i <= 4; ++i) {
        rig.DragOnto(rig.Piece(i), rig.Slot(i));
        rig.Seconds(0.6f);
        auto& b = *rig.Piece(i).Get<BonePartScript>();
        EXPECT_TRUE(b.boneMatched) << i;
        EXPECT_EQ(rig.Piece(i).localPosition().x, rig.Slot(i).localPosition().x) << "lands exactly in the slot";
        EXPECT_EQ(rig.Piece(i).localPosition().y, rig.Slot(i).localPosition().y);
        EXPECT_EQ(rig.CueCount("PlayBoneMatchedSound"), i);
        EXPECT_EQ(rig.game().points, i);
        if (i < 4) {
            EXPECT_NEAR(rig.bar(), 0.25f * float(i), 0.03f);
        }
    }
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    EXPECT_TRUE(rig.Emitting(rig.gw.success));
    EXPECT_TRUE(rig.Emitting(&rig.At("Celebration")));
    rig.Seconds(2);
    EXPECT_EQ(rig.gw.calls, "TDF");
    // Reset before the hand-back: the next showing starts with the pieces out and the bar empty.
    for (int i = 1; i <= 4; ++i) {
        auto& b = *rig.Piece(i).Get<BonePartScript>();
        EXPECT_FALSE(b.boneMatched);
        EXPECT_EQ(rig.Piece(i).localPosition().x, b.startPosition.x);
        EXPECT_EQ(rig.Piece(i).localPosition().y, b.startPosition.y);
        EXPECT_TRUE(rig.Piece(i).Get<tools::ItemDragScritp>()->enabled());
    }
    EXPECT_EQ(rig.bar(), 0);
    rig.Seconds(3);
    EXPECT_EQ(rig.gw.finished, 1);
}

TEST(BonePuzzle, PiecesLetGoElsewhereGlideBack) {
    struct Row {
        const char* name;
        float dpi;
        int onto;      // a slot to drop it on; 0: nowhere near one
        Vec2 offset;   // where it is let go, from its start, when dropped on nothing (canvas units)
        bool returns;
    } rows[] = {
        {"on another piece's slot", 96, 3, {}, true},
        {"over nothing", 96, 0, {0, 400}, true},
        {"over nothing on a denser screen", 192, 0, {0, 400}, true},
        {"a hair from its start", 96, 0, {1.5f, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PuzzleRig rig;
        rig.device.density = r.dpi;
        rig.Start();
        rig.Seconds(0.1f);
        Object& piece = rig.Piece(1);
        auto& b = *piece.Get<BonePartScript>();
        if (r.onto) {
            rig.DragOnto(piece, rig.Slot(r.onto));
        } else {
            rig.Down(rig.ScreenOf(piece));
            rig.Step();
            piece.SetLocalPosition(b.startPosition + Vec3{r.offset.x, r.offset.y, 0});
            rig.Up(rig.ScreenOf(piece));
            rig.Step();
        }
        EXPECT_FALSE(b.boneMatched);
        Vec3 letGo = piece.localPosition();
        float longest = 0;
        for (int f = 0; f < 120; ++f) {
            Vec3 before = piece.localPosition();
            rig.Step();
            longest = std::max(longest, (piece.localPosition() - before).length());
        }
        if (r.returns) {
            EXPECT_EQ(piece.localPosition().x, b.startPosition.x);
            EXPECT_EQ(piece.localPosition().y, b.startPosition.y);
            EXPECT_LE(longest, rig.game().bonePartsReturningSpeed * r.dpi / 96 + 1e-3f);
        } else {
            EXPECT_EQ(piece.localPosition().x, letGo.x);
            EXPECT_EQ(piece.localPosition().y, letGo.y);
        }
        EXPECT_EQ(rig.CueCount("PlayBoneMatchedSound"), 0);
        EXPECT_FALSE(piece.Get<eng::TriggerArea>()->enabled()) << "a free piece cannot be matched";
    }
}

TEST(BonePuzzle, APlacedPieceStaysAndAPieceLyingOnItsSlotIsTakenAtOnce) {
    PuzzleRig rig;
    rig.Start();
    rig.Seconds(0.1f);
    rig.DragOnto(rig.Piece(2), rig.Slot(2));
    rig.Seconds(0.6f);
    ASSERT_TRUE(rig.Piece(2).Get<BonePartScript>()->boneMatched);
    // Pressing and dragging a placed piece moves nothing.
    rig.PressAndMove(rig.Piece(2), rig.Piece(1));
    EXPECT_EQ(rig.Piece(2).localPosition().x, rig.Slot(2).localPosition().x);
    rig.Lift();
    rig.Seconds(0.5f);
    EXPECT_EQ(rig.Piece(2).localPosition().y, rig.Slot(2).localPosition().y);
    EXPECT_EQ(rig.CueCount("PlayBoneMatchedSound"), 1);

    // The last two pieces put on their slots and pressed there one after the other: each is taken,
    // and though both bar runs see the last point, the game is handed back once.
    rig.DragOnto(rig.Piece(1), rig.Slot(1));
    rig.Seconds(0.6f);
    for (int i : {3, 4}) {
        rig.Piece(i).SetLocalPosition(rig.Slot(i).localPosition());
        rig.Down(rig.ScreenOf(rig.Piece(i)));
        rig.Step();
        rig.Up(rig.ScreenOf(rig.Piece(i)));
        rig.Step();
    }
    EXPECT_EQ(rig.CueCount("PlayBoneMatchedSound"), 4);
    rig.Seconds(4);
    EXPECT_EQ(rig.CueCount("PlaySuccessParticleSound"), 1);
    EXPECT_EQ(rig.gw.calls, "TDF");
}

}  // namespace
}  // namespace gamestest
