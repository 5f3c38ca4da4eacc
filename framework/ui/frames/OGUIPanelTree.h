#pragma once
// A tree of named panels (the debug overlay keeps one to move between its panels). Plain data.
#include <memory>
#include <string>
#include <vector>

namespace orn {

class OGUIPanelTreeNode {
public:
    std::string Name;
    OGUIPanelTreeNode* Parent = nullptr;
    std::vector<std::shared_ptr<OGUIPanelTreeNode>> Childs;
};

class OGUIPanelTree {
public:
    std::shared_ptr<OGUIPanelTreeNode> Root;
    OGUIPanelTreeNode* Current = nullptr;
};

} // namespace orn
