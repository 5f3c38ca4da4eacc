#pragma once
// The home screens' parts that ship with the client (as "<name>.prefab" in the host's built-in catalogue):
// the profile's car cell "CarCollectionItem" (120 by 120: "carImg", "lockImg", the text "level", the press
// button "pressBtn" over them, and the grey material for cars not owned); the reward fly frame
// "ui_sequence_image" (its "seq_img_container" fills it) and its flier "seq_img_item" (an image sequence
// moved by an eased position tween). Main thread only; Register is idempotent per host and keeps a template
// already registered by that name.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class HomeTemplates {
public:
    static constexpr const char* CAR_COLLECTION_ITEM = "CarCollectionItem.prefab";
    static constexpr const char* SEQUENCE_IMAGE = "ui_sequence_image.prefab";
    static constexpr const char* SEQ_IMG_ITEM = "seq_img_item.prefab";

    static eng::TemplateBuilder CarCollectionCell();
    static eng::TemplateBuilder SequenceImage();
    static eng::TemplateBuilder SeqImgItemTpl();
    static void Register();
};

} // namespace skarn
