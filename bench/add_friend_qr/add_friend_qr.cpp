// The add-friend tab's QR image of a 12-character account id at 256 x 256, against encoding the same id with
// the encoder's options (8-bit, level H, one-module margin) and filling a 256 x 256 buffer with the modules
// directly. Both are timed in the same run; the tab should keep at least half the baseline's rate.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/services/QRCodeService.h"
#include "game/social/friends/ui/AddFriendView.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"

namespace {

constexpr const char* AID = "A1B2C3D4E5F6";
constexpr int SIZE = skarn::AddFriendView::QRCODE_IMG_WIDTH;

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("add_friend_qr_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        auto& gm = orn::App::GameMgr();
        gm.AddService(std::make_unique<skarn::QRCodeService>());
        gm.AddModel(std::make_unique<skarn::UserModel>())->Aid = AID;
        tab_ = eng::SceneObject::Create("AddFriendView", nullptr);
        eng::SceneObject* qr = eng::SceneObject::Create("QRImage", tab_->transform());
        image_ = qr->AddComponent<eng::RawImage>();
        view_ = std::make_unique<skarn::AddFriendView>(tab_);
    }
    ~World() {
        view_.reset();
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    skarn::AddFriendView& View() { return *view_; }
    const eng::RawImage& Image() const { return *image_; }

private:
    std::filesystem::path root_;
    std::unique_ptr<eng::Host> host_;
    eng::SceneObject* tab_ = nullptr;
    eng::RawImage* image_ = nullptr;
    std::unique_ptr<skarn::AddFriendView> view_;
};

template <typename F> double Nanos(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline: the encoder and the same module-to-pixel mapping into a buffer kept across runs.
void EncodeAndFill(const std::string& text, std::vector<std::uint32_t>& px) {
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_H);
    if (code == nullptr) return;
    const int modules = code->width;
    const int n = modules + 2;
    for (int y = 0; y < SIZE; ++y) {
        const int r = (SIZE - 1 - y) * n / SIZE - 1;
        for (int x = 0; x < SIZE; ++x) {
            const int c = x * n / SIZE - 1;
            const bool dark = r >= 0 && c >= 0 && r < modules && c < modules && (code->data[r * modules + c] & 1);
            px[static_cast<std::size_t>(y * SIZE + x)] = dark ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    QRcode_free(code);
}

void BM_UpdateQRCode(benchmark::State& state) {
    World world;
    const std::string text = AID;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(SIZE) * SIZE);
    // Both sides in turn each round, one pair: a busy moment of the machine slows one pair, not one side.
    orn_bench::Pairs rounds;
    for (auto _ : state) {
        const double ours = Nanos([&] {
            world.View().UpdateQRCode();
            benchmark::DoNotOptimize(world.Image().texture.get());
        });
        rounds.Add(Nanos([&] {
            EncodeAndFill(text, px);
            benchmark::DoNotOptimize(px.data());
        }), ours);
    }
    if (!world.Image().texture || world.Image().texture->width() != SIZE)
        orn_bench::Fail(state, "the tab made no 256 x 256 image");
    state.counters["us_per_update"] = rounds.Second() / 1e3;
    orn_bench::AtLeast(state, "rate_vs_encode_and_fill", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_UpdateQRCode)->Unit(benchmark::kMicrosecond);

} // namespace
