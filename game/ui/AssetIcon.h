#pragma once
// The named-asset image the shared screens drive: remembers the asset it was told to show. Stands where the
// image widget's SetAssetName is called until that widget is in the tree.
#include <string>

#include "platform/engine/scene/Component.h"

namespace skarn {

class AssetIcon : public eng::Behaviour {
public:
    void SetAssetName(const std::string& name) {
        assetName_ = name;
        ++setCount_;
    }
    const std::string& assetName() const { return assetName_; }
    int setCount() const { return setCount_; }

private:
    std::string assetName_;
    int setCount_ = 0;
};

// The icon on `obj` (or null).
AssetIcon* IconOf(eng::SceneObject* obj);

} // namespace skarn
