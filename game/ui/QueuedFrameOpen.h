#pragma once
// The open queue of a reused screen (closed type Deactive) that shows one data at a time.
// - The first open builds the frame with its data. Later opens join a first-in, first-out queue; on a later
//   engine frame in which the frame is Hide (or loaded and not shown), the head is stored and the screen
//   opened by id, so the view shown and the data its handlers read are always the same. Every open (the
//   first one and one that would show at once included) waits while another open (an info popup's, a
//   foreign screen's) holds the screen's layer, and goes on once it is free: none is lost to the frame
//   manager's refusal.
// - Each screen says whether an open of an idle frame with nothing waiting shows at once or waits a frame.
// - Opens made before the frame manager builds the first frame wait in the same queue.
// - If the frame is destroyed while data waits, a new frame is built for the head with the same logic.
// - An open the frame manager still refuses or drops before the show is reported
//   ("queued open refused:<id>,<title>"), its data let go (the logic keeps the data last shown) and the
//   queue goes on with the next data: a refusal never leaves the queue waiting for good.
// - Once another logic owns the screen, this logic's queue is dropped.
// LogicT derives from this, orn::GUIFrameLogic, eng::Tracked and std::enable_shared_from_this<LogicT>, has
// RES_ID and LAYER, and calls MarkFramed from OnInitialize and MarkShown from OnTransitionInBegin.
// Main thread only.
#include <deque>
#include <memory>

#include "framework/core/log/Logger.h"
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
            logic->Settle(*fm);
            if (idle == IdleOpen::ShowAtOnce && Showable(f) && logic->queue_.empty() && !logic->awaitingShow_ &&
                !fm->HasOpeningFrame(f->FrameInfo()->Layer))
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
        Unframed() = logic;
        if (fm->HasOpeningFrame(fm->GetGUIFrameLayer(LogicT::LAYER)))
            logic->Enqueue(std::move(data)); // the frame manager would refuse it now
        else
            logic->OpenFrame(*fm, std::move(data));
        return logic;
    }

    void MarkFramed() { framed_ = true; }
    void MarkShown() {
        awaitingShow_ = false;
        opened_.reset();
        shown_ = data_;
    }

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
        orn::GUIFrame* f = fm.GetFrame(LogicT::RES_ID);
        opened_ = f ? f->FrameInfo() : orn::GUIFrameInfoPtr();
        awaitingShow_ = true; // an open on a stack layer may only be carried out later
        fm.Open(LogicT::RES_ID);
        Settle(fm);
    }

    // A new frame for this logic, built to show `data`.
    void OpenFrame(orn::GUIFrameMgr& fm, DataPtr data) {
        data_ = std::move(data);
        framed_ = false;
        orn::GUIFrameInfoPtr info = Descriptor(fm, Me().shared_from_this());
        opened_ = info;
        awaitingShow_ = true;
        fm.Open(info);
        Settle(fm);
    }

    // The last open is still on its way: held in its layer's slot, or its frame is still loading.
    static bool InFlight(orn::GUIFrameMgr& fm, const orn::GUIFrameInfoPtr& info) {
        if (!info) return false;
        const orn::GUIFrameMgr::OpenFrameWrap* slot = fm.GetOpenFrameWrap(info->Layer);
        if (slot != nullptr && slot->FrameInfo == info) return true;
        orn::GUIFrame* f = fm.GetFrame(info->ID);
        return f != nullptr && f->FrameInfo() == info && f->State() == orn::GUIFrame::FrameState::Loading;
    }

    // Ends the wait for a show that will not come: the frame manager refused the open or dropped it.
    void Settle(orn::GUIFrameMgr& fm) {
        if (!awaitingShow_) return;
        orn::GUIFrameInfoPtr info = opened_.lock();
        // Only a stack layer holds its opens in a slot; elsewhere the show itself ends the wait.
        if (info && (info->Layer == nullptr || !info->Layer->StackControl)) return;
        if (InFlight(fm, info)) return;
        awaitingShow_ = false;
        opened_.reset();
        orn::Logger::LogWarning(std::string("queued open refused:") + LogicT::RES_ID + "," +
                                (data_ ? data_->Title : std::string()));
        data_ = shown_;
        if (!queue_.empty()) SchedulePump();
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
        // A logic with no frame yet has no descriptor to own it: the pending pump does.
        std::shared_ptr<LogicT> keep = framed_ ? nullptr : Me().shared_from_this();
        orn::CoroutineMgr::NextFrame([this, self, keep] {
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
        Settle(*fm);
        orn::GUIFrame* f = fm->GetFrame(LogicT::RES_ID);
        if (f == nullptr) {
            // While an open of a first frame is on its way there is nothing to replace: keep waiting for it.
            if (!awaitingShow_ && !fm->HasOpeningFrame(fm->GetGUIFrameLayer(LogicT::LAYER))) {
                // No frame yet, or it was destroyed meanwhile: a new one shows the head.
                Unframed() = Me().weak_from_this();
                OpenFrame(*fm, TakeHead());
            }
            SchedulePump();
            return;
        }
        if (f->Logic() != &Me()) return; // another logic owns the screen now; this queue is dropped
        // While another open holds the layer the frame manager would refuse this one: wait for it.
        if (Showable(f) && !awaitingShow_ && !fm->HasOpeningFrame(f->FrameInfo()->Layer))
            ShowData(*fm, TakeHead());
        if (!queue_.empty()) SchedulePump();
    }

    std::deque<DataPtr> queue_;
    DataPtr shown_;                           // the data of the last show
    std::weak_ptr<orn::GUIFrameInfo> opened_; // the descriptor of the open awaiting its show
    bool pumpScheduled_ = false;
    bool framed_ = false; // a frame was built for this logic
    bool awaitingShow_ = false;
};

} // namespace skarn
