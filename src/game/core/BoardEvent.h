#pragma once
// The second table of event types. Only the pause pair is listened to; the rest are kept so the table
// stays complete and nobody reuses one of its texts for something else.

#include <string_view>

class BoardEvent {
public:
    static constexpr std::string_view MATCH = "match";
    static constexpr std::string_view MOVE_COMPLETE = "moveCompete";
    static constexpr std::string_view VALID_MOVE_COMPLETE = "validMoveCompete";
    static constexpr std::string_view VALID_MOVE_COMPLETE_FIRST = "validMoveCompeteFirst";
    static constexpr std::string_view NO_MORE_MOVES = "noMoreMoves";
    static constexpr std::string_view STEP = "step";
    static constexpr std::string_view UPDATE_GOALS = "UpdateGoals";
    static constexpr std::string_view DESTRUCTION = "destruction";
    static constexpr std::string_view BUY_FIVE_STEP = "BuyFiveStep";
    static constexpr std::string_view DROP_OBJECT_COLLECT = "dropObjectCollect";
    static constexpr std::string_view SWAP = "swap";
    static constexpr std::string_view TIME_CHANGE = "timeChange";
    static constexpr std::string_view BOARD_PAUSE = "Board_pause";
    static constexpr std::string_view BOARD_REMOVE_PAUSE = "Board_remove_pause";
    static constexpr std::string_view TIME_FINISH = "time_finish";
};
