#pragma once
// Writes the top-down picture of the match once per run: in the frame the battle is left (before the battle
// stage goes), or `regularSeconds` into regular play. The file is written whole or not at all; a failure
// logs "snapshot png failed:" with the path and the run goes on. A strip below the map says the mode, each
// camp's colour and figure and the match clock, and a legend row below it names the map's shapes; tEXt
// chunks hold the mode, the score, the match id and the client's version.
// - Main thread only. Tick once per frame; it finds the game's process controller by itself. Once this
//   object is gone, the controller's call does nothing.
#include <memory>

#include "platform/engine/render/pixels/Raster.h"
#include <optional>
#include <string>

namespace skarn {

struct ModeScore;

class MatchPicture {
public:
    struct When {
        // Empty: when the battle is left.
        std::optional<double> regularSeconds;
        // "exit" or "regular+S" (S > 0 seconds); null for any other text.
        static std::optional<When> Parse(const std::string& text);
    };

    MatchPicture(std::string path, When when);
    ~MatchPicture();
    MatchPicture(const MatchPicture&) = delete;
    MatchPicture& operator=(const MatchPicture&) = delete;

    // `now`: steady seconds, for the time into regular play.
    void Tick(double now);
    // Writes the picture of the match as it stands now; false when there is no match or the file failed.
    bool Take();

    bool Written() const { return width_ > 0; }
    // "picture: <path> (<w>x<h>)" once written, else empty.
    std::string Line() const;

    // The strip under the map: the mode, each camp's colour and figure, the match clock.
    static constexpr int CAPTION_HEIGHT = 16;
    static constexpr eng::Rgb CAPTION_BACKGROUND = eng::Rgb::Hex(0x202020);
    // The legend row under the caption: each shape of the map with its name.
    static constexpr int LEGEND_HEIGHT = 16;
    // The map with the caption strip and the legend row below it.
    static eng::Raster WithCaption(const eng::Raster& map, const ModeScore& score, double clockSeconds,
                                   bool localIsA);

private:
    struct Shared;
    std::string path_;
    When when_;
    std::shared_ptr<Shared> shared_;
    double regularSince_ = -1;
    bool done_ = false;
    int width_ = 0;
    int height_ = 0;
};

} // namespace skarn
