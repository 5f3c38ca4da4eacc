#pragma once
// The open queue of a reused screen (closed type Deactive) that shows one data at a time.
// - The first open builds the frame with its data. Later opens join a first-in, first-out queue; on a later
//   engine frame in which the frame is Hide (or loaded and not shown), the head is stored and the screen
//   opened by id, so the view shown and the data its handlers read are always the same.
// - Each screen says whether an open of an idle frame with nothing waiting shows at once or waits a frame.
// - Opens made before the frame manager builds the first frame wait in the same queue.
// - If the frame is destroyed while data waits, a new frame is built for the head with the same logic.
// - Once another logic owns the screen, this logic's queue is dropped.
// LogicT derives from this, orn::GUIFrameLogic, eng::Tracked and std::enable_shared_from_this<LogicT>, has
// RES_ID and LAYER, and calls MarkFramed from OnInitialize and MarkShown from OnTransitionInBegin.
// Main thread only.
#include <deque>
#include <memory>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn {

template <class LogicT, class DataT> class QueuedFrameOpen {
public:
    using DataPtr = std::shared_ptr<DataT>;

    static std::shared_ptr<LogicT> GetLogic() {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        return fm ? LogicOf(fm->GetFrame(LogicT::RES_ID)) : nullptr;
    }

    void SetData(DataPtr data) { data_ = std::move(data); }
    const DataPtr& Data() const { return data_; }
    std::size_t QueuedCount() const { return queue_.size(); }

protected:
    // What an open does with a frame that could be shown now and has nothing waiting.
    enum class IdleOpen { Queue, ShowAtOnce };

    // The logic that takes the data: the live one, or a new one built with it. Null with no frame
    // manager, or when the frame under RES_ID has no logic of this screen.
    static std::shared_ptr<LogicT> OpenQueued(DataPtr data, IdleOpen idle) {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return nullptr;
        if (orn::GUIFrame* f = fm->GetFrame(LogicT::RES_ID)) {
            std::shared_ptr<LogicT> logic = LogicOf(f);
            if (!logic) return nullptr;
            if (idle == IdleOpen::ShowAtOnce && Showable(f) && logic->queue_.empty() && !logic->awaitingShow_)
                logic->ShowData(*fm, std::move(data));
            else
                logic->Enqueue(std::move(data));
            return logic;
        }
        if (std::shared_ptr<LogicT> pending = Unframed().lock(); pending && !pending->framed_) {
            pending->Enqueue(std::move(data));
            return pending;
        }
        auto logic = std::make_shared<LogicT>();
        logic->data_ = std::move(data);
        Unframed() = logic;
        fm->Open(Descriptor(*fm, logic));
        return logic;
    }

    void MarkFramed() { framed_ = true; }
    void MarkShown() { awaitingShow_ = false; }

    DataPtr data_;

private:
    LogicT& Me() { return static_cast<LogicT&>(*this); }

    // A frame that an open by id shows again.
    static bool Showable(const orn::GUIFrame* f) {
        using FS = orn::GUIFrame::FrameState;
        return f != nullptr && (f->State() == FS::Hide || f->State() == FS::Loaded);
    }

    static std::shared_ptr<LogicT> LogicOf(const orn::GUIFrame* f) {
        if (f == nullptr || f->FrameInfo() == nullptr) return nullptr;
        return std::dynamic_pointer_cast<LogicT>(f->FrameInfo()->Logic);
    }

    static orn::GUIFrameInfoPtr Descriptor(orn::GUIFrameMgr& fm, std::shared_ptr<LogicT> logic) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = LogicT::RES_ID;
        info->Layer = fm.GetGUIFrameLayer(LogicT::LAYER);
        info->Logic = std::move(logic);
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        return info;
    }

    // The logic of an open whose frame the frame manager has not built yet (a stack layer opens later).
    static std::weak_ptr<LogicT>& Unframed() {
        static std::weak_ptr<LogicT> logic;
        return logic;
    }

    void ShowData(orn::GUIFrameMgr& fm, DataPtr data) {
        data_ = std::move(data);
        awaitingShow_ = true; // an open on a stack layer may only be carried out later
        fm.Open(LogicT::RES_ID);
    }

    DataPtr TakeHead() {
        DataPtr head = std::move(queue_.front());
        queue_.pop_front();
        return head;
    }

    void Enqueue(DataPtr data) {
        queue_.push_back(std::move(data));
        SchedulePump();
    }

    void SchedulePump() {
        if (pumpScheduled_) return;
        pumpScheduled_ = true;
        eng::Weak<const eng::Tracked> self(&Me());
        orn::CoroutineMgr::NextFrame([this, self] {
            if (self.Get() == nullptr) return;
            pumpScheduled_ = false;
            Pump();
        });
    }

    // Shows the head once the frame can be shown again; otherwise looks again next frame.
    void Pump() {
        if (queue_.empty()) return;
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        orn::GUIFrame* f = fm->GetFrame(LogicT::RES_ID);
        if (f == nullptr) {
            // Before the first frame is built there is nothing to replace: keep waiting for it.
            if (framed_) {
                // The frame was destroyed meanwhile: a new one shows the head.
                data_ = TakeHead();
                framed_ = false;
                Unframed() = Me().weak_from_this();
                fm->Open(Descriptor(*fm, Me().shared_from_this()));
            }
            SchedulePump();
            return;
        }
        if (f->Logic() != &Me()) return; // another logic owns the screen now; this queue is dropped
        if (Showable(f) && !awaitingShow_) ShowData(*fm, TakeHead());
        if (!queue_.empty()) SchedulePump();
    }

    std::deque<DataPtr> queue_;
    bool pumpScheduled_ = false;
    bool framed_ = false; // a frame was built for this logic
    bool awaitingShow_ = false;
};

} // namespace skarn
