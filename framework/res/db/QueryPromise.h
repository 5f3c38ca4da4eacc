#pragma once
// The pending answer of one database operation.
// - The worker sets it once (Set); the main thread reads it (Get) and runs its callback (RunCallback). Get
// and
//   Set take the promise's own lock.
// - RunCallback calls the callback at most once per call, only when the result is finished; an exception from
//   the callback is logged as an error and reported as false, never raised.
// - On an error the value is the type's empty value (an empty table, false).
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/res/db/SqliteException.h"

namespace orn {

namespace detail {
void LogQueryCallbackException(const std::exception* ex);

// Runs a caller's callback; an exception from it is logged as an error and gives false, never raised.
template <typename F, typename... A> bool RunQueryCallback(F& cb, A&&... args) {
    try {
        cb(std::forward<A>(args)...);
        return true;
    } catch (const std::exception& ex) {
        LogQueryCallbackException(&ex);
    } catch (...) {
        LogQueryCallbackException(nullptr);
    }
    return false;
}
} // namespace detail

template <typename T> class QueryPromise {
public:
    struct Result {
        bool Finished = false;
        std::optional<SqliteException> Error;
        T Value{};
        bool OK() const { return Finished && !Error; }
        bool ERR() const { return Finished && Error.has_value(); }
    };
    // (error or null, value)
    using OnFinished = std::function<void(const SqliteException* error, const T& value)>;

    explicit QueryPromise(OnFinished cb) : cb(std::move(cb)) {}

    Result Get() const {
        std::lock_guard<std::mutex> lk(mu);
        return result;
    }

    void Set(T value, std::optional<SqliteException> error) {
        std::lock_guard<std::mutex> lk(mu);
        result.Finished = true;
        result.Error = std::move(error);
        result.Value = std::move(value);
    }

    bool Finished() const {
        std::lock_guard<std::mutex> lk(mu);
        return result.Finished;
    }

    bool RunCallback() {
        {
            std::lock_guard<std::mutex> lk(mu);
            if (!result.Finished || !cb) return false;
        }
        // The worker set the result once before handing the promise over, so it is read here without the lock
        // while the callback runs (the callback may queue more work).
        return detail::RunQueryCallback(cb, result.Error ? &*result.Error : nullptr, result.Value);
    }

private:
    mutable std::mutex mu;
    Result result;
    OnFinished cb;
};

} // namespace orn
