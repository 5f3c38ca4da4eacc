#pragma once
// Stands in for the tutorial manager singleton until its own work lands: Init only logs.
namespace skarn {

class TutorialManager {
public:
    static TutorialManager& GetInstance();
    void Init();
    int InitCount() const { return initCount_; }

private:
    int initCount_ = 0;
};

} // namespace skarn
