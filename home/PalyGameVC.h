#pragma once
// The red-envelope game: a full-screen screen, presented modally, that plays one round. After a
// short intro (ready, go) the player taps the envelope as often as possible for three seconds
// while the background slides down; then the server is asked to play the round (10 taps or
// more catch the envelope), the envelope opens and the result panel offers leave, share and
// play again. Every timer, delayed call and animation of the screen holds it weakly, so a
// closed game receives nothing.
#include <cstdint>
#include <functional>
#include <memory>

#include "home/GameOverView.h"
#include "home/GameRecords.h"
#include "home/SpiritView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "widgets/HYActivityView.h"

namespace home {

class PalyGameVC : public pf::UIViewController {
    PF_OBJECT(PalyGameVC, pf::UIViewController)
public:
    ~PalyGameVC() override;

    // ----- the scene -----
    std::shared_ptr<pf::UIView> gameBG;                // the background strip, 4 screen heights
    std::shared_ptr<SpiritView> spirt;                 // the envelope, the tap target
    std::shared_ptr<pf::UIImageView> readyImage;       // intro signs
    std::shared_ptr<pf::UIImageView> goImage;
    std::shared_ptr<pf::UIImageView> pourMeter;        // the 3-2-1 countdown
    std::shared_ptr<pf::UIImageView> titleOverImage;   // the result title picture
    std::shared_ptr<pf::UILabel> instructionLabel;
    std::shared_ptr<GameOverView> footerView;          // the result panel
    std::shared_ptr<pf::UIButton> gameAdButton;        // the game advertisement, when one is stored

    // ----- the round -----
    std::shared_ptr<pf::Timer> palyTime;  // the 0.01 s round timer
    std::int32_t touchNum = 0;
    bool gameOver = false;

    // ----- the result and the share -----
    std::shared_ptr<playgameguestModel> playGModel;
    std::shared_ptr<shareData> sharedata;
    std::int32_t _scene = 0;
    std::shared_ptr<vk::HYActivityView> activityView;

    // The paid-round flag handed to the replay block, and the replay block itself (set by the
    // presenter): called with the game and the paid flag.
    bool isRMBPlayer = false;
    std::function<void(PalyGameVC& game, bool paid)> again;

    void viewDidLoad() override;

    // In the order they run.
    void CreateSpitView();
    void playingGame();
    void handleTimer();
    void handleTap();
    void timeOver();
    void requestPlaygameGuest(int type);
    void showGameOver();
    void createGameAd();
    void showShareDone();
    void goshareWeixin();
    void shareOk();

    // Height of the result title picture: 200 on screens wider than 375 points, else 157.
    double titleHeight() const;
    // Where the result panel rests: (0, T - 20, W, H - T), ending above the game advertisement
    // when one is shown.
    pf::CGRect resultPanelFrame() const;
    // Whether the round is running (between the intro's end and the end of the three seconds).
    bool isRoundRunning() const { return m_roundStarted && !gameOver; }

    static constexpr double kIntroDelay = 0.35;
    static constexpr double kRoundSeconds = 3.0;
    static constexpr int kCatchTaps = 10;
    static constexpr const char* kInstruction = "3秒内连续点击红包10次以上，否则红包会被别人抢走！";
    static constexpr const char* kShareDescription = "下载QuillmereAPP，天天Quillmere，日日有大奖！";
    static constexpr const char* kShareMediaTag = "Quillmere";
    static constexpr const char* kShareSheetTitle = "分享到";
    static constexpr const char* kShareTargetTitle = "微信朋友圈";
    static constexpr const char* kShareOkNotification = "SHARE_OK";

private:
    void startRound();
    void openEnvelope();
    void failedAndClose();
    std::shared_ptr<pf::Timer> m_introCall;
    std::shared_ptr<pf::Timer> m_timeOverCall;
    std::shared_ptr<pf::Timer> m_closeCall;
    bool m_roundStarted = false;
};

}  // namespace home
