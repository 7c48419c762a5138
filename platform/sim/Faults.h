#pragma once
// Fault injection for the simulated Windows: any operation can be made to
// fail on its n-th call, or the n-th platform call of all counted together.
// And since one process runs at a time, another process's action can be
// slipped in just before an operation's n-th call, as a race would; or the
// process that makes the n-th call can be killed there, as a user ending it
// from the task list would.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace sim {

class Faults {
public:
    // The n-th call (1-based, counted from now) of the named operation fails.
    void FailCall(const std::string& operation, std::uint64_t n) { byOperation_[operation] = calls_[operation] + n; }
    // The n-th platform call of any operation (1-based, counted from now) fails.
    void FailAnyCall(std::uint64_t n) { anyTarget_ = total_ + n; }
    void Clear() { byOperation_.clear(); anyTarget_ = 0; interleaved_.clear(); killTarget_ = 0; }
    // The n-th platform call of any operation (1-based, counted from now)
    // never happens: the process that makes it is ended there and then, and
    // nothing more of its code runs (see OnKill).
    void KillAtCall(std::uint64_t n) { killTarget_ = total_ + n; }
    // What ends the calling process; the machine sets it. It does not return.
    void OnKill(std::function<void()> kill) { kill_ = std::move(kill); }
    // Runs the action just before the n-th call (1-based, counted from now)
    // of the named operation does its work, once. The action's own platform
    // calls count like any others.
    void Interleave(const std::string& operation, std::uint64_t n, std::function<void()> action) {
        interleaved_[{operation, calls_[operation] + n}] = std::move(action);
    }

    // Every simulated operation calls this first; true means "fail now".
    [[nodiscard]] bool ShouldFail(const std::string& operation) {
        std::uint64_t count = ++calls_[operation];
        std::uint64_t total = ++total_;
        if (auto slipped = interleaved_.extract({operation, count})) slipped.mapped()();
        if (killTarget_ != 0 && killTarget_ == total && kill_) {
            killTarget_ = 0;
            lastKilled_ = operation;
            kill_();
        }
        auto it = byOperation_.find(operation);
        bool fail = (it != byOperation_.end() && it->second == count) || (anyTarget_ != 0 && anyTarget_ == total);
        if (fail) {
            ++injected_;
            lastInjected_ = operation;
        }
        return fail;
    }

    [[nodiscard]] std::uint64_t TotalCalls() const { return total_; }
    [[nodiscard]] std::uint64_t Calls(const std::string& operation) const {
        auto it = calls_.find(operation);
        return it == calls_.end() ? 0 : it->second;
    }
    [[nodiscard]] std::uint64_t Injected() const { return injected_; }
    // The operation that the last injected fault made fail.
    [[nodiscard]] const std::string& LastInjected() const { return lastInjected_; }
    // The operation at whose call the last kill came.
    [[nodiscard]] const std::string& LastKilled() const { return lastKilled_; }

private:
    std::map<std::string, std::uint64_t> calls_;
    std::map<std::string, std::uint64_t> byOperation_;
    std::map<std::pair<std::string, std::uint64_t>, std::function<void()>> interleaved_;
    std::uint64_t total_ = 0;
    std::uint64_t anyTarget_ = 0;
    std::uint64_t killTarget_ = 0;
    std::function<void()> kill_;
    std::string lastKilled_;
    std::uint64_t injected_ = 0;
    std::string lastInjected_;
};

}  // namespace sim
